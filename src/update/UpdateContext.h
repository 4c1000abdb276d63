#pragma once

#include "net/FileDownloader.h"
#include "net/InternetTransfer.h"
#include "platform/FileSystem.h"
#include "platform/LogSink.h"
#include "platform/Pause.h"
#include "platform/ProcessInfo.h"
#include "platform/ProfileStrings.h"
#include "platform/ProgramExit.h"
#include "platform/ReleaseCrypto.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "startup/Deployment.h"
#include "startup/ProcessTexts.h"
#include "startup/frmMainState.h"
#include "startup/frmMainView.h"
#include "update/UpdateJournal.h"

#include <functional>

namespace velmarin {

// Everything the update engine's procedures work on: the window (its controls and shared
// fields), the process-wide texts, the deployment, the three transfer controls and the
// platform services. The program builds one; tests build one over fakes and a loopback server.
struct UpdateContext {
    frmMainView& view;
    frmMainState& state;
    const ProcessTexts& texts;
    const Deployment& deployment;

    InternetTransfer& inetKillSwitch;
    InternetTransfer& inetCheckPass;
    FileDownloader& fdDownloadPatches;

    LogSink& log;
    FileSystem& files;
    ProfileStrings& profiles;
    SettingsStore& settings;
    Shell& shell;
    Pause& pause;
    ProgramExit& exit;
    const ProcessInfo& process;

    // Ends running copies of the game client (the entry module's CloseClientProcesses).
    std::function<void()> CloseClientProcesses;
    // A whole number from 0 to count - 1, each equally likely (the mirror choice); seeded
    // from the clock in the program, scripted in tests.
    std::function<int(int count)> random;
    // SHA-256 and signature checks of signed releases.
    const ReleaseCrypto* crypto = nullptr;
    // What the run needs to undo itself; none in tests that do not look at it.
    UpdateJournal* journal = nullptr;
};

} // namespace velmarin
