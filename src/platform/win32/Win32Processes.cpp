#include "platform/win32/Win32Processes.h"

#include "platform/win32/Win32Text.h"

// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

namespace velmarin {

// Lists the running processes except this one and process 0, each by id and executable file name.
// A snapshot that cannot be taken gives an empty list.
std::vector<ProcessEntry> Win32Processes::snapshot() const {
    std::vector<ProcessEntry> entries;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return entries;
    const DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
        // Process 0 is the system's idle process, never a program.
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != self)
            entries.push_back(
                {static_cast<long>(entry.th32ProcessID), {ansiText(entry.szExeFile)}});
    }
    ::CloseHandle(snapshot);
    return entries;
}

bool Win32Processes::terminate(long id) {
    // Nonpositive ids and this process's own id are refused without any system call.
    if (id <= 0 || static_cast<DWORD>(id) == ::GetCurrentProcessId())
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(id));
    // A process that is gone or may not be opened for termination answers false.
    if (!process)
        return false;
    const BOOL ended = ::TerminateProcess(process, 0);
    ::CloseHandle(process);
    return ended != FALSE;
}

} // namespace velmarin
