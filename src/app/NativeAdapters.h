#pragma once

// The adapters of the system the program is built for, under one set of names, so that the
// programs' main() functions and the launcher's wiring are the same source on every system.

#include "net/NativeTransfer.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include "platform/win32/Win32FileSystem.h"
#include "platform/win32/Win32HealthMark.h"
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32ProcessInfo.h"
#include "platform/win32/Win32Processes.h"
#include "platform/win32/Win32ProfileStrings.h"
#include "platform/win32/Win32ProgramStarter.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32ReleaseCrypto.h"
#include "platform/win32/Win32Security.h"
#include "platform/win32/Win32SettingsStore.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32SmallAdapters.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32UserManagement.h"
#include "platform/win32/Win32Volume.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#else
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixDiskSpace.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixFolders.h"
#include "platform/posix/PosixHealthMark.h"
#include "platform/posix/PosixInstanceLock.h"
#include "platform/posix/PosixPause.h"
#include "platform/posix/PosixProcessInfo.h"
#include "platform/posix/PosixProcesses.h"
#include "platform/posix/PosixProfileStrings.h"
#include "platform/posix/PosixProgramExit.h"
#include "platform/posix/PosixProgramStarter.h"
#include "platform/posix/PosixRegistry.h"
#include "platform/posix/PosixReleaseCrypto.h"
#include "platform/posix/PosixSecurity.h"
#include "platform/posix/PosixSettingsStore.h"
#include "platform/posix/PosixShell.h"
#include "platform/posix/PosixUserManagement.h"
#include "platform/posix/PosixVolume.h"

#include <cstdlib>
#endif

namespace velmarin {

#ifdef _WIN32
using NativeClock = Win32Clock;
using NativeDiskSpace = Win32DiskSpace;
using NativeFileSystem = Win32FileSystem;
using NativeFolders = Win32Folders;
using NativeHealthMark = Win32HealthMark;
using NativeInstanceLock = Win32InstanceLock;
using NativePause = Win32Pause;
using NativeProcessInfo = Win32ProcessInfo;
using NativeProcesses = Win32Processes;
using NativeProfileStrings = Win32ProfileStrings;
using NativeProgramExit = Win32ProgramExit;
using NativeProgramStarter = Win32ProgramStarter;
using NativeRegistry = Win32Registry;
using NativeReleaseCrypto = Win32ReleaseCrypto;
using NativeSecurity = Win32Security;
using NativeSettingsStore = Win32SettingsStore;
using NativeShell = Win32Shell;
using NativeUserManagement = Win32UserManagement;
using NativeVolume = Win32Volume;

// The command line after the program's name, as the system handed it over: the launcher's one
// parameter text, blanks and quotes included.
inline std::string parameterText(int, char**) {
    const wchar_t* line = ::GetCommandLineW();
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
        if (*line == L'"')
            quoted = !quoted;
    while (*line == L' ' || *line == L'\t')
        ++line;
    return ansiText(line);
}

// The words of the command line after the program's name, split as Windows splits them.
inline std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; words && i < count; ++i)
        arguments.push_back(ansiText(words[i]));
    ::LocalFree(words);
    return arguments;
}

// Set for this process and every program it starts; an empty value removes the variable.
inline void setEnvironmentVariable(const char* name, const std::string& value) {
    ::_putenv_s(name, value.c_str());
}
#else
using NativeClock = PosixClock;
using NativeDiskSpace = PosixDiskSpace;
using NativeFileSystem = PosixFileSystem;
using NativeFolders = PosixFolders;
using NativeHealthMark = PosixHealthMark;
using NativeInstanceLock = PosixInstanceLock;
using NativePause = PosixPause;
using NativeProcessInfo = PosixProcessInfo;
using NativeProcesses = PosixProcesses;
using NativeProfileStrings = PosixProfileStrings;
using NativeProgramExit = PosixProgramExit;
using NativeProgramStarter = PosixProgramStarter;
using NativeRegistry = PosixRegistry;
using NativeReleaseCrypto = PosixReleaseCrypto;
using NativeSecurity = PosixSecurity;
using NativeSettingsStore = PosixSettingsStore;
using NativeShell = PosixShell;
using NativeUserManagement = PosixUserManagement;
using NativeVolume = PosixVolume;

// The launcher hands over one parameter text. A parser that splits it at blanks (as a
// Windows command line would be) is undone by joining the pieces again.
inline std::string parameterText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    return text;
}

inline std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

// Set for this process and every program it starts; an empty value removes the variable.
inline void setEnvironmentVariable(const char* name, const std::string& value) {
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}
#endif

} // namespace velmarin
