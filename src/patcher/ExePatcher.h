#pragma once

#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Pause.h"
#include "platform/Shell.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace velmarin {

// `Velmarin.exe --unattended` sets this variable to "1" in its own environment, which the
// patcher it starts inherits, so that the launcher comes back in the mode it ran in.
inline constexpr const char* kUnattendedVariable = "VELMARIN_UNATTENDED";

// The parameter text for the restarted launcher, given the value of kUnattendedVariable
// (null when it is not set): "--unattended" for "1", else none.
std::string launcherRestartParameters(const char* unattendedValue);

// The services the patcher uses. `launcherLock` makes the single-instance lock of the
// executable at the given path, the same lock the launcher holds for its whole life.
struct ExePatcherPorts {
    std::function<std::unique_ptr<InstanceLock>(const std::string& executablePath)> launcherLock;
    Pause& pause;
    Shell& shell;
    const Clock& clock;
    // The final rename; std::filesystem::rename unless a test puts a failing one here.
    std::function<void(const std::string& from, const std::string& to, std::error_code&)> rename =
        {};
};

// ExePatcher.exe: puts a new launcher executable in place once the launcher that handed it
// over has ended, then starts the launcher again. Its argument is the new file's full path,
// "|" and the file name; the install path is the patcher's own folder. The launcher is started
// again with `restartParameters`.
class ExePatcher {
public:
    static constexpr int kWaitLimitMs = 30000;
    static constexpr int kWaitStepMs = 100;
    // A virus scanner may hold a fresh file for a moment, so the rename is retried briefly.
    static constexpr int kRenameAttempts = 10;

    ExePatcher(ExePatcherPorts ports, std::string installPath, std::string restartParameters = {});

    // 0 when the new file is in place and the launcher started; otherwise non-zero, the old
    // file untouched unless the restart alone failed, and failureReason() says why.
    int run(const std::string& argument);
    const std::string& failureReason() const { return m_failure; }

    std::string logFilePath() const;

private:
    int fail(const std::string& reason);
    void log(const std::string& message) const;
    // Copies `source` beside `target` and renames it over `target`; "" or what went wrong.
    std::string replace(const std::string& source, const std::string& target) const;

    ExePatcherPorts m_ports;
    std::string m_installPath;
    std::string m_restartParameters;
    std::string m_failure;
};

} // namespace velmarin
