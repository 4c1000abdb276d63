/*
 * Runs a regular executable that the user may run directly; anything else goes to xdg-open, which
 * is found on PATH. Both are detached, and true only means the program was started.
 */
#include "platform/posix/PosixShell.h"

#include "platform/posix/PosixSpawn.h"

#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {
namespace {

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // S_ISREG rules out directories, which also pass the X_OK check.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool PosixShell::open(const std::string& file, const std::string& parameters,
                      const std::string& workingFolder) {
    if (file.empty())
        return false;
    if (isExecutableFile(file)) {
        std::vector<std::string> args{file};
        if (!parameters.empty())
            args.push_back(parameters);
        return spawnProgram({args, workingFolder, false, true, {}}) == 0;
    }
    return spawnProgram({{"xdg-open", file}, workingFolder, true, true, {}}) == 0;
}

} // namespace velmarin
