#pragma once

#include "platform/Shell.h"

namespace velmarin {

// An executable file is started directly with the parameter text as its one argument (no
// shell, no splitting), in the working folder, in a session of its own, and not waited for.
// Anything else goes to xdg-open.
class PosixShell : public Shell {
public:
    bool open(const std::string& file, const std::string& parameters,
              const std::string& workingFolder) override;
};

} // namespace velmarin
