#pragma once

#include "platform/Processes.h"

namespace velmarin {

// Processes from /proc. A process is known by the file name of its executable and by that of
// its argv[0], so a Windows client run by an interpreter is found under its own name. Only
// the processes of this process's own user are listed, never this process itself.
class PosixProcesses : public Processes {
public:
    std::vector<ProcessEntry> snapshot() const override;
    bool terminate(long id) override;
};

} // namespace velmarin
