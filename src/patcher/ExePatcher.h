#pragma once

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/Pause.h"
#include "platform/ProgramStarter.h"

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

// How long the patcher waits for the new launcher's health mark, in milliseconds: the
// variable's value when it is a whole number from 1 to the default, else the default. Tests
// shorten the wait with it.
inline constexpr const char* kHealthWaitVariable = "VELMARIN_HEALTH_WAIT_MS";
int healthWaitFromEnvironment(const char* value);

// The services the patcher uses. `launcherLock` makes the single-instance lock of the
// executable at the given path, the same lock the launcher holds for its whole life.
struct ExePatcherPorts {
    std::function<std::unique_ptr<InstanceLock>(const std::string& executablePath)> launcherLock;
    Pause& pause;
    ProgramStarter& starter;
    const Clock& clock;
    // The new launcher is written through its staged file.
    FileSystem& files;
    // The rename that puts the previous launcher back; std::filesystem::rename unless a test
    // puts a failing one here.
    std::function<void(const std::string& from, const std::string& to, std::error_code&)> rename =
        {};
};

// ExePatcher.exe: puts a new launcher executable in place once the launcher that handed it
// over has ended, keeping the replaced one beside it, then starts the new launcher and waits
// for its health mark. A new launcher that ends before its mark, or gives none in time, is
// replaced by the previous one again, which is started instead. Its argument is the new
// file's full path, "|" and the file name; the install path is the patcher's own folder. The
// launcher is started with `restartParameters`.
class ExePatcher {
public:
    static constexpr int kWaitLimitMs = 30000;
    static constexpr int kHealthWaitMs = 30000;
    static constexpr int kWaitStepMs = 100;
    // A virus scanner may hold a fresh file for a moment, so the rename is retried briefly.
    static constexpr int kRenameAttempts = 10;

    ExePatcher(ExePatcherPorts ports, std::string installPath, std::string restartParameters = {});

    // 0 when the new launcher is in place and has marked itself healthy; otherwise non-zero,
    // the previous launcher in place (and started, once it had ended), and failureReason()
    // says why.
    int run(const std::string& argument);
    void setHealthWait(int milliseconds) { m_healthWaitMs = milliseconds; }
    const std::string& failureReason() const { return m_failure; }

    std::string logFilePath() const;

private:
    int fail(const std::string& reason);
    void log(const std::string& message) const;
    // Copies `source` beside `target` and renames it over `target`; "" or what went wrong.
    std::string replace(const std::string& source, const std::string& target) const;
    // Runs `rename` (which raises NumberedError), retried briefly; "" or what went wrong.
    std::string retried(const std::function<void()>& rename) const;
    // One rename, retried briefly; "" or what went wrong.
    std::string renameRetried(const std::string& from, const std::string& to) const;
    // Starts the new launcher and waits for its mark; "" when it came, else why not.
    std::string healthCheck(const std::string& target);
    // Puts the previous copy back, starts it and fails with `reason`.
    int restorePrevious(const std::string& target, const std::string& reason);
    // Starts the launcher that is in place and fails with `reason`.
    int startAndFail(const std::string& target, const std::string& reason);

    ExePatcherPorts m_ports;
    std::string m_installPath;
    std::string m_restartParameters;
    std::string m_failure;
    int m_healthWaitMs = kHealthWaitMs;
};

// The file names beside the launcher: its previous copy while the new one proves itself,
// and the health mark.
std::string previousCopyPath(const std::string& target);
std::string healthMarkPath(const std::string& target);

} // namespace velmarin
