#pragma once

#include "platform/ProgramStarter.h"

namespace velmarin {

// CreateProcessW with the parameter text as given after the quoted program name, inside a job
// object of its own so that ending it also ends what it started. No console window.
class Win32ProgramStarter : public ProgramStarter {
public:
    std::unique_ptr<WatchedProgram> start(const std::string& file, const std::string& parameters,
                                          const std::string& workingFolder,
                                          const Environment& environment) override;
    // The command line CreateProcessW receives.
    static std::string commandLine(const std::string& file, const std::string& parameters);
};

} // namespace velmarin
