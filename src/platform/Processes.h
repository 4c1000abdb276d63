#pragma once

#include <string>
#include <vector>

namespace velmarin {

// One running process as the launcher may see it.
struct ProcessEntry {
    long id = 0;
    // The names the process is known by (its executable's file name first); a process whose
    // executable is an interpreter may also be known by the name it was started as.
    std::vector<std::string> names;
};

// Process snapshot and termination.
class Processes {
public:
    virtual ~Processes() = default;
    // The processes this process may end, never itself, in the platform's order.
    virtual std::vector<ProcessEntry> snapshot() const = 0;
    // Ends the process at once; false when it cannot be ended.
    virtual bool terminate(long id) = 0;
};

} // namespace velmarin
