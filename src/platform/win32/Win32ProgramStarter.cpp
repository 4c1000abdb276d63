/*
 * Starts a program suspended, with this process's environment plus the given variables, puts it
 * into a new job object, then lets it run. The caller owns the returned WatchedProgram, which
 * holds the process and job handles and closes them when destroyed. A program that cannot be
 * created gives null; a job that cannot be made or joined leaves the program running outside any
 * job.
 */
#include "platform/win32/Win32ProgramStarter.h"

#include "platform/win32/Win32Text.h"

#include <cwchar>
#include <cwctype>
#include <windows.h>

namespace velmarin {
namespace {

// Watches one started process; the exit description is kept once known, so later calls to ended()
// never wait again.
class Win32WatchedProgram : public WatchedProgram {
public:
    Win32WatchedProgram(HANDLE process, HANDLE job) : m_process(process), m_job(job) {}
    ~Win32WatchedProgram() override {
        ::CloseHandle(m_process);
        if (m_job)
            ::CloseHandle(m_job);
    }
    Win32WatchedProgram(const Win32WatchedProgram&) = delete;
    Win32WatchedProgram& operator=(const Win32WatchedProgram&) = delete;

    std::optional<std::string> ended() override {
        // A zero timeout only polls: a running process leaves the result empty.
        if (!m_how && ::WaitForSingleObject(m_process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(m_process, &code);
            m_how = "exit status " + std::to_string(code);
        }
        return m_how;
    }

    void end() override {
        if (ended())
            return;
        // Ending the job also ends what the program started; without a job, or if that fails, only
        // the process itself is terminated. The wait makes sure it has ended before end() returns.
        if (!m_job || !::TerminateJobObject(m_job, 1))
            ::TerminateProcess(m_process, 1);
        ::WaitForSingleObject(m_process, INFINITE);
        m_how = "ended";
    }

private:
    HANDLE m_process;
    HANDLE m_job;
    std::optional<std::string> m_how;
};

bool sameName(const std::wstring& entry, const std::wstring& name) {
    // Matches "Path=C:\x" against the name "PATH": the entry must have '=' right after the name,
    // so "PATHEXT=..." does not match.
    if (entry.size() <= name.size() || entry[name.size()] != L'=')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::towupper(entry[i]) != std::towupper(name[i]))
            return false;
    return true;
}

// This process's environment with `added` put in (names compare without case, as Windows
// compares them), as the double-NUL-terminated block CreateProcessW takes.
std::wstring environmentBlock(const ProgramStarter::Environment& added) {
    // Inherited entries whose names are in `added` are left out here, so each added variable
    // appears once, with its new value.
    std::wstring block;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry; entry += std::wcslen(entry) + 1) {
            const std::wstring text(entry);
            bool replaced = false;
            for (const auto& [name, value] : added)
                replaced = replaced || sameName(text, wideText(name));
            if (!replaced)
                block += text + L'\0';
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [name, value] : added)
        block += wideText(name) + L'=' + wideText(value) + L'\0';
    // A final NUL after the last entry's own NUL ends the block.
    block += L'\0';
    return block;
}

} // namespace

// Example: file "C:\a b\x.exe" with parameters "-q" gives "\"C:\a b\x.exe\" -q"; empty parameters
// give only the quoted name.
std::string Win32ProgramStarter::commandLine(const std::string& file,
                                             const std::string& parameters) {
    // The program's own parser splits the rest; the text goes as given, as the shell's open
    // hands it over.
    return '"' + file + '"' + (parameters.empty() ? "" : " " + parameters);
}

std::unique_ptr<WatchedProgram> Win32ProgramStarter::start(const std::string& file,
                                                           const std::string& parameters,
                                                           const std::string& workingFolder,
                                                           const Environment& environment) {
    std::wstring command = wideText(commandLine(file, parameters));
    std::wstring block = environmentBlock(environment);
    const std::wstring folder = wideText(workingFolder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // Suspended until it is in its job, so nothing it starts escapes the job.
    if (!::CreateProcessW(wideText(file).c_str(), command.data(), nullptr, nullptr, FALSE,
                          CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | CREATE_NO_WINDOW,
                          block.data(), workingFolder.empty() ? nullptr : folder.c_str(), &startup,
                          &info))
        return nullptr;
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    // A job that cannot take the process is closed and dropped, and the program still runs.
    if (job && !::AssignProcessToJobObject(job, info.hProcess)) {
        ::CloseHandle(job);
        job = nullptr;
    }
    ::ResumeThread(info.hThread);
    ::CloseHandle(info.hThread);
    return std::make_unique<Win32WatchedProgram>(info.hProcess, job);
}

} // namespace velmarin
