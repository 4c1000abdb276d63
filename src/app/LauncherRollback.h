#pragma once

#include <string>

namespace velmarin {

struct RollbackOutcome {
    std::string text; // what was restored, or why nothing was
    bool succeeded = false;
};

// `Velmarin.exe --rollback`: puts the install back as it was before the last update run. Not
// while a launcher of the same executable runs.
RollbackOutcome rollBackLastUpdate();

} // namespace velmarin
