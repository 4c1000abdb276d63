/*
 * Replaces a launcher executable in the install folder with a new file and then checks that the
 * new one runs. run parses "path|name", waits for the running launcher to give up its instance
 * lock, and keeps a ".previous" copy. It then stages and renames the new file into place, releases
 * the lock, and starts the new launcher with an environment variable that names a ".healthy" mark
 * file it must create. If no mark appears, the previous copy is renamed back and started. Each
 * step is appended to ExePatcher.txt, the failure reason is kept in m_failure, and run returns 0
 * on success or 1 on failure.
 */
#include "patcher/ExePatcher.h"

#include "codec/NumberedError.h"
#include "platform/HealthMark.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace velmarin {
namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// Returns an empty string when the name is plain, so the target stays directly inside the install
// folder. Separators, colons and control characters are rejected; for example, "sub/x.exe" gives
// "is not a plain file name".
std::string nameProblem(const std::string& name) {
    if (name.empty())
        return "the file name is empty";
    if (name == "." || name == "..")
        return "\"" + name + "\" is not a file name";
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
    });
    return plain ? std::string() : "\"" + name + "\" is not a plain file name";
}

// Whole seconds read as seconds and anything else as milliseconds: 30000 gives "30 seconds" and
// 2500 gives "2500 ms".
std::string durationText(int milliseconds) {
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " seconds"
                                    : std::to_string(milliseconds) + " ms";
}

} // namespace

std::string previousCopyPath(const std::string& target) {
    return target + ".previous";
}

std::string healthMarkPath(const std::string& target) {
    return target + ".healthy";
}

// Only the exact value "1" gives "--unattended"; null or any other text gives no parameters.
std::string launcherRestartParameters(const char* unattendedValue) {
    return unattendedValue && std::string_view(unattendedValue) == "1" ? "--unattended" : "";
}

// Only one to five digits are accepted, so atoi cannot overflow. A value of 0 or one above
// kHealthWaitMs falls back to kHealthWaitMs, so the environment can only shorten the wait; "-5"
// and "abc" also give the default.
int healthWaitFromEnvironment(const char* value) {
    if (!value || !*value || std::string_view(value).size() > 5 ||
        !std::all_of(value, value + std::strlen(value),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return ExePatcher::kHealthWaitMs;
    const int milliseconds = std::atoi(value);
    return milliseconds >= 1 && milliseconds <= ExePatcher::kHealthWaitMs
               ? milliseconds
               : ExePatcher::kHealthWaitMs;
}

ExePatcher::ExePatcher(ExePatcherPorts ports, std::string installPath,
                       std::string restartParameters)
    : m_ports(std::move(ports)), m_installPath(std::move(installPath)),
      m_restartParameters(std::move(restartParameters)) {}

std::string ExePatcher::logFilePath() const {
    return m_installPath + kSeparator + "ExePatcher.txt";
}

void ExePatcher::log(const std::string& message) const {
    // Opened for every line like the launcher's own log; a log that cannot be written must
    // not stop the patch.
    std::ofstream file(logFilePath(), std::ios::binary | std::ios::app);
    file << "[" << m_ports.clock.localDateTimeText() << "] " << message << "\r\n";
}

// Returns 1 so callers can pass its result straight back as run's exit code.
int ExePatcher::fail(const std::string& reason) {
    m_failure = reason;
    log("FAILED: " + reason);
    return 1;
}

// Returns an empty string on success and otherwise a sentence that names both files. Only a
// failure to stage, copy or commit counts as a problem; a failure of makeExecutable is only
// logged.
std::string ExePatcher::replace(const std::string& source, const std::string& target) const {
    // Staged in the install folder, so the final step is one rename on one volume and the old
    // launcher stays whole until the new one is complete.
    std::string problem;
    try {
        const std::unique_ptr<StagedFile> staged = m_ports.files.stageFile(target);
        m_ports.files.copyInto(source, *staged);
        problem = retried([&] { staged->commit(); });
    } catch (const NumberedError& error) {
        problem = error.description();
    }
    if (!problem.empty())
        return "cannot put " + source + " in place of " + target + ": " + problem;
    // It took the old launcher's bits; execute comes with every read bit, as it did before.
    try {
        m_ports.files.makeExecutable(target);
    } catch (const NumberedError& error) {
        log("Execute permission not added (" + error.description() + ")");
    }
    return {};
}

// Makes up to kRenameAttempts calls and pauses kWaitStepMs after each failed call except the last,
// returning the last error's description. Only NumberedError is caught; other exceptions
// propagate.
std::string ExePatcher::retried(const std::function<void()>& rename) const {
    for (int attempt = 1;; ++attempt) {
        try {
            rename();
            return {};
        } catch (const NumberedError& error) {
            if (attempt == kRenameAttempts)
                return error.description();
            log("Rename failed (" + error.description() + "), trying again");
        }
        m_ports.pause.pause(kWaitStepMs);
    }
}

// Turns an error_code into a NumberedError so that retried sees it. m_ports.rename is used instead
// of fs::rename when it is set.
std::string ExePatcher::renameRetried(const std::string& from, const std::string& to) const {
    return retried([&] {
        std::error_code ec;
        if (m_ports.rename)
            m_ports.rename(from, to, ec);
        else
            fs::rename(from, to, ec);
        if (ec)
            throw NumberedError(err::PathFileAccessError, "rename", ec.message());
    });
}

std::string ExePatcher::healthCheck(const std::string& target) {
    const std::string mark = healthMarkPath(target);
    std::error_code ec;
    // Removes a mark left by an earlier run so it cannot pass this check.
    fs::remove(mark, ec);
    log("Starting " + target + (m_restartParameters.empty() ? "" : " " + m_restartParameters));
    std::unique_ptr<WatchedProgram> program = m_ports.starter.start(
        target, m_restartParameters, m_installPath, {{kHealthMarkVariable, mark}});
    if (!program)
        return "the new launcher could not be started";
    const auto marked = [&] {
        // exists returns false on an error, so a mark that cannot be checked counts as absent.
        return fs::exists(mark, ec);
    };
    // waited counts pauses rather than clock time, so start-up and checks can stretch the real
    // wait beyond m_healthWaitMs.
    for (int waited = 0; !marked(); waited += kWaitStepMs) {
        if (const std::optional<std::string> how = program->ended()) {
            // It may have marked itself just before it ended.
            if (marked())
                break;
            return "the new launcher ended before its health mark (" + *how + ")";
        }
        if (waited >= m_healthWaitMs) {
            program->end();
            return "the new launcher gave no health mark within " + durationText(m_healthWaitMs) +
                   " and was ended";
        }
        m_ports.pause.pause(kWaitStepMs);
    }
    fs::remove(mark, ec);
    return {};
}

// Starts the launcher without the mark variable and does not watch it, and it reports failure even
// when the start succeeds.
int ExePatcher::startAndFail(const std::string& target, const std::string& reason) {
    log("Starting " + target + (m_restartParameters.empty() ? "" : " " + m_restartParameters));
    if (!m_ports.starter.start(target, m_restartParameters, m_installPath, {}))
        log("The launcher could not be started");
    return fail(reason);
}

int ExePatcher::restorePrevious(const std::string& target, const std::string& reason) {
    log(reason);
    const std::string previous = previousCopyPath(target);
    // Renames the copy over the new launcher, so no ".previous" remains afterward. If this rename
    // fails, the unhealthy new launcher stays and nothing is started.
    if (const std::string problem = renameRetried(previous, target); !problem.empty())
        return fail(reason + "; the previous launcher could not be put back: " + problem);
    log("Restored the previous launcher");
    return startAndFail(target, reason + "; the previous launcher is back");
}

int ExePatcher::run(const std::string& argument) {
    log("Started with \"" + argument + "\"");
    // rfind takes the last bar, so the path may contain "|" but the name may not:
    // "C:\dl\new.exe|Launcher.exe" splits into "C:\dl\new.exe" and "Launcher.exe".
    const std::size_t bar = argument.rfind('|');
    if (bar == std::string::npos)
        return fail("the argument must be the new file's path, \"|\" and its name");
    const std::string newFile = argument.substr(0, bar);
    const std::string name = argument.substr(bar + 1);
    if (const std::string problem = nameProblem(name); !problem.empty())
        return fail(problem);
    std::error_code ec;
    if (!fs::is_regular_file(newFile, ec))
        return fail("the new file " + newFile + " does not exist");
    const std::string target = m_installPath + kSeparator + name;

    log("Waiting for " + target + " to end");
    std::unique_ptr<InstanceLock> lock = m_ports.launcherLock(target);
    // Polls until the lock is free, giving up after kWaitLimitMs worth of pauses.
    for (int waited = 0; lock->anotherInstanceRunning(); waited += kWaitStepMs) {
        if (waited >= kWaitLimitMs)
            return fail(target + " still runs after " + std::to_string(kWaitLimitMs / 1000) +
                        " seconds");
        m_ports.pause.pause(kWaitStepMs);
    }

    // The copy that comes back if the new launcher does not; made before anything changes,
    // so a failure here leaves the launcher as it was.
    const std::string previous = previousCopyPath(target);
    // This fails when the target does not exist yet, and run then reports the missing copy and
    // starts the target anyway.
    fs::copy_file(target, previous, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // Copies the permission bits so a restored launcher stays executable.
        const fs::perms bits = fs::status(target, ec).permissions();
        if (!ec)
            fs::permissions(previous, bits, ec);
    }
    std::string problem = ec ? "cannot keep a copy of " + target + ": " + ec.message() : "";
    if (problem.empty()) {
        log("Replacing " + target + " with " + newFile);
        problem = replace(newFile, target);
    }
    // Released first: whichever launcher starts next must find its instance lock free.
    lock.reset();
    if (!problem.empty()) {
        // A failed replace leaves the target unchanged, so the copy is not needed.
        fs::remove(previous, ec);
        return startAndFail(target, problem);
    }
    log("Replaced");

    problem = healthCheck(target);
    if (!problem.empty())
        return restorePrevious(target, problem);
    // The copy is removed only after the health check passes.
    fs::remove(previous, ec);
    log("The new launcher is healthy");
    log("Done");
    return 0;
}

} // namespace velmarin
