#pragma once

namespace velmarin {

// Ends the program. In production the process ends at once (the debug log is closed after
// every line, so nothing is lost); tests substitute one that throws, so that every exit path
// can be observed.
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    [[noreturn]] virtual void endProgram(int status) = 0;
};

} // namespace velmarin
