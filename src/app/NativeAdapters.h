#pragma once

// The adapters of the system the program is built for, under one set of names, so that the
// programs' main() functions are the same source on every system.

#include <string>

#ifdef _WIN32
#include "platform/win32/Win32InstanceLock.h"
#include "platform/win32/Win32ProcessInfo.h"
#include "platform/win32/Win32ProgramStarter.h"
#include "platform/win32/Win32SmallAdapters.h"
#include "platform/win32/Win32Text.h"

#include <windows.h>
#else
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixInstanceLock.h"
#include "platform/posix/PosixPause.h"
#include "platform/posix/PosixProcessInfo.h"
#include "platform/posix/PosixProgramStarter.h"
#endif

namespace velmarin {

#ifdef _WIN32
using NativeClock = Win32Clock;
using NativeInstanceLock = Win32InstanceLock;
using NativePause = Win32Pause;
using NativeProcessInfo = Win32ProcessInfo;
using NativeProgramStarter = Win32ProgramStarter;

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
#else
using NativeClock = PosixClock;
using NativeInstanceLock = PosixInstanceLock;
using NativePause = PosixPause;
using NativeProcessInfo = PosixProcessInfo;
using NativeProgramStarter = PosixProgramStarter;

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
#endif

} // namespace velmarin
