#pragma once

#include "platform/ProgramStarter.h"

namespace velmarin {

// The program is this process's child in a process group of its own; ending it ends the
// whole group (SIGKILL), so a hung launcher leaves nothing behind.
class PosixProgramStarter : public ProgramStarter {
public:
    std::unique_ptr<WatchedProgram> start(const std::string& file, const std::string& parameters,
                                          const std::string& workingFolder,
                                          const Environment& environment) override;
};

} // namespace velmarin
