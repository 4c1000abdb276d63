/*
 * Runs the launcher's entry sequence and keeps its plain-text debug log. Main resets the log and
 * stops when another instance is running. It then records the install path in the settings store,
 * reads the client executable name from the global settings and stops again unless the lower-cased
 * base name is "velmarin". Only after all of this does it call the callback that shows the main
 * window. Each log line is appended to Debug.txt in the install folder by reopening the file, and
 * both log steps raise NumberedError on a file failure. Client processes are ended by name suffix
 * in repeated passes.
 */
#include "startup/modMain.h"

#include "codec/NumberedError.h"
#include "codec/TextCompare.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <system_error>

namespace velmarin {
namespace {

const char* const kDefaultClientExeName = "Radirudu-VE";

} // namespace

modMain::modMain(modMainPorts ports, ProcessTexts& texts, std::function<void()> showMainWindow)
    : m_ports(ports), m_texts(texts), m_showMainWindow(std::move(showMainWindow)) {
    m_texts.InstallPath = m_ports.process.installPath();
}

void modMain::Main() {
    ResetLog();
    WriteLog("Starting up...");

    if (m_ports.instance.anotherInstanceRunning()) {
        WriteLog("Already a launcher instance running....exiting...");
        m_ports.boxes.MsgBox(
            "You already have an instance of the Velmarin Launcher running.\r\n\r\n"
            "If you can't see it open check your task manager for Velmarin.exe",
            mb::OKOnly | mb::Exclamation, "Exiting...");
        m_ports.exit.endProgram(exit_status::StartupFailed);
    }

    const std::string baseName = m_ports.process.baseName();
    // Written before the name rule, so a renamed copy records itself under its own name.
    if (!IsInDevelopmentEnvironment())
        m_ports.settings.saveSetting(baseName, "Settings", "InstallPath",
                                     m_texts.InstallPath + kPathSeparator);

    m_texts.ClientExeName =
        ReadIniValue("Startup Options", "RS_Exe_Name", globalSettingsFile(m_texts));
    // An empty value falls back to the built-in name. ".exe" is added only when processes are
    // ended by name.
    if (m_texts.ClientExeName.empty())
        m_texts.ClientExeName = kDefaultClientExeName;

    // Compared after lowerCase, so any capitalisation of the expected name passes, while a name
    // with added characters fails.
    if (lowerCase(baseName) != "velmarin") {
        m_ports.boxes.MsgBox(
            "It seems you have tried to rename this file, please change it back to "
            "'Velmarin'\r\n\r\nIt is currently called [" +
                baseName + "] and needs to be changed to [Velmarin] (case sensitive).",
            mb::OKOnly | mb::Critical, "Critical Error");
        m_ports.exit.endProgram(exit_status::StartupFailed);
    }

    m_showMainWindow();
}

void modMain::ResetLog() {
    const std::string path = logFilePath();
    std::error_code ec;
    // The error_code overload does not throw. A file that is already missing makes remove return
    // false without setting ec, so only a real failure, such as a locked file, raises.
    std::filesystem::remove(path, ec);
    if (ec)
        throw NumberedError::runtime(err::PathFileAccessError, "ResetLog");
    // trunc creates an empty file, so the log exists before the first WriteLog appends to it.
    std::ofstream log(path, std::ios::binary | std::ios::trunc);
    if (!log)
        throw NumberedError::runtime(err::PathFileAccessError, "ResetLog");
}

void modMain::WriteLog(const std::string& message) {
    // Opened and closed for every line, so the log on disk is complete after each call, also
    // when the launcher is ended from outside or another launcher has emptied it. A C file,
    // not a stream: a stream sets up a locale for every line.
    const std::string line = "[" + m_ports.clock.localDateTimeText() + "] " + message + "\r\n";
    std::FILE* log = std::fopen(logFilePath().c_str(), "ab");
    if (!log)
        throw NumberedError::runtime(err::PathFileAccessError, "WriteLog");
    // A short write is remembered, and the file is still closed before raising, so no handle is
    // left open on either failure path.
    const bool written = std::fwrite(line.data(), 1, line.size(), log) == line.size();
    if (std::fclose(log) != 0 || !written)
        throw NumberedError::runtime(err::PathFileAccessError, "WriteLog");
}

std::string modMain::ReadIniValue(const std::string& section, const std::string& key,
                                  const std::string& file) const {
    return velmarin::ReadIniValue(m_ports.profiles, section, key, file);
}

void modMain::KillProcessesByName(const std::string& fileName) {
    if (fileName.empty())
        return;
    const std::string wanted = lowerCase(fileName);
    // A process may carry several names, and it matches when any of them ends with the lower-cased
    // target. "c:\dir\client.exe" matches "client.exe", and so does "xclient.exe".
    for (const ProcessEntry& process : m_ports.processes.snapshot()) {
        const bool matches =
            std::any_of(process.names.begin(), process.names.end(),
                        [&](const std::string& name) { return lowerCase(name).ends_with(wanted); });
        if (matches)
            m_ports.processes.terminate(process.id); // one that cannot be ended is passed over
    }
}

void modMain::CloseClientProcesses() {
    // Each of the five passes takes a fresh snapshot, so a matching process that appears between
    // passes is also ended.
    for (int i = 0; i < 5; ++i)
        KillProcessesByName(m_texts.ClientExeName + ".exe");
}

} // namespace velmarin
