#pragma once

#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/LogSink.h"
#include "platform/MessageBoxes.h"
#include "platform/ProcessInfo.h"
#include "platform/Processes.h"
#include "platform/ProfileStrings.h"
#include "platform/ProgramExit.h"
#include "platform/SettingsStore.h"
#include "startup/ProcessTexts.h"

#include <functional>
#include <string>

namespace velmarin {

// The platform services the entry module uses.
struct modMainPorts {
    const ProcessInfo& process;
    InstanceLock& instance;
    SettingsStore& settings;
    const ProfileStrings& profiles;
    Processes& processes;
    const Clock& clock;
    MessageBoxes& boxes;
    ProgramExit& exit;
};

// Program entry, the debug log, one-value INI reads and the ending of client processes.
class modMain : public LogSink {
public:
    // `showMainWindow` creates and shows frmMain; the program then lives in its events.
    modMain(modMainPorts ports, ProcessTexts& texts, std::function<void()> showMainWindow);

    void Main();
    // Deletes and re-creates the debug log. Raises NumberedError when it cannot.
    void ResetLog();
    // Appends one line "[" + time stamp + "] " + message. Raises NumberedError when the log
    // cannot be written.
    void WriteLog(const std::string& message) override;
    std::string ReadIniValue(const std::string& section, const std::string& key,
                             const std::string& file) const;
    // Ends every process whose name ends with `fileName`, compared without regard to case.
    void KillProcessesByName(const std::string& fileName);
    void CloseClientProcesses();
    const std::string& ClientExeName() const { return m_texts.ClientExeName; }

    // An installed copy never runs inside a development environment.
    static constexpr bool IsInDevelopmentEnvironment() { return false; }
    std::string logFilePath() const { return joinPath(m_texts.InstallPath, "Debug.txt"); }

private:
    modMainPorts m_ports;
    ProcessTexts& m_texts;
    std::function<void()> m_showMainWindow;
};

} // namespace velmarin
