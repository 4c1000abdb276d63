#pragma once

#include "platform/Shell.h"

namespace velmarin {

// ShellExecuteExW with the "open" verb: the parameter text reaches a program exactly as given.
class Win32Shell : public Shell {
public:
    bool open(const std::string& file, const std::string& parameters,
              const std::string& workingFolder) override;
};

} // namespace velmarin
