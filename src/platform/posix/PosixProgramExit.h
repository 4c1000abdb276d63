/*
 * Declares the POSIX way to end the program, which never returns to its caller.
 */
#pragma once

#include "platform/ProgramExit.h"

namespace velmarin {

class PosixProgramExit : public ProgramExit {
public:
    [[noreturn]] void endProgram(int status) override;
};

} // namespace velmarin
