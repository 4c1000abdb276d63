/*
 * Drives the update check of frmMain through EngineFixture against a loopback server:
 * startupConnect with its kill switch and patch notes, then CheckForUpdates with its server check,
 * manifest decoding, version loop, assets pass, progress bar and launch. Each test serves bodies
 * and statuses on server paths and runs the code until it ends the program. It then compares the
 * recorded window calls, message boxes, log lines, requested paths, update steps and shell
 * launches. Boxes and shell launches pile up across runs in one test unless a test clears them.
 */
#include "EngineFixture.h"
#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "support/ParamName.h"

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;

// Sections that no rule selects, to reach a plausible size.
std::string filler(int count) {
    // Every section has a Destination and a Compressed value, so it passes the manifest checks;
    // filler(2), for example, yields "[Filler0]" and "[Filler1]" with CRLF line ends.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "[Filler" + std::to_string(i) +
                "]\r\nDestination=%INSTALLPATH%\r\n"
                "Compressed=False\r\n";
    return text;
}

class frmMainCheckTest : public EngineFixture {
protected:
    int runCheck() {
        return untilEnd([this] { check.CheckForUpdates(); });
    }
    // The RecordingShell entry of a toolkit launch: the client executable in the install folder,
    // the data folder as parameters and the install folder as working folder.
    std::string launched() const {
        return installed("Radirudu-VE.exe") + "|" + appData.path() + "|" + install.path();
    }
};

// A kill switch of "Pass" and patch notes without the maintenance notice let the toolkit run, so
// the window navigates to the notes after both requests. Only a finished navigation to the notes
// URL itself ends the loading: another URL leaves the single recorded call alone.
TEST_F(frmMainCheckTest, StartupConnectShowsThePatchNotesWhenTheToolkitMayRun) {
    server.serve("/ks/check.dat", {200, "Pass"});
    server.serve("/web/client/patchnotes/patchnotes.xml", {200, "<p>Down for maint</p>"});
    check.startupConnect();
    EXPECT_THAT(view.calls, ElementsAre("webPatchNotes.Navigate=" + check.patchNotesUrl()));
    EXPECT_THAT(requestedPaths(),
                ElementsAre("/ks/check.dat", "/web/client/patchnotes/patchnotes.xml"));

    check.webPatchNotes_NavigateComplete("http:///");
    EXPECT_EQ(view.calls.size(), 1u);
    check.webPatchNotes_NavigateComplete(check.patchNotesUrl());
    EXPECT_THAT(view.calls, ElementsAre(testing::_, "fmePatchNotesLoading.Visible=False",
                                        "cmdLaunchVm.Visible=True"));
}

// reason is the number that ends both the box title and the log line: "1" in the failing kill
// switch case, "2" in the maintenance case.
struct OfflineCase {
    std::string name;
    std::string killSwitch;
    std::string patchNotes;
    std::string reason;
};

class OfflineNoticeTest : public frmMainCheckTest,
                          public testing::WithParamInterface<OfflineCase> {};

// Either a kill switch answer other than "Pass" or maintenance notes behind a passing one end the
// program with exit_status::Offline after one exclamation box and one log line, and the launch
// button is never shown.
TEST_P(OfflineNoticeTest, EndsTheProgramWithTheNotice) {
    server.serve("/ks/check.dat", {200, GetParam().killSwitch});
    server.serve("/web/client/patchnotes/patchnotes.xml", {200, GetParam().patchNotes});
    EXPECT_EQ(untilEnd([this] { check.startupConnect(); }), exit_status::Offline);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, "Velmarin Offline - " + GetParam().reason);
    EXPECT_EQ(view.boxes[0].style, mb::Exclamation);
    EXPECT_EQ(view.boxes[0].prompt,
              "Velmarin is currently offline for critical maintenance; it should be back up "
              "shortly. In the meantime if you wish to play the game we suggest using your "
              "standard browser.");
    EXPECT_THAT(log.lines,
                ElementsAre("Velmarin server down for maintenance - " + GetParam().reason));
    EXPECT_THAT(view.calls, Not(Contains("cmdLaunchVm.Visible=True")));
}

INSTANTIATE_TEST_SUITE_P(Reasons, OfflineNoticeTest,
                         testing::Values(OfflineCase{"KillSwitchFail", "Fail", "notes", "1"},
                                         OfflineCase{"Maintenance", "Pass",
                                                     "<b>Down for maint.</b>", "2"}),
                         ParamName());

// A refused kill switch host makes startupConnect fail with error -2147221403. Its trap wraps the
// description as "Error number (...) in procedure startupConnect of Form frmMain", shows it in an
// OKOnly box, logs the same text and still ends by showing the launch button.
TEST_F(frmMainCheckTest, AFailedStartupConnectShowsItsErrorAndTheLaunchButton) {
    deployment.KillSwitchHost = TestHttpServer::refusedUrl("");
    check.startupConnect();
    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string text = view.boxes[0].prompt;
    EXPECT_THAT(text, testing::StartsWith("Error -2147221403 ("));
    EXPECT_THAT(text, testing::EndsWith(") in procedure startupConnect of Form frmMain"));
    EXPECT_EQ(view.boxes[0].style, mb::OKOnly);
    EXPECT_EQ(view.boxes[0].title, "Velmarin");
    EXPECT_THAT(log.lines, ElementsAre(text));
    EXPECT_EQ(view.calls.back(), "cmdLaunchVm.Visible=True");
}

// serverCheck and serverStatus make the answer of the main server's check.dat, and killSwitch that
// of the kill switch. title and logLine are what the skipped check shows and logs.
struct ConnectionCase {
    std::string name;
    std::string serverCheck;
    std::string killSwitch;
    std::string title;
    std::string logLine;
    int serverStatus = 200;
};

class ConnectionTest : public frmMainCheckTest,
                       public testing::WithParamInterface<ConnectionCase> {};

// The main server's check.dat is asked first and the kill switch only after it fails. A passing
// kill switch means "Update Server Offline", a failing one a lost connection. In both cases the
// update is skipped with exit_status::CheckSkipped, yet the toolkit is launched once.
TEST_P(ConnectionTest, AServerThatDoesNotPassSkipsTheUpdate) {
    server.serve("/main/check.dat", {GetParam().serverStatus, GetParam().serverCheck});
    server.serve("/ks/check.dat", {200, GetParam().killSwitch});
    EXPECT_EQ(runCheck(), exit_status::CheckSkipped);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, GetParam().title);
    EXPECT_THAT(log.lines, ElementsAre("Connecting", GetParam().logLine));
    EXPECT_THAT(requestedPaths(), ElementsAre("/main/check.dat", "/ks/check.dat"));
    EXPECT_THAT(view.calls, IsSupersetOf({"cmdLaunchVm.Visible=True",
                                          "lblCheckProgress.Caption=Finished...Now Launching"}));
    EXPECT_THAT(shell.opened, ElementsAre(launched()));
}

// Only an exact "Pass" on a successful status passes, as the cases show: "Pass\r\n" with its line
// end, lower-case "pass", "Pass\n" from the kill switch and "Pass" on a 500 page all fail.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectionTest,
    testing::Values(
        ConnectionCase{"PassWithLineEnd", "Pass\r\n", "Pass", "Update Server Offline",
                       "FAILED to connect to the update server but passed connectivity check. "
                       "Update server down?"},
        ConnectionCase{"NoInternet", "pass", "Pass\n",
                       "Could not connect, skipping update check...",
                       "FAILED internet check. Firewall?"},
        ConnectionCase{"PassOnAnErrorPage", "Pass", "Pass", "Update Server Offline",
                       "FAILED to connect to the update server but passed connectivity check. "
                       "Update server down?",
                       500}),
    ParamName());

// Two runs in one test: both checks failing gives the critical box, then a passing kill switch
// gives the exclamation box. Both boxes are kept in order because view is not cleared between the
// runs.
TEST_F(frmMainCheckTest, TheConnectionMessagesReadExactly) {
    server.serve("/main/check.dat", {404, "Not Found"});
    server.serve("/ks/check.dat", {404, "Not Found"});
    runCheck();
    server.serve("/ks/check.dat", {200, "Pass"});
    runCheck();
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[0].style, mb::Critical);
    EXPECT_EQ(view.boxes[0].prompt,
              "There was an error trying to establish a connection to the update server. Please "
              "make sure you are connected to the internet or a firewall is not blocking "
              "Velmarin's access to the internet.\r\n\r\nTo check if it's a firewall...in "
              "Velmarin go to Help > Diagnostics and do a test");
    EXPECT_EQ(view.boxes[1].style, mb::Exclamation);
    EXPECT_EQ(view.boxes[1].prompt,
              "Velmarin Update Server is currently offline...it should be back up shortly. In "
              "the meantime you can continue to use Velmarin as you normally would. Update "
              "check process will be skipped.");
}

// A refused main server is an error rather than a failed check. The trap shows no box, logs
// "CRITICAL ERROR YO" and then the error number with its description, and ends with
// exit_status::CheckError. It still launches the toolkit without showing the launch button.
TEST_F(frmMainCheckTest, AServerThatCannotBeReachedEndsInTheErrorExitAndStillLaunches) {
    state.ServerBaseUrl = TestHttpServer::refusedUrl("");
    EXPECT_EQ(runCheck(), exit_status::CheckError);
    EXPECT_TRUE(view.boxes.empty());
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_EQ(log.lines[1], "CRITICAL ERROR YO");
    EXPECT_THAT(log.lines[2], testing::StartsWith("-2147221403 - "));
    EXPECT_THAT(shell.opened, ElementsAre(launched()));
    EXPECT_THAT(view.calls, Not(Contains("cmdLaunchVm.Visible=True")));
}

// With log.full set the debug log cannot be written. The startupConnect trap must still show its
// box and the launch button, and the check's trap must still end in CheckError and launch.
TEST_F(frmMainCheckTest, ADebugLogThatCannotBeWrittenKeepsNeitherTrapFromItsWork) {
    log.full = true;
    deployment.KillSwitchHost = TestHttpServer::refusedUrl("");
    check.startupConnect();
    EXPECT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.calls.back(), "cmdLaunchVm.Visible=True");
    EXPECT_EQ(runCheck(), exit_status::CheckError);
    EXPECT_THAT(shell.opened, ElementsAre(launched()));
}

// The size rule counts sections: ten filler sections are refused with
// exit_status::ManifestRefused, and eleven are accepted with 0. The log and boxes are cleared
// between the runs but shell.opened is not, so two launches are expected, the refused run having
// launched too.
TEST_F(frmMainCheckTest, TenSectionsAreRejectedElevenAccepted) {
    serveManifest(filler(10));
    EXPECT_EQ(runCheck(), exit_status::ManifestRefused);
    EXPECT_THAT(log.lines,
                ElementsAre("Connecting", "Update server responded, download update file",
                            "Got our update file, now decode it",
                            "Update file decoded, now read it...",
                            "Error decoding update file, bailing out..."));
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, "Error");
    EXPECT_EQ(view.boxes[0].style, mb::Critical);
    EXPECT_EQ(view.boxes[0].prompt, "There was an error trying to decode the update file. Please "
                                    "goto the Velmarin forums and let us know.");

    log.lines.clear();
    view.boxes.clear();
    serveManifest(filler(11));
    EXPECT_EQ(runCheck(), 0);
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(logged(log, "Version check done"));
    EXPECT_THAT(shell.opened, ElementsAre(launched(), launched()));
}

// Twelve sections, enough to pass the size rule, are still refused with the undecodable-file line
// when encrypted with another key.
TEST_F(frmMainCheckTest, AWrongKeyReadsAsAnUndecodableFile) {
    server.serve("/main/check.dat", {200, "Pass"});
    clsRC4 cipher;
    server.serve("/main/Update.ini", {200, cipher.EncryptString(filler(12), "another key", true)});
    EXPECT_EQ(runCheck(), exit_status::ManifestRefused);
    EXPECT_TRUE(logged(log, "Error decoding update file, bailing out..."));
}

TEST_F(frmMainCheckTest, AnUpdateFileOnAnErrorPageReadsAsUndecodable) {
    server.serve("/main/check.dat", {200, "Pass"});
    // Even when the error page happens to hold a good manifest.
    server.serve("/main/Update.ini", {404, updateFile(filler(12))});
    EXPECT_EQ(runCheck(), exit_status::ManifestRefused);
    EXPECT_TRUE(logged(log, "Error decoding update file, bailing out..."));
    // The missing "Check versions" line shows that the check stops before the version loop.
    EXPECT_FALSE(logged(log, "Check versions"));
}

// The loop passes over the first section, so Velmarin.exe is never checked. Every other section
// picks a rule by its name and adds a PatchItem unless the file is both in steps.current and
// present. The PatchItem's last field is 1 for Compressed=1, true or TRUE, and 0 for 0, false or
// False. So velmirc.ocx, present but not current, and Game.ini, current but missing, are patched,
// while Help.chm gets only its rule.
TEST_F(frmMainCheckTest, TheVersionLoopAppliesEachRuleAsWritten) {
    for (const char* present : {"Velmarin.exe", "velmirc.ocx", "Help.chm"})
        install.write(present, "x");
    steps.current = {"Velmarin.exe", "Help.chm", "Game.ini", "VoduzuzeZaru001.vmd"};
    serveManifest("# the manifest\r\n"
                  "[Velmarin.exe]\r\nDestination=%INSTALLPATH%\r\nCompressed=False\r\n" // first
                  "[Velmarin(Install).exe]\r\nDestination=%INSTALLPATH%\r\nCompressed=0\r\n"
                  "[velmirc.ocx]\r\nDestination=%INSTALLPATH%\r\nCompressed=1\r\n"
                  "[Radirudu-VE.exe]\r\nDestination=%INSTALLPATH%\r\nCompressed=true\r\n"
                  "[Help.chm]\r\nDestination=%INSTALLPATH%\r\nCompressed=TRUE\r\n"
                  "[velmirc_text.xml]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=false\r\n"
                  "[Game.ini]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
                  "[Other.INI]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
                  "[VoduzuzeZaru001.vmd]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
                  "[rsmap]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=True\r\n"
                  "Version=rsmap-2.dat\r\n"
                  "[rsmap.ini]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
                  "Version=rsmap-3.dat\r\n"
                  "[Unknown.txt]\r\nDestination=%INSTALLPATH%\r\nCompressed=False\r\n"
                  "[../escape.ini]\r\nDestination=%INSTALLPATH%\r\nCompressed=False\r\n");
    EXPECT_EQ(runCheck(), 0);
    const std::string data = install.path("Data") + kPathSeparator;
    EXPECT_THAT(
        steps.calls,
        ElementsAre("Launcher(Velmarin(Install).exe)",
                    "PatchItem(Velmarin(Install).exe|" + installed("Velmarin(Install).exe") + "|0)",
                    "Executable(velmirc.ocx)", // not current, although present
                    "PatchItem(velmirc.ocx|" + installed("velmirc.ocx") + "|1)",
                    "Executable(Radirudu-VE.exe)",
                    "PatchItem(Radirudu-VE.exe|" + installed("Radirudu-VE.exe") + "|1)",
                    "Manual(Help.chm)", // current and present
                    "ChatText(velmirc_text.xml)",
                    "PatchItem(velmirc_text.xml|" + data + "velmirc_text.xml|0)",
                    "IniFile(Game.ini)", // current, but missing
                    "PatchItem(Game.ini|" + data + "Game.ini|0)", "PackedData(VoduzuzeZaru001.vmd)",
                    "PatchItem(VoduzuzeZaru001.vmd|" + data + "VoduzuzeZaru001.vmd|0)",
                    "Map(rsmap)", "PatchItem(rsmap-2.dat|" + data + "rsmap-2.dat|1)",
                    "IniFile(rsmap.ini)", "PatchItem(rsmap.ini|" + data + "rsmap.ini|0)",
                    "Map(rsmap.ini)", "PatchItem(rsmap-3.dat|" + data + ".inirsmap-3.dat|0)"));
    // Unknown.txt is checked but matches no rule, so it adds no step; ../escape.ini is refused and
    // adds none either.
    EXPECT_TRUE(logged(log, "Checking file - Unknown.txt"));
    EXPECT_TRUE(logged(log, "Refused unsafe manifest entry - ../escape.ini"));
    EXPECT_FALSE(logged(log, "Checking file - Velmarin.exe"));
}

#ifndef _WIN32
// On POSIX the backslash in the install path stays part of the folder name, while the backslashes
// in the manifest's Destination and asset values become separators. Extra.dat has no Destination
// of its own and takes its folder from the Assets entry.
TEST_F(frmMainCheckTest, OnlyTheManifestsBackslashesBecomeSeparators) {
    // A backslash is an ordinary character of a POSIX file name.
    texts.InstallPath = "/opt/odd\\toolkit";
    serveManifest("[Assets]\r\nExtra.dat=%INSTALLPATH%\\Data\r\n" + filler(10) +
                  "[Game.ini]\r\nDestination=%INSTALLPATH%\\Data\\Sub\r\nCompressed=0\r\n"
                  "[Extra.dat]\r\nCompressed=0\r\n");
    EXPECT_EQ(runCheck(), 0);
    EXPECT_THAT(steps.calls,
                IsSupersetOf({"PatchItem(Game.ini|/opt/odd\\toolkit/Data/Sub/Game.ini|0)",
                              "PatchItem(Extra.dat|/opt/odd\\toolkit/Data/Extra.dat|0)"}));
}
#endif

// The expected target joins the install path, Data and the Version name rsmap-4.dat, so the
// "rsmap" inside "/opt/rsmap-toolkit" must come through unchanged.
TEST_F(frmMainCheckTest, TheMapTargetKeepsAnInstallPathThatContainsRsmap) {
    texts.InstallPath = "/opt/rsmap-toolkit";
    serveManifest(filler(10) + "[rsmap]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=0\r\n"
                               "Version=rsmap-4.dat\r\n");
    EXPECT_EQ(runCheck(), 0);
    EXPECT_THAT(steps.calls,
                ElementsAre("Map(rsmap)",
                            "PatchItem(rsmap-4.dat|" +
                                joinPath(joinPath("/opt/rsmap-toolkit", "Data"), "rsmap-4.dat") +
                                "|0)"));
}

// Present.dat exists, Undescribed.dat has no section and ".." is refused, so none of them adds a
// step. Missing.dat finds "[missing.DAT]" in spite of the letter case and goes to Sub compressed.
// Radirudu-VE.cfg is renamed after texts.ClientExeName to MyClient.cfg.
TEST_F(frmMainCheckTest, AssetsAreFetchedOnlyWhenMissingAndDescribed) {
    texts.ClientExeName = "MyClient";
    install.write("Present.dat", "old");
    // First, so that the version loop passes over it.
    serveManifest("[Assets]\r\nPresent.dat=%INSTALLPATH%\r\nMissing.dat=%INSTALLPATH%\\Sub\r\n"
                  "Radirudu-VE.cfg=%INSTALLPATH%\r\nUndescribed.dat=%INSTALLPATH%\r\n"
                  "..=%INSTALLPATH%\r\n" +
                  filler(10) +
                  "[Present.dat]\r\nCompressed=True\r\n[missing.DAT]\r\nCompressed=True\r\n"
                  "[Radirudu-VE.cfg]\r\nCompressed=0\r\n[..]\r\nCompressed=0\r\n");
    EXPECT_EQ(runCheck(), 0);
    EXPECT_THAT(
        steps.calls,
        ElementsAre("PatchItem(Missing.dat|" + joinPath(install.path("Sub"), "Missing.dat") + "|1)",
                    "PatchItem(Radirudu-VE.cfg|" + installed("MyClient.cfg") + "|0)"));
    // 14 sections after the first and 5 assets: 19 steps from -1.
    EXPECT_EQ(view.picCheckProgress().max(), 18);
    EXPECT_EQ(view.picCheckProgress().value(), view.picCheckProgress().max());
    EXPECT_THAT(log.lines, IsSupersetOf({"Version check done", "Now check assets...",
                                         "Refused unsafe manifest entry - .."}));
}

// Without assets, the twelve sections after the first give a maximum of 11, counted from -1 as in
// the assets test. The bar is set to 0 on the way and still ends at that maximum.
TEST_F(frmMainCheckTest, ProgressEndsAtMaxWithoutAssetsToo) {
    serveManifest(filler(13));
    runCheck();
    EXPECT_THAT(view.calls, Contains("picCheckProgress.Max=11"));
    EXPECT_THAT(view.calls, Contains("picCheckProgress.Value=0"));
    EXPECT_EQ(view.picCheckProgress().value(), 11);
    EXPECT_THAT(view.calls, IsSupersetOf({"lblCheckProgress.Caption=Checking versions...",
                                          "lblCheckProgress.Caption=Checking assets...",
                                          "lblDlPatchProgress.Visible=False"}));
}

// Help.chm has no Compressed value, so reading it raises error 13, Type mismatch, which the trap
// logs before ending in CheckError. The loop stops there: velmirc.ocx with its "no" is never
// checked and no step runs, yet the toolkit is launched.
TEST_F(frmMainCheckTest, AMissingCompressedFlagEndsTheCheckButNotTheLaunch) {
    serveManifest(filler(10) + "[Help.chm]\r\nDestination=%INSTALLPATH%\r\n" +
                  "[velmirc.ocx]\r\nDestination=%INSTALLPATH%\r\nCompressed=no\r\n");
    EXPECT_EQ(runCheck(), exit_status::CheckError);
    EXPECT_THAT(log.lines, IsSupersetOf({"Checking file - Help.chm", "CRITICAL ERROR YO",
                                         "13 - Type mismatch"}));
    EXPECT_FALSE(logged(log, "Checking file - velmirc.ocx"));
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_THAT(shell.opened, ElementsAre(launched()));
}

// The data folder path, spaces included, is handed to the shell as the parameters text without
// quotes. The launch hides the patch label, shows the launching caption and ends the program with
// 0.
TEST_F(frmMainCheckTest, TheLaunchHandsTheDataFolderAsOneTextAndEndsWhateverTheShellSays) {
    texts.AppDataFolder = appData.path("My Data Folder");
    EXPECT_EQ(untilEnd([this] { LaunchToolkit(ctx); }), 0);
    EXPECT_THAT(shell.opened, ElementsAre(installed("Radirudu-VE.exe") + "|" +
                                          appData.path("My Data Folder") + "|" + install.path()));
    EXPECT_THAT(view.calls, ElementsAre("lblDlPatchProgress.Visible=False",
                                        "lblCheckProgress.Caption=Finished...Now Launching"));
}

} // namespace
} // namespace velmarin::test
