#pragma once

namespace velmarin {

// What the launcher's exit status tells whoever started it. An update check that ran to the
// launch raises its status as things go wrong (the larger number wins).
namespace exit_status {
constexpr int Launched = 0;        // the check ran to the launch with nothing failed
constexpr int StartupFailed = 1;   // the start-up could not go on
constexpr int NothingLeftToDo = 2; // unattended: the window would wait for a user
constexpr int CheckSkipped = 3;    // update server offline, or no connectivity
constexpr int ManifestRefused = 4; // the update file could not be decoded or was refused
constexpr int ComponentsLeft = 5;  // one or more components were left as they were
constexpr int CheckError = 6;      // the update check's error exit
constexpr int Offline = 7;         // the offline notice
constexpr int Usage = 64;          // an unknown command-line option
} // namespace exit_status

// Ends the program. In production the process ends at once (the debug log is closed after
// every line, so nothing is lost); tests substitute one that throws, so that every exit path
// can be observed.
class ProgramExit {
public:
    virtual ~ProgramExit() = default;
    [[noreturn]] virtual void endProgram(int status) = 0;
};

} // namespace velmarin
