/*
 * Lists the processes under /proc that belong to this process's effective user, skipping this
 * process itself. Each process is listed under the file name of its executable link and of its
 * argv[0], and a repeated name is kept once. A process with neither name readable is left out.
 * terminate sends SIGKILL.
 */
#include "platform/posix/PosixProcesses.h"

#include <cctype>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {
namespace {

std::string fileNameOf(const std::string& path) {
    // Both separators are cut, so a Windows-style argv[0] yields just its file name.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string executableName(const std::string& procDir) {
    char buffer[4096];
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    // A replaced or removed executable still runs under its old name.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.erase(path.size() - deleted.size());
    return fileNameOf(path);
}

std::string argv0Name(const std::string& procDir) {
    std::ifstream in(procDir + "/cmdline", std::ios::binary);
    std::string argv0;
    // cmdline holds the arguments separated by NUL bytes, so reading up to the first NUL gives
    // argv[0]; an unreadable or empty file gives an empty name.
    std::getline(in, argv0, '\0');
    return fileNameOf(argv0);
}

bool isNumber(const char* text) {
    if (*text == '\0')
        return false;
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

} // namespace

std::vector<ProcessEntry> PosixProcesses::snapshot() const {
    std::vector<ProcessEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return entries;
    const long self = static_cast<long>(::getpid());
    const uid_t user = ::geteuid();
    while (const dirent* item = ::readdir(proc.get())) {
        if (!isNumber(item->d_name))
            continue;
        const long id = std::stol(item->d_name);
        const std::string dir = std::string("/proc/") + item->d_name;
        struct stat st {};
        // stat on the /proc entry gives the uid that owns the process.
        if (id == self || ::stat(dir.c_str(), &st) != 0 || st.st_uid != user)
            continue;
        ProcessEntry entry{id, {}};
        for (const std::string& name : {executableName(dir), argv0Name(dir)})
            if (!name.empty() && (entry.names.empty() || entry.names.front() != name))
                entry.names.push_back(name);
        if (!entry.names.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool PosixProcesses::terminate(long id) {
    // With kill, zero and negative ids address process groups or every reachable process, so they
    // are refused along with this process's own id.
    if (id <= 0 || id == static_cast<long>(::getpid()))
        return false;
    return ::kill(static_cast<pid_t>(id), SIGKILL) == 0;
}

} // namespace velmarin
