/*
 * Writes the process id into the file named by an environment variable, through a partial file
 * renamed into place, after removing the variable so child processes do not see it.
 */
#include "platform/posix/PosixHealthMark.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace velmarin {

void PosixHealthMark::markHealthy() {
    const char* named = std::getenv(kHealthMarkVariable);
    if (!named || !*named)
        return;
    const std::string mark = named;
    ::unsetenv(kHealthMarkVariable);
    const std::string partial = mark + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << ::getpid();
        if (!file.flush())
            return;
    }
    if (std::rename(partial.c_str(), mark.c_str()) != 0)
        std::remove(partial.c_str());
}

} // namespace velmarin
