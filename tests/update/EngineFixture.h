#pragma once

#include "UpdateTestContext.h"
#include "codec/clsRC4.h"
#include "support/TestHttpServer.h"
#include "update/ComponentSteps.h"
#include "update/frmMainCheck.h"
#include "update/frmMainLaunch.h"
#include "update/frmMainServer.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velmarin::test {

inline bool logged(const RecordingLog& log, const std::string& line) {
    return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
}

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

// The update engine over UpdateTestContext's recording window, temporary install and data
// folder, real file system and real transfers, with a loopback server that plays the kill
// switch, the patch notes, the main server and the staff server. The program's end is a
// thrown ProgramEnded.
// The server outlives the transfers, whose kept-alive connections would hold up its stop.
struct LoopbackServer {
    TestHttpServer server;
};

struct EngineFixture : testing::Test, LoopbackServer, UpdateTestContext {
    EngineFixture() {
        deployment.KillSwitchHost = server.url("/ks");
        deployment.WebHost = server.url("/web");
        deployment.MainServer = server.url("/main");
        deployment.StaffServer = server.url("/staff/client/beta");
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
    // Mirror i below "/m<i>/", each answering "Pass"; the download folder ready.
    void serveMirrors() {
        for (std::size_t i = 0; i < deployment.Mirrors.size(); ++i) {
            deployment.Mirrors[i] = server.url("/m" + std::to_string(i) + "/");
            // The mirror ends in "/", so its addresses hold "//".
            server.serve("/m" + std::to_string(i) + "//check.dat", {200, "Pass"});
        }
        std::filesystem::create_directories(appData.path("Temp Data"));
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

    ScriptedSteps steps;

    frmMainCheck check{ctx, steps};
    frmMainServer serverChoice{ctx, check};
    frmMainLaunch launch{ctx, serverChoice, check};
};

} // namespace velmarin::test
