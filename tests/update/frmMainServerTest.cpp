/*
 * Covers the choice between the main and staff servers on frmMain and the staff password that
 * guards a launch on the staff server. Tests click the server labels, load the startup window,
 * press the launch button, type passwords and close the password frame. They then compare the
 * window calls, boxes, log, stored password, attempt counter, settings file and the requests made
 * to the loopback server. The fixture serves a manifest of one section, so any check that gets
 * past the password ends at once with exit_status::ManifestRefused.
 */
#include "EngineFixture.h"
#include "codec/clsMD5.h"
#include "startup/frmMainStartup.h"
#include "support/ParamName.h"

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsSupersetOf;
using testing::Not;

class frmMainServerTest : public EngineFixture {
protected:
    frmMainServerTest() {
        serveManifest("[Header]\r\n"); // a check that reaches the server ends at once
    }
    std::string settingsFile() const { return installed("Data/GlobalSettings.ini"); }
    // The staff server's auth.vmd is expected to hold this digest: the MD5 text of the password
    // followed by the deployment's StaffSalt.
    std::string staffDigest(const std::string& password) const {
        return TextMD5(password + deployment.StaffSalt);
    }
    void storePassword(const std::string& password) {
        settings.saveSetting("Velmarin", "Settings", "Vm", password);
    }
    std::string storedPassword() const {
        return settings.getSetting("Velmarin", "Settings", "Vm", "<none>");
    }
    // Types a password and presses OK; true when that ran the update check.
    bool typeAndConfirm(const std::string& password) {
        view.txtPassword().setText(password);
        // A check ends the program by throwing ProgramEnded, which tells a confirmed password that
        // started the check apart from one that did not.
        try {
            serverChoice.cmdPasswordOK_Click();
        } catch (const ProgramEnded&) {
            return true;
        }
        return false;
    }
    std::size_t requestsFor(const std::string& path) const {
        const auto paths = requestedPaths();
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }
    // A check counts as run only when it logged "Connecting" and launched the toolkit.
    bool checkRan() const { return logged(log, "Connecting") && !shell.opened.empty(); }
};

struct SelectCase {
    std::string name;
    int index;
    int left;
    std::string host;
};

class SelectServerTest : public frmMainServerTest,
                         public testing::WithParamInterface<SelectCase> {};

// Selecting a label makes it bold, size 10, top 2080 and colour 0x80FF80, and makes the other one
// (1 - selected) plain, size 8, top 2115 and 0xF7F7F7. It also moves label 2 to 6240 or 6140. Two
// clicks, each over a settings file reset to Host=before, must give the same calls, server URL and
// saved Host.
TEST_P(SelectServerTest, StylesTheLabelsAndRemembersTheChoiceEveryTime) {
    const int selected = GetParam().index;
    const auto label = [](int index) {
        return "lblServerSelect(" + std::to_string(index) + ").";
    };
    const std::vector<std::string> expected{
        label(selected) + "FontBold=True",
        label(selected) + "FontSize=10",
        label(selected) + "Top=2080",
        label(selected) + "ForeColor=" + std::to_string(0x80FF80),
        label(1 - selected) + "FontBold=False",
        label(1 - selected) + "FontSize=8",
        label(1 - selected) + "Top=2115",
        label(1 - selected) + "ForeColor=" + std::to_string(0xF7F7F7),
        label(2) + "Left=" + std::to_string(GetParam().left)};
    for (int click = 0; click < 2; ++click) {
        view.calls.clear();
        install.write("Data/GlobalSettings.ini", "[Startup Options]\r\nHost=before\r\n");
        serverChoice.lblServerSelect_Click(selected);
        EXPECT_EQ(view.calls, expected);
        EXPECT_EQ(state.ServerBaseUrl,
                  selected == 1 ? deployment.StaffServer : deployment.MainServer);
        EXPECT_EQ(ReadIniValue(profiles, "Startup Options", "Host", settingsFile()),
                  GetParam().host);
    }
}

INSTANTIATE_TEST_SUITE_P(Labels, SelectServerTest,
                         testing::Values(SelectCase{"Main", 0, 6240, "Main Server"},
                                         SelectCase{"Staff", 1, 6140, "Staff Server"}),
                         ParamName());

// Index 2 is the separator label: clicking it styles no label, keeps the main server and creates
// no settings file.
TEST_F(frmMainServerTest, TheSeparatorChangesAndWritesNothing) {
    serverChoice.lblServerSelect_Click(2);
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(state.ServerBaseUrl, deployment.MainServer);
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

struct HostCase {
    std::string name;
    std::string settings; // "" for no file
    bool staff;
};

class StartupHostTest : public frmMainServerTest, public testing::WithParamInterface<HostCase> {};

// The startup window reads Host from GlobalSettings.ini and passes its choice to serverChoice
// through the hook. ServerBaseUrl is cleared first, so the main server must be chosen and cannot
// just be left over. Only the exact "Staff Server" selects the staff server; a missing file or
// key, another value or another letter case all give the main server.
TEST_P(StartupHostTest, OnlyStaffServerSelectsTheStaffServer) {
    if (!GetParam().settings.empty())
        install.write("Data/GlobalSettings.ini", GetParam().settings);
    state.ServerBaseUrl.clear();
    FakeFolders folders;
    frmMainHooks hooks;
    hooks.lblServerSelect_Click = [this](int index) {
        serverChoice.lblServerSelect_Click(index);
    };
    frmMainStartup window(view, state, texts, {log, profiles, folders, process, exit}, hooks);
    window.Form_Load();
    EXPECT_EQ(state.ServerBaseUrl,
              GetParam().staff ? deployment.StaffServer : deployment.MainServer);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, StartupHostTest,
    testing::Values(HostCase{"NoFile", "", false},
                    HostCase{"NoKey", "[Startup Options]\r\nRS_Exe_Name=x\r\n", false},
                    HostCase{"Staff", "[Startup Options]\r\nHost=Staff Server\r\n", true},
                    HostCase{"OtherCase", "[Startup Options]\r\nHost=staff server\r\n", false},
                    HostCase{"Other", "[Startup Options]\r\nHost=Beta\r\n", false}),
    ParamName());

// The button hides itself first, logs its steps and sets the update file to "/Update.ini". It asks
// the main server's check.dat once before the one-section manifest ends the check.
TEST_F(frmMainServerTest, TheLaunchButtonRunsTheCheckOnTheMainServer) {
    EXPECT_EQ(untilEnd([this] { launch.cmdLaunchVm_Click(); }), exit_status::ManifestRefused);
    EXPECT_THAT(log.lines, IsSupersetOf({"Launch button was pressed",
                                         "Get a setting from somewhere", "Connecting"}));
    EXPECT_EQ(view.calls.front(), "cmdLaunchVm.Visible=False");
    EXPECT_EQ(state.UpdateFileName, "/Update.ini");
    EXPECT_EQ(requestsFor("/main/check.dat"), 1u);
}

TEST_F(frmMainServerTest, AStoredPasswordSignsInWithoutTheFrame) {
    // Any base URL that merely contains the staff path counts as the staff server.
    state.ServerBaseUrl = server.url("/main/client/beta/channel");
    // The leading space and trailing CRLF around the served digest do not stop it from matching.
    server.serve("/main/client/beta/channel/auth.vmd", {200, " " + staffDigest("secret") + "\r\n"});
    server.serve("/main/client/beta/channel/check.dat", {200, "Pass"});
    storePassword("secret");
    EXPECT_EQ(untilEnd([this] { launch.cmdLaunchVm_Click(); }), exit_status::ManifestRefused);
    EXPECT_THAT(view.calls, Not(Contains("fmePassword.Visible=True")));
    EXPECT_THAT(log.lines,
                IsSupersetOf({"Checking staff password", "Staff password accepted", "Connecting"}));
    EXPECT_EQ(requestsFor("/main/client/beta/channel/check.dat"), 1u);
    EXPECT_EQ(storedPassword(), "secret");
}

// With no stored password the launch only opens the frame and focuses the text box, and it asks
// nothing of the server.
TEST_F(frmMainServerTest, WithoutAStoredPasswordTheFrameAsksForOne) {
    serverChoice.lblServerSelect_Click(1);
    view.calls.clear();
    launch.cmdLaunchVm_Click();
    EXPECT_THAT(view.calls, ElementsAre("cmdLaunchVm.Visible=False", "fmePassword.Visible=True",
                                        "txtPassword.SetFocus="));
    EXPECT_TRUE(server.requests().empty());

    // A typed password that the digest accepts (in capitals) is stored and runs the check.
    std::string digest = staffDigest("typed");
    // The digest is served in capitals to show that the comparison ignores letter case. An
    // accepted password is stored and still uses one attempt.
    std::transform(digest.begin(), digest.end(), digest.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    server.serve("/staff/client/beta/auth.vmd", {200, digest});
    server.serve("/staff/client/beta/check.dat", {200, "Pass"});
    EXPECT_TRUE(typeAndConfirm("typed"));
    EXPECT_EQ(storedPassword(), "typed");
    EXPECT_EQ(state.LoginAttempts, 1);
    EXPECT_TRUE(checkRan());
}

// An empty password only sets the text box: no request is made and no attempt is counted.
TEST_F(frmMainServerTest, AnEmptyPasswordDoesNothingAndDoesNotCount) {
    serverChoice.lblServerSelect_Click(1);
    view.calls.clear();
    EXPECT_FALSE(typeAndConfirm(""));
    EXPECT_THAT(view.calls, ElementsAre("txtPassword.Text="));
    EXPECT_EQ(state.LoginAttempts, 0);
    EXPECT_TRUE(server.requests().empty());
}

// Key 13, Enter, is cleared to 0 and acts as OK, while any other key passes through unchanged. The
// served "no" rejects the guess and uses one attempt.
TEST_F(frmMainServerTest, EnterInThePasswordBoxActsAsOk) {
    serverChoice.lblServerSelect_Click(1);
    server.serve("/staff/client/beta/auth.vmd", {200, "no"});
    view.txtPassword().setText("guess");
    int key = 'a';
    serverChoice.txtPassword_KeyPress(key);
    EXPECT_EQ(key, 'a');
    EXPECT_EQ(state.LoginAttempts, 0);
    key = 13;
    serverChoice.txtPassword_KeyPress(key);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(state.LoginAttempts, 1);
    EXPECT_TRUE(logged(log, "Staff password rejected"));
}

// Each of three wrong passwords is judged by a request, shows the incorrect-password box, clears
// the text, reopens the frame and clears the stored password. After that even the right password
// is refused without a request. This holds until the frame is closed and the main server is
// chosen, after which the launch runs the check.
TEST_F(frmMainServerTest, AfterThreeRejectionsTheLimitHoldsUntilTheMainServerIsChosen) {
    serverChoice.lblServerSelect_Click(1);
    server.serve("/staff/client/beta/auth.vmd", {200, staffDigest("right")});
    storePassword("old");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        view.calls.clear();
        EXPECT_FALSE(typeAndConfirm("wrong"));
        EXPECT_THAT(view.calls,
                    ElementsAre("txtPassword.Text=wrong", "fmePassword.Visible=False",
                                "MsgBox[Staff Server] Incorrect password, please try again.",
                                "txtPassword.Text=", "fmePassword.Visible=True",
                                "txtPassword.SetFocus="));
        EXPECT_EQ(storedPassword(), "");
    }
    EXPECT_EQ(requestsFor("/staff/client/beta/auth.vmd"), 3u);
    EXPECT_EQ(view.boxes.back().style, mb::Exclamation);

    view.calls.clear();
    EXPECT_FALSE(typeAndConfirm("right"));
    // The frame stays as it is: only its "X" or the start of a check hides it.
    EXPECT_THAT(view.calls, ElementsAre("txtPassword.Text=right",
                                        "MsgBox[Staff Server] Max login attempts exceeded"));
    EXPECT_EQ(requestsFor("/staff/client/beta/auth.vmd"), 3u);
    EXPECT_FALSE(logged(log, "Staff password accepted"));

    view.calls.clear();
    serverChoice.lblClosePassword_Click();
    EXPECT_THAT(view.calls, ElementsAre("fmePassword.Visible=False",
                                        "txtPassword.Text=", "cmdLaunchVm.Visible=True"));
    serverChoice.lblServerSelect_Click(0);
    EXPECT_EQ(untilEnd([this] { launch.cmdLaunchVm_Click(); }), exit_status::ManifestRefused);
    EXPECT_TRUE(checkRan());
    EXPECT_EQ(requestsFor("/main/check.dat"), 1u);
}

// The counter stops at 255: from 254 two more attempts leave it at 255, and the limit message is
// shown.
TEST_F(frmMainServerTest, TheAttemptCounterStopsAtItsLargestValue) {
    serverChoice.lblServerSelect_Click(1);
    state.LoginAttempts = 254;
    typeAndConfirm("a");
    typeAndConfirm("a");
    EXPECT_EQ(state.LoginAttempts, 255);
    EXPECT_EQ(view.boxes.back().prompt, "Max login attempts exceeded");
}

struct UnreachableCase {
    std::string name;
    bool typed;
    std::string shownAgain;
    int status; // of "/auth.vmd"; 0: the connection is refused
};

class UnreachableStaffTest : public frmMainServerTest,
                             public testing::WithParamInterface<UnreachableCase> {};

// Whether the connection is refused or auth.vmd answers with an error status, the password is
// never judged. A critical staff server box is shown, the stored password is kept, no attempt is
// counted and no check runs. A typed password reopens the frame and a stored one brings back the
// launch button. A refusal logs its error number, and an error status shows up in the box.
TEST_P(UnreachableStaffTest, SaysSoKeepsThePasswordAndLeavesAWayBack) {
    if (GetParam().status == 0) {
        state.ServerBaseUrl = TestHttpServer::refusedUrl("/client/beta");
    } else {
        state.ServerBaseUrl = deployment.StaffServer;
        // The page's text would even match the password's digest.
        server.serve("/staff/client/beta/auth.vmd", {GetParam().status, staffDigest("typed")});
    }
    storePassword("kept");
    if (GetParam().typed)
        EXPECT_FALSE(typeAndConfirm("typed"));
    else
        launch.cmdLaunchVm_Click();
    ASSERT_FALSE(view.boxes.empty());
    EXPECT_EQ(view.boxes.back().title, "Staff Server");
    EXPECT_EQ(view.boxes.back().style, mb::Critical);
    EXPECT_THAT(view.boxes.back().prompt,
                testing::StartsWith("Could not contact the staff server. Please try again "
                                    "later.\r\n\r\nError: "));
    EXPECT_EQ(view.calls.back(), GetParam().shownAgain);
    EXPECT_EQ(storedPassword(), "kept");
    EXPECT_EQ(state.LoginAttempts, 0) << "a password that was never judged uses no attempt";
    EXPECT_FALSE(checkRan());
    if (GetParam().status == 0)
        EXPECT_THAT(log.lines.back(), testing::StartsWith("-2147221403 - "));
    else
        EXPECT_THAT(view.boxes.back().prompt,
                    testing::HasSubstr(std::to_string(GetParam().status)));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, UnreachableStaffTest,
    testing::Values(UnreachableCase{"Typed", true, "fmePassword.Visible=True", 0},
                    UnreachableCase{"Stored", false, "cmdLaunchVm.Visible=True", 0},
                    UnreachableCase{"TypedNotFound", true, "fmePassword.Visible=True", 404},
                    UnreachableCase{"StoredServerError", false, "cmdLaunchVm.Visible=True", 500}),
    ParamName());

} // namespace
} // namespace velmarin::test
