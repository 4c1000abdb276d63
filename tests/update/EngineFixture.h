#pragma once

#include "UpdateTestContext.h"
#include "codec/clsRC4.h"
#include "net/CurlTransfer.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixProfileStrings.h"
#include "startup/StartupFakes.h"
#include "support/FakeExit.h"
#include "support/RecordingView.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "update/ComponentSteps.h"
#include "update/UpdateContext.h"
#include "update/frmMainCheck.h"
#include "update/frmMainLaunch.h"
#include "update/frmMainServer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin::test {

inline bool logged(const RecordingLog& log, const std::string& line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
}

class StoredSettings : public SettingsStore {
public:
    std::map<std::string, std::string> values; // "application|section|key" -> value
    bool saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override {
        values[application + "|" + section + "|" + key] = value;
        return true;
    }
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& defaultValue) const override {
        const auto found = values.find(application + "|" + section + "|" + key);
        return found == values.end() ? defaultValue : found->second;
    }
};

// Probes that answer from a set of current names and a patcher that only records; every call
// is recorded as "Probe(name)" or "PatchItem(name|target|compressed)".
class ScriptedSteps : public ComponentSteps {
public:
    std::vector<std::string> calls;
    std::set<std::string> current;

    LogSink* log = nullptr;

    bool IsSafeComponent(const std::string& name, const std::string&) override {
        if (!name.empty() && name.find('/') == std::string::npos && name != "..")
            return true;
        log->WriteLog("Refused unsafe manifest entry - " + name);
        return false;
    }
    bool LauncherIsCurrent(const std::string& name) override { return probe("Launcher", name); }
    bool ExecutableIsCurrent(const std::string& name, const std::string&) override {
        return probe("Executable", name);
    }
    bool ManualIsCurrent(const std::string& name) override { return probe("Manual", name); }
    bool ChatTextIsCurrent(const std::string& name) override { return probe("ChatText", name); }
    bool IniFileIsCurrent(const std::string& name) override { return probe("IniFile", name); }
    bool PackedDataIsCurrent(const std::string& name) override { return probe("PackedData", name); }
    bool MapIsCurrent(const std::string& name) override { return probe("Map", name); }
    void PatchItem(std::string& name, const std::string& target, bool compressed) override {
        calls.push_back("PatchItem(" + name + "|" + target + "|" + (compressed ? "1" : "0") + ")");
    }

private:
    bool probe(const std::string& kind, const std::string& name) {
        calls.push_back(kind + "(" + name + ")");
        return current.count(name) != 0;
    }
};

// The update engine over a recording window, a temporary install and data folder, the real
// file system and real transfers to a loopback server. The program's end is a thrown
// ProgramEnded.
struct EngineFixture : testing::Test {
    EngineFixture() {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        process.install = install.path();
        deployment.KillSwitchHost = server.url("/ks");
        deployment.WebHost = server.url("/web");
        deployment.MainServer = server.url("/main");
        deployment.StaffServer = server.url("/staff/client/beta");
        deployment.UpdateKey = "test update key";
        deployment.ChecksumSalt = "test checksum salt";
        deployment.StaffSalt = "test staff salt";
        state.ServerBaseUrl = deployment.MainServer;
        steps.log = &log;
        shell.answer = false; // a missing client: the launcher must end all the same
        state.UpdateFileName = "/Update.ini";
        std::filesystem::create_directories(install.path("Data"));
    }

    // The update file for a manifest text, as the release tool writes it.
    std::string updateFile(const std::string& manifest) const {
        clsRC4 cipher;
        return cipher.EncryptString(manifest, deployment.UpdateKey, true);
    }
    // Serves "Pass" as the main server's check and the manifest as its update file.
    void serveManifest(const std::string& manifest) {
        server.serve("/main/check.dat", {200, "Pass"});
        server.serve("/main/Update.ini", {200, updateFile(manifest)});
    }
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            paths.push_back(request.path);
        return paths;
    }
    // Runs something that must end the program; returns its exit status.
    template <class Action> int untilEnd(Action action) {
        try {
            action();
        } catch (const ProgramEnded& ended) {
            return ended.status;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }
    std::string installed(const std::string& name) const { return install.path(name); }

    TestHttpServer server;
    ScratchFolder install;
    ScratchFolder appData;
    RecordingView view;
    frmMainState state;
    ProcessTexts texts{install.path(), "Radirudu-VE", appData.path()};
    Deployment deployment;
    CurlTransfer inetKillSwitch{std::chrono::seconds(5)};
    CurlTransfer inetCheckPass{std::chrono::seconds(5)};
    PlentyOfDiskSpace disk;
    FileDownloader fdDownloadPatches{std::make_unique<CurlTransfer>(std::chrono::seconds(5)), disk};
    RecordingLog log;
    PosixFileSystem files;
    PosixProfileStrings profiles;
    StoredSettings settings;
    RecordingShell shell;
    RecordingPause pause;
    FakeExit exit;
    FakeProcessInfo process;
    ScriptedSteps steps;

    UpdateContext ctx{view,
                      state,
                      texts,
                      deployment,
                      inetKillSwitch,
                      inetCheckPass,
                      fdDownloadPatches,
                      log,
                      files,
                      profiles,
                      settings,
                      shell,
                      pause,
                      exit,
                      process,
                      [] {},
                      [](int) {
                          return 0;
                      }};
    frmMainCheck check{ctx, steps};
    frmMainServer serverChoice{ctx, check};
    frmMainLaunch launch{ctx, serverChoice, check};
};

} // namespace velmarin::test
