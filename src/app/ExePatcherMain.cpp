#include "patcher/ExePatcher.h"
#include "platform/posix/PosixClock.h"
#include "platform/posix/PosixInstanceLock.h"
#include "platform/posix/PosixPause.h"
#include "platform/posix/PosixProcessInfo.h"
#include "platform/posix/PosixProgramStarter.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

using namespace velmarin;

int main(int argc, char** argv) {
    // The launcher hands over one parameter text. A parser that splits it at blanks (as a
    // Windows command line would be) is undone by joining the pieces again.
    std::string argument;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            argument += ' ';
        argument += argv[i];
    }

    PosixProcessInfo process(
        {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, VELMARIN_VERSION_PATCH});
    PosixPause pause;
    PosixProgramStarter starter;
    PosixClock clock;
    ExePatcher patcher({[](const std::string& executablePath) {
                            return std::make_unique<PosixInstanceLock>(executablePath);
                        },
                        pause, starter, clock},
                       process.installPath(),
                       launcherRestartParameters(std::getenv(kUnattendedVariable)));
    patcher.setHealthWait(healthWaitFromEnvironment(std::getenv(kHealthWaitVariable)));
    const int status = patcher.run(argument);
    if (status != 0)
        std::cerr << "ExePatcher: " << patcher.failureReason() << std::endl;
    return status;
}
