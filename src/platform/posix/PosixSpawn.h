#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace velmarin {

// How a program is started: in a session of its own, standard input from /dev/null, in
// `workingFolder` (unless empty), with `environment` added to this process's own.
struct SpawnRequest {
    std::vector<std::string> args; // args[0] is the program
    std::string workingFolder;
    bool searchPath = false;
    // A detached program is the grandchild of a child that ends at once, so no zombie is left
    // and nothing waits for it; otherwise it is this process's child.
    bool detached = false;
    std::vector<std::pair<std::string, std::string>> environment;
};

// The started program's process id (0 for a detached one), or -1 when it could not be
// started; exec failures are reported through a close-on-exec pipe.
pid_t spawnProgram(const SpawnRequest& request);

} // namespace velmarin
