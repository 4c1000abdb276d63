#include "patcher/ExePatcher.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace velmarin {
namespace {

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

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

// The model's bits with execute added wherever it may be read.
fs::perms executable(fs::perms model) {
    fs::perms bits = model | fs::perms::owner_read | fs::perms::owner_exec;
    if ((model & fs::perms::group_read) != fs::perms::none)
        bits |= fs::perms::group_exec;
    if ((model & fs::perms::others_read) != fs::perms::none)
        bits |= fs::perms::others_exec;
    return bits;
}

} // namespace

std::string launcherRestartParameters(const char* unattendedValue) {
    return unattendedValue && std::string_view(unattendedValue) == "1" ? "--unattended" : "";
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

int ExePatcher::fail(const std::string& reason) {
    m_failure = reason;
    log("FAILED: " + reason);
    return 1;
}

std::string ExePatcher::replace(const std::string& source, const std::string& target) const {
    // A temporary in the install folder, so the final step is one rename on one volume and
    // the old launcher stays whole until the new one is complete.
    const std::string temporary = target + ".patching";
    std::error_code ec;
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        // The download arrives without execute bits; the old launcher's bits are the model.
        const fs::perms old = fs::status(target, ec).permissions();
        ec.clear();
        fs::permissions(temporary, executable(old == fs::perms::unknown ? fs::perms(0755) : old),
                        ec);
    }
    for (int attempt = 1; !ec; ++attempt) {
        if (m_ports.rename)
            m_ports.rename(temporary, target, ec);
        else
            fs::rename(temporary, target, ec);
        if (!ec || attempt == kRenameAttempts)
            break;
        log("Rename failed (" + ec.message() + "), trying again");
        ec.clear();
        m_ports.pause.pause(kWaitStepMs);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot put " + source + " in place of " + target + ": " + ec.message();
    }
    return {};
}

int ExePatcher::run(const std::string& argument) {
    log("Started with \"" + argument + "\"");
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
    for (int waited = 0; lock->anotherInstanceRunning(); waited += kWaitStepMs) {
        if (waited >= kWaitLimitMs)
            return fail(target + " still runs after " + std::to_string(kWaitLimitMs / 1000) +
                        " seconds");
        m_ports.pause.pause(kWaitStepMs);
    }

    log("Replacing " + target + " with " + newFile);
    if (const std::string problem = replace(newFile, target); !problem.empty())
        return fail(problem);
    log("Replaced");

    // Released first: the restarted launcher must find its instance lock free.
    lock.reset();
    log("Starting " + target + (m_restartParameters.empty() ? "" : " " + m_restartParameters));
    if (!m_ports.shell.open(target, m_restartParameters, m_installPath))
        return fail("the new launcher is in place but could not be started");
    log("Done");
    return 0;
}

} // namespace velmarin
