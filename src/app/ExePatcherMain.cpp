/*
 * Entry point of ExePatcher: builds an ExePatcher from native adapters, the install path and the
 * restart parameters, runs it on the command-line parameter text and returns its status, printing
 * the failure reason to standard error when nonzero.
 */
#include "NativeAdapters.h"
#include "patcher/ExePatcher.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

using namespace velmarin;

int main(int argc, char** argv) {
    const std::string argument = parameterText(argc, argv);

    NativeProcessInfo process(
        {VELMARIN_VERSION_MAJOR, VELMARIN_VERSION_MINOR, VELMARIN_VERSION_PATCH});
    NativePause pause;
    NativeProgramStarter starter;
    NativeClock clock;
    NativeFileSystem files;
    ExePatcher patcher({[](const std::string& executablePath) {
                            return std::make_unique<NativeInstanceLock>(executablePath);
                        },
                        pause, starter, clock, files},
                       process.installPath(),
                       launcherRestartParameters(std::getenv(kUnattendedVariable)));
    // getenv yields null when the variable is unset, and that null is passed through as given.
    patcher.setHealthWait(healthWaitFromEnvironment(std::getenv(kHealthWaitVariable)));
    const int status = patcher.run(argument);
    if (status != 0)
        std::cerr << "ExePatcher: " << patcher.failureReason() << std::endl;
    return status;
}
