/*
 * Tests frmMainStartup, the main window's startup logic. It runs against a RecordingView, which
 * logs each property set as "control.Property=value", and against hooks and a logger that both
 * write into one steps list, so log lines and hook calls can be checked in order. The fixture uses
 * a real scratch install folder and real INI reading, with faked folders, process info and exit.
 * Form_Load chooses the app data folder, picks the saved server from Data/GlobalSettings.ini and
 * starts the connect timer; later events are driven by calling handlers directly.
 */
#include "startup/frmMainStartup.h"

#include "StartupFakes.h"
#include "app/NativeAdapters.h"
#include "support/FakeExit.h"
#include "support/ParamName.h"
#include "support/RecordingView.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;

class frmMainStartupTest : public testing::Test {
protected:
    test::ScratchFolder install;
    test::RecordingView view;
    frmMainState state;
    // texts starts from the install path, and Form_Load writes AppDataFolder back into it.
    ProcessTexts texts{install.path(), "Radirudu-VE", ""};
    NativeProfileStrings profiles;
    test::FakeFolders folders;
    test::FakeProcessInfo process;
    test::FakeExit exit;
    std::vector<std::string> steps; // log lines and hook calls, in order
    // The hook reads killSwitchBusy on every call, so a test can change it after window() has
    // built the form.
    bool killSwitchBusy = false;

    frmMainStartupTest() { folders.common = "/home/user/.local/share"; }

    // Each call builds a new frmMainStartup over the same fixture state, so steps and view.calls
    // gather output from every form built.
    frmMainStartup window() {
        frmMainHooks hooks;
        hooks.CheckFolderStructure = [this] {
            steps.push_back("CheckFolderStructure");
        };
        hooks.lblServerSelect_Click = [this](int index) {
            steps.push_back("lblServerSelect_Click " + std::to_string(index));
        };
        hooks.startupConnect = [this] {
            steps.push_back("startupConnect");
        };
        hooks.inetKillSwitchStillExecuting = [this] {
            return killSwitchBusy;
        };
        return frmMainStartup(view, state, texts, {logger, profiles, folders, process, exit},
                              std::move(hooks));
    }

    // Puts log lines among the hook calls.
    struct StepLog : LogSink {
        std::vector<std::string>& steps;
        explicit StepLog(std::vector<std::string>& s) : steps(s) {}
        // The "log " prefix tells log lines apart from hook names in steps.
        void WriteLog(const std::string& message) override { steps.push_back("log " + message); }
    } logger{steps};
};

TEST_F(frmMainStartupTest, LoadRunsItsStepsInOrder) {
    // The version appears dotted, as "2.5.31", in the first log line.
    process.version = {2, 5, 31};
    window().Form_Load();
    EXPECT_EQ(texts.AppDataFolder, joinPath("/home/user/.local/share", "Velmarin"));
    EXPECT_THAT(steps, ElementsAre("log Starting up...launcher version is 2.5.31",
                                   "log App data folder path is " + texts.AppDataFolder,
                                   "CheckFolderStructure", "log Initialize finished",
                                   "lblServerSelect_Click 0"));
    // txtWtf and txtDebug both get the raw common folder, not the chosen app data folder; the
    // timer's interval is set before it is enabled.
    EXPECT_THAT(view.calls, ElementsAre("txtWtf.Text=/home/user/.local/share",
                                        "txtDebug.Text=/home/user/.local/share",
                                        "frmMain.Caption=Velmarin Launcher",
                                        "tmrConnect.Interval=250", "tmrConnect.Enabled=True"));
}

struct FolderCase {
    std::string name;
    std::string common;
    std::string expected; // "<install>" stands for the install path
};

class AppDataFolderRule : public testing::TestWithParam<FolderCase> {};

// Per the table, an empty folder or "WINDOWS" in capitals anywhere in it falls back to
// install/AppData, while "Windows" in any other case is kept.
TEST_P(AppDataFolderRule, FallsBackOnEmptyOrWindowsInCapitals) {
    std::string expected = GetParam().expected;
    // 9 is the length of "<install>".
    if (expected.starts_with("<install>"))
        expected.replace(0, 9, "/opt/velmarin");
    // The table joins with '/'; the launcher with the system's separator.
    expected[expected.rfind('/')] = kPathSeparator;
    EXPECT_EQ(chooseAppDataFolder(GetParam().common, "/opt/velmarin"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppDataFolderRule,
    testing::Values(
        FolderCase{"Empty", "", "<install>/AppData"},
        FolderCase{"WindowsInCapitals", "C:\\WINDOWS\\Application Data", "<install>/AppData"},
        FolderCase{"WindowsAnywhere", "/srv/OLDWINDOWSDATA", "<install>/AppData"},
        FolderCase{"WindowsOtherCase", "C:\\Windows\\Application Data",
                   "C:\\Windows\\Application Data/Velmarin"},
        FolderCase{"LowerCase", "/home/windows/.local/share",
                   "/home/windows/.local/share/Velmarin"},
        FolderCase{"Xdg", "/home/user/.local/share", "/home/user/.local/share/Velmarin"}),
    test::ParamName{});

TEST_F(frmMainStartupTest, AFailedFolderQuerySelectsTheFallback) {
    folders.common = "";
    window().Form_Load();
    // The empty folder query gives install/AppData, and txtWtf shows the empty query result.
    EXPECT_EQ(texts.AppDataFolder, install.path("AppData"));
    EXPECT_EQ(view.txtWtf().text(), "");
}

struct HostCase {
    std::string name;
    std::string settingsFile; // "" for none
    int index;
};

class SavedServer : public frmMainStartupTest, public testing::WithParamInterface<HostCase> {};

// Per the table, only the value "Staff Server", matched with its case, selects index 1. Section
// and key names match in any case, and spaces and surrounding quotes are stripped.
TEST_P(SavedServer, OnlyStaffServerExactlySelectsTheStaffServer) {
    if (!GetParam().settingsFile.empty())
        install.write("Data/GlobalSettings.ini", GetParam().settingsFile);
    window().Form_Load();
    // Server selection is the last step of Form_Load, so it is the final entry in steps.
    EXPECT_EQ(steps.back(), "lblServerSelect_Click " + std::to_string(GetParam().index));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedServer,
    testing::Values(HostCase{"NoFile", "", 0},
                    HostCase{"NoKey", "[Startup Options]\r\nRS_Exe_Name=X\r\n", 0},
                    HostCase{"Main", "[Startup Options]\r\nHost=Main Server\r\n", 0},
                    HostCase{"Staff", "[Startup Options]\r\nHost=Staff Server\r\n", 1},
                    HostCase{"StaffOtherCase", "[Startup Options]\r\nHost=staff server\r\n", 0},
                    HostCase{"StaffQuoted", "[startup options]\r\nhost = \"Staff Server\"\r\n", 1}),
    test::ParamName{});

TEST_F(frmMainStartupTest, TheTimerConnectsOnceAndSwitchesItselfOff) {
    frmMainStartup w = window();
    w.Form_Load();
    // Clearing after Form_Load leaves only what the ticks cause.
    steps.clear();
    view.calls.clear();
    w.tmrConnect_Timer();
    // The second tick makes no second connect, because the first one already switched the timer
    // off.
    w.tmrConnect_Timer(); // a tick that slipped in while the first one was busy
    EXPECT_THAT(steps, ElementsAre("startupConnect"));
    EXPECT_FALSE(view.tmrConnect().enabled());
}

TEST_F(frmMainStartupTest, UnloadEndsTheProgramOnlyWhileTheKillSwitchFetchRuns) {
    frmMainStartup w = window();
    // With no fetch running, Form_Unload returns; while it runs, the form ends the program, which
    // FakeExit turns into ProgramEnded.
    EXPECT_NO_THROW(w.Form_Unload());
    killSwitchBusy = true;
    EXPECT_THROW(w.Form_Unload(), test::ProgramEnded);
}

TEST_F(frmMainStartupTest, HoverSwapsTheLaunchButtonPicture) {
    frmMainStartup w = window();
    w.cmdLaunchVm_MouseMove();
    w.imgBG_MouseMove();
    // Moving over the button sets Picture 1, and moving over the background restores 0.
    EXPECT_THAT(view.calls, ElementsAre("cmdLaunchVm.Picture=1", "cmdLaunchVm.Picture=0"));
}

} // namespace
} // namespace velmarin
