#pragma once

#include "platform/Processes.h"

namespace velmarin {

// The process snapshot of Toolhelp32 (each process known by its executable's file name) and
// TerminateProcess.
class Win32Processes : public Processes {
public:
    std::vector<ProcessEntry> snapshot() const override;
    bool terminate(long id) override;
};

} // namespace velmarin
