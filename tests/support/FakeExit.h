#pragma once

#include "platform/ProgramExit.h"

namespace velmarin::test {

// Thrown where the program would end, so a test can see that it ended and with which status.
struct ProgramEnded {
    int status;
};

class FakeExit : public ProgramExit {
public:
    [[noreturn]] void endProgram(int status) override {
        ++calls;
        throw ProgramEnded{status};
    }
    int calls = 0;
};

} // namespace velmarin::test
