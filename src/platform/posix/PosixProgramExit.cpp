#include "platform/posix/PosixProgramExit.h"

#include <cstdio>
#include <cstdlib>

namespace velmarin {

void PosixProgramExit::endProgram(int status) {
    // Ends at once, as the classic End does: no destructors run, but what has been written to
    // standard output and error is not lost.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace velmarin
