/*
 * Drives the built launcher with --unattended, and also --rollback and --repair, against a whole
 * update service on a real nginx, then checks installed files, the client's argument, exit status
 * and Debug.txt messages. SetUp serves the kill-switch check and patch notes, writes a deployment
 * naming the main server, the staff server and four mirrors along with the test's key and salts,
 * and installs a script client that records its first argument. publish() serves one component and
 * returns its manifest section with a salted checksum. publishManifest() pads the manifest,
 * RC4-encrypts it and serves it from the server and every mirror. Each test is skipped when nginx
 * is not installed.
 */
#include "LauncherRun.h"
#include "codec/CodecTestFiles.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "codec/clsRC4.h"
#include "support/ParamName.h"
#include "support/TestNginx.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;

// The deployment hands these three values to the launcher, and publish(), publishManifest() and
// the staff test use the same ones, so the launcher's decoding and checks agree with what the test
// served.
constexpr const char* kUpdateKey = "end to end update key";
constexpr const char* kChecksumSalt = "end to end checksum salt";
constexpr const char* kStaffSalt = "end to end staff salt";

// A compressed download: 4-byte little-endian expanded length, then a zlib stream.
std::string packed(const std::string& data) {
    // The shifts 0, 8, 16 and 24 take the low byte first; for example, size 300 (0x12C) gives the
    // bytes 2C 01 00 00.
    std::string field;
    for (int shift = 0; shift < 32; shift += 8)
        field += static_cast<char>(static_cast<std::uint32_t>(data.size()) >> shift);
    return field + zlibCompress(data);
}

// A whole update service on a real nginx (kill switch, patch notes, the main server below
// "/main", the staff server below "/staff/client/beta", four checksum mirrors) and an
// installed toolkit with a stand-in game client that writes down its argument.
class UnattendedUpdateTest : public LauncherRun {
public:
    using LauncherRun::root;
    // The folder nginx serves; a path written here under "main/x" is fetched as url("/main") +
    // "/x".
    ScratchFolder www;
    std::unique_ptr<TestNginx> nginx;

    void SetUp() override {
        if (!TestNginx::available())
            GTEST_SKIP() << "nginx is not installed";
        nginx = std::make_unique<TestNginx>(www.path());
        // The kill switch reads this file; the KillSwitchOffline row overwrites it with "Fail" and
        // expects exit status 7.
        www.write("check.dat", "Pass");
        www.write("client/patchnotes/patchnotes.xml", "<notes>All well.</notes>");
        // An empty mirror prefix places the mirrors at /mirror1/ to /mirror4/, which is where
        // publishManifest() writes them.
        overrides["VELMARIN_DEPLOYMENT"] = deploy("/main", "/staff/client/beta", "");

        // The client script writes its first argument to client-arg.txt; every run expects that
        // argument to be the launcher's data folder.
        const std::string client = install + "/Radirudu-VE.exe";
        std::ofstream(client) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << root.path("client-arg.txt")
                              << "'\n";
        std::filesystem::permissions(client, std::filesystem::perms(0755));
    }

    static std::string mirror(int i) { return "/mirror" + std::to_string(i); }

    // Writes the deployment of a service on this nginx: the main server at `main`, the staff
    // server at `staff`, mirror i at `mirrors` + mirror(i) + "/"; returns the file's path.
    std::string deploy(const std::string& main, const std::string& staff,
                       const std::string& mirrors) {
        // The main and staff servers take the given paths, and both hosts point at the nginx root.
        std::map<std::string, std::string> deployment{
            {"KillSwitchHost", nginx->url("")}, {"WebHost", nginx->url("")},
            {"MainServer", nginx->url(main)},   {"StaffServer", nginx->url(staff)},
            {"UpdateKey", kUpdateKey},          {"ChecksumSalt", kChecksumSalt},
            {"StaffSalt", kStaffSalt}};
        // For example, mirrors = "/published" and i = 2 give url("/published/mirror2/").
        for (int i = 1; i <= 4; ++i)
            deployment["Mirror" + std::to_string(i)] = nginx->url(mirrors + mirror(i) + "/");
        return writeDeployment(deployment);
    }

    // Serves a component below a server; returns its manifest keys with the checksum of what
    // is served.
    std::string publish(const std::string& server, const std::string& name,
                        const std::string& bytes, const std::string& keys) {
        const std::string crc = FileCrcHex(www.write(server.substr(1) + "/" + name, bytes));
        return "[" + name.substr(0, name.find(".comp")) + "]\r\n" + keys +
               "Checksum=" + TextMD5(crc + kChecksumSalt + crc) + "\r\n";
    }

    // Serves the manifest, padded to a plausible size, as the update file of a server and of
    // every mirror.
    void publishManifest(const std::string& server, std::string manifest) {
        // Nine [NotesN.txt] sections are added, so even a one-section manifest has at least ten;
        // the first test expects "Checking file - Notes6.txt" in the log.
        for (int i = 1; i <= 9; ++i)
            manifest += "[Notes" + std::to_string(i) +
                        ".txt]\r\nDestination=%INSTALLPATH%\r\n"
                        "Compressed=False\r\n";
        clsRC4 cipher;
        const std::string updateFile = cipher.EncryptString(manifest, kUpdateKey, true);
        // The server and every mirror get the same encrypted file and a "Pass" check.dat.
        for (const std::string& base : {server, mirror(1), mirror(2), mirror(3), mirror(4)}) {
            www.write(base.substr(1) + "/check.dat", "Pass");
            www.write(base.substr(1) + "/Update.ini", updateFile);
        }
    }

    // Polls for up to 500 × 10 ms. The extra 20 ms covers the gap between the shell creating the
    // file for its redirect and printf writing into it.
    std::string startedClientWith() {
        for (int i = 0; i < 500 && !std::filesystem::exists(root.path("client-arg.txt")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return root.read("client-arg.txt");
    }
};

TEST_F(UnattendedUpdateTest, BringsTheToolkitUpToDateAndStartsTheClient) {
    const std::string newIni = "[Version]\r\nVersion=2\r\n";
    const std::string newManual = "the new manual, long enough to pack: " + std::string(300, 'm');
    const std::string newChatText = "<texts><version>3</version></texts>";
    // Installed versions chosen against the manifest: Game.ini 1 < 2 and the chat texts 2 < 3 are
    // fetched, while Current.ini 5 = 5 is not, and its served text "not to be fetched" would show
    // if it were.
    root.write("install/Data/Game.ini", "[Version]\r\nVersion=1\r\n");
    root.write("install/Data/Current.ini", "[Version]\r\nVersion=5\r\n");
    root.write("install/Help.chm", "the old manual");
    root.write("install/Data/velmirc_text.xml", "<texts><version>2</version></texts>");
    // The client is listed under [Assets] but already exists, so it must stay byte for byte as it
    // was.
    const std::string clientBefore = root.read("install/Radirudu-VE.exe");

    // The manual's Version is the CRC of its expanded bytes, unlike its Checksum, which covers the
    // packed download.
    const std::string manualCrc = FileCrcHex(root.write("expanded/Help.chm", newManual));
    publishManifest(
        "/main",
        "# written by the test\r\n"
        "[Assets]\r\nMissing.dat=%INSTALLPATH%\\Data\r\nRadirudu-VE.exe=%INSTALLPATH%\r\n" +
            publish("/main", "Game.ini", newIni,
                    "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=2\r\n") +
            publish("/main", "Current.ini", "not to be fetched",
                    "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=5\r\n") +
            publish("/main", "Help.chm.comp", packed(newManual),
                    "Destination=%INSTALLPATH%\r\nCompressed=True\r\nVersion=" + manualCrc +
                        "\r\n") +
            publish("/main", "velmirc_text.xml", newChatText,
                    "Destination=%INSTALLPATH%\\Data\r\nCompressed=false\r\nVersion=3\r\n") +
            publish("/main", "Missing.dat", "an asset that was missing", "Compressed=0\r\n"));

    const Outcome outcome = run(copyAs("Velmarin.exe"), {"--unattended"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(startedClientWith(), appData);

    EXPECT_EQ(root.read("install/Data/Game.ini"), newIni);
    EXPECT_EQ(root.read("install/Help.chm"), newManual);
    EXPECT_EQ(root.read("install/Data/velmirc_text.xml"), newChatText);
    EXPECT_EQ(root.read("install/Data/Missing.dat"), "an asset that was missing");
    // The equal version left Current.ini alone.
    EXPECT_EQ(root.read("install/Data/Current.ini"), "[Version]\r\nVersion=5\r\n");
    EXPECT_EQ(root.read("install/Radirudu-VE.exe"), clientBefore);

    const std::vector<std::string> log = logMessages();
    EXPECT_THAT(log, IsSupersetOf({"Initialize finished", "Launch button was pressed",
                                   "Get a setting from somewhere", "Connecting",
                                   "Update server responded, download update file",
                                   "Got our update file, now decode it",
                                   "Update file decoded, now read it...", "Check versions",
                                   "Checking file - Game.ini", "Checking file - Current.ini",
                                   "Checking file - Help.chm", "Checking file - velmirc_text.xml",
                                   "Checking file - Notes6.txt", "Version check done",
                                   "Now check assets...", "Downloading integrity check file..."}));
    EXPECT_THAT(log, Not(Contains("CRITICAL ERROR YO")));
    // [Assets] names assets and is never checked as a file.
    EXPECT_THAT(log, Not(Contains("Checking file - Assets")));
}

// Every file below the install folder but the debug log: its permission bits, length and
// CRC-32.
std::map<std::string, std::string> installState(const std::string& install) {
    // Debug.txt is left out because every run writes to it, which would make states from different
    // runs differ.
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(install)) {
        const std::string name = std::filesystem::relative(entry.path(), install).string();
        if (entry.is_regular_file() && name != "Debug.txt") {
            // Permission bits fit in 07777, so four octal digits plus the terminator fit in 8
            // chars; 0640 gives "0640 <size> <crc>".
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o",
                          static_cast<unsigned>(entry.status().permissions()));
            state[name] = std::string(mode) + " " + std::to_string(entry.file_size()) + " " +
                          FileCrcHex(entry.path().string());
        }
    }
    return state;
}

// An update of three files (a replaced INI file, a compressed manual, and the map, whose old
// file is deleted and new one added) is undone by `--rollback`, bytes and permission bits;
// later starts against the same update file leave them, a changed update file ends that.
TEST_F(UnattendedUpdateTest, RollsBackTheLastUpdateExactly) {
    namespace fs = std::filesystem;
    root.write("install/Data/GlobalSettings.ini", "[Startup Options]\r\nHost=Main Server\r\n");
    root.write("install/Data/Game.ini", "[Version]\r\nVersion=1\r\n");
    root.write("install/Data/Current.ini", "[Version]\r\nVersion=5\r\n");
    root.write("install/Help.chm", "the old manual");
    root.write("install/Data/rsmap-1.dat", "the old map");
    // Three distinct modes, so the rollback is checked to restore each file's own permission bits,
    // not a default.
    fs::permissions(install + "/Data/Game.ini", fs::perms(0640));
    fs::permissions(install + "/Help.chm", fs::perms(0604));
    fs::permissions(install + "/Data/rsmap-1.dat", fs::perms(0600));
    const std::string launcher = copyAs("Velmarin.exe");
    const auto before = installState(install);

    const std::string newManual = "the new manual, long enough to pack: " + std::string(300, 'm');
    const std::string manualCrc = FileCrcHex(root.write("expanded/Help.chm", newManual));
    // The map section's Version is a file name, rsmap-2.dat; after the update, the old rsmap-1.dat
    // must be gone and rsmap-2.dat present.
    const std::string mapCrc = FileCrcHex(www.write("main/rsmap-2.dat", "the new map"));
    // The first section is the manifest's own header.
    const std::string release =
        "[Release]\r\nName=rollback\r\n" +
        publish("/main", "Game.ini", "[Version]\r\nVersion=2\r\n",
                "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=2\r\n") +
        publish("/main", "Current.ini", "not to be fetched",
                "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=5\r\n") +
        publish("/main", "Help.chm.comp", packed(newManual),
                "Destination=%INSTALLPATH%\r\nCompressed=True\r\nVersion=" + manualCrc + "\r\n") +
        "[rsmap]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=rsmap-2.dat\r\n"
        "Checksum=" +
        TextMD5(mapCrc + kChecksumSalt + mapCrc) + "\r\n";
    publishManifest("/main", release);

    ASSERT_EQ(run(launcher, {"--unattended"}).status, 0);
    const auto updated = installState(install);
    ASSERT_EQ(root.read("install/Help.chm"), newManual);
    ASSERT_EQ(root.read("install/Data/rsmap-2.dat"), "the new map");
    ASSERT_FALSE(fs::exists(install + "/Data/rsmap-1.dat"));

    // The rollback must bring every file's mode, size and CRC back to the state before the update.
    const Outcome rollback = run(launcher, {"--rollback", "--unattended"});
    EXPECT_EQ(rollback.status, 0) << rollback.errors;
    EXPECT_EQ(installState(install), before);
    // The output names files by their canonical paths.
    const std::string data = fs::canonical(install).string() + "/Data/";
    EXPECT_THAT(rollback.output, testing::StartsWith("The last update was rolled back.\n"));
    for (const std::string& line :
         {"Restored " + data + "Game.ini",
          "Restored " + fs::canonical(install).string() + "/Help.chm",
          "Restored " + data + "rsmap-1.dat", "Removed " + data + "rsmap-2.dat"})
        EXPECT_THAT(rollback.output, testing::HasSubstr(line + "\n"));
    // A second rollback finds nothing: one backup set is kept, and using it empties it.
    EXPECT_EQ(run(launcher, {"--rollback", "--unattended"}).errors,
              "There is no update to roll back.\n")
        << "one set only, and it is used up";

    // Against the unchanged update file, rolled-back files are logged and left at their old
    // versions.
    ASSERT_EQ(run(launcher, {"--unattended"}).status, 0);
    EXPECT_EQ(installState(install), before) << "the same update file leaves them";
    EXPECT_THAT(logMessages(), IsSupersetOf({"Rolled back, left as it is - Game.ini",
                                             "Rolled back, left as it is - Help.chm",
                                             "Rolled back, left as it is - rsmap-2.dat"}));

    // Appending a section is enough to change the encrypted update file, which makes the launcher
    // update the rolled-back files again.
    publishManifest("/main",
                    release + "[Changed.txt]\r\nDestination=%INSTALLPATH%\r\nCompressed=False\r\n");
    ASSERT_EQ(run(launcher, {"--unattended"}).status, 0);
    EXPECT_EQ(installState(install), updated) << "another update file updates them again";
    EXPECT_THAT(logMessages(),
                Contains("The update file has changed: rolled-back files are updated again"));
}

TEST_F(UnattendedUpdateTest, SignsInToTheStaffServerAndUpdatesFromIt) {
    // Host=Staff Server selects the staff server, and VELMARIN_STAFF_PASSWORD gives the password
    // without a prompt.
    root.write("install/Data/GlobalSettings.ini", "[Startup Options]\r\nHost=Staff Server\r\n");
    root.write("install/Data/Beta.ini", "[Version]\r\nVersion=1\r\n");
    overrides["VELMARIN_STAFF_PASSWORD"] = "let me in";
    // The served digest is the MD5 of the password followed by the staff salt, with a trailing
    // newline.
    www.write("staff/client/beta/auth.vmd", TextMD5(std::string("let me in") + kStaffSalt) + "\n");
    publishManifest("/staff/client/beta",
                    "[Assets]\r\n" +
                        publish("/staff/client/beta", "Beta.ini", "[Version]\r\nVersion=7\r\n",
                                "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
                                "Version=7\r\n"));

    const Outcome outcome = run(copyAs("Velmarin.exe"), {"--unattended"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(startedClientWith(), appData);
    EXPECT_EQ(root.read("install/Data/Beta.ini"), "[Version]\r\nVersion=7\r\n");
    EXPECT_THAT(logMessages(), IsSupersetOf({"Checking staff password", "Staff password accepted",
                                             "Checking file - Beta.ini"}));
    // After acceptance, the password is kept in the config file under the key Vm.
    EXPECT_THAT(root.read("config/Velmarin.ini"), testing::HasSubstr("Vm=let me in"));
}

// Publishes a small release with velmarin-publish (signed with a new key, whose public key
// the deployment then names, when `sign`) and runs the installed launcher on it.
class PublishedReleaseTest : public UnattendedUpdateTest {
protected:
    void publishAndRun(bool sign);
    std::string launcher;
};

TEST_F(PublishedReleaseTest, InstallsAReleaseAsTheReleaseToolPublishedIt) {
    publishAndRun(false);
}

// After a normal install, Help.chm is overwritten, and --repair must bring back the published
// bytes while leaving Game.ini as published.
TEST_F(PublishedReleaseTest, InstallsASignedReleaseAndRepairsADamagedFile) {
    publishAndRun(true);
    root.write("install/Help.chm", "the published manual, damaged");
    const Outcome repaired = run(launcher, {"--unattended", "--repair"});
    EXPECT_EQ(repaired.status, 0) << repaired.errors;
    EXPECT_EQ(root.read("install/Help.chm"), root.read("release/Help.chm"));
    EXPECT_EQ(root.read("install/Data/Game.ini"), root.read("release/Data/Game.ini"));
}

void PublishedReleaseTest::publishAndRun(bool sign) {
    // The release, laid out like an installation, and the installed copy it updates.
    const std::string release = root.path("release");
    root.write("release/Data/Game.ini", "[Version]\r\nVersion=2\r\n");
    root.write("release/Help.chm", "the published manual " + std::string(200, 'p'));
    root.write("release/Data/velmirc_text.xml", "<texts><version>4</version></texts>");
    root.write("release/Data/Missing.dat", "a published asset");
    root.write("install/Data/Game.ini", "[Version]\r\nVersion=1\r\n");
    root.write("install/Help.chm", "the old manual");
    root.write("install/Data/velmirc_text.xml", "<texts><version>3</version></texts>");
    // Help.chm and the chat texts are published compressed, while Game.ini and Missing.dat are
    // not; Missing.dat is also listed as an asset.
    std::string description = "[Assets]\r\nMissing.dat = %INSTALLPATH%\\Data\r\n"
                              "[Game.ini]\r\nDestination = %INSTALLPATH%\\Data\r\n"
                              "Compressed = false\r\n"
                              "[Help.chm]\r\nDestination = %INSTALLPATH%\r\nCompressed = true\r\n"
                              "[velmirc_text.xml]\r\nDestination = %INSTALLPATH%\\Data\r\n"
                              "Compressed = true\r\n"
                              "[Missing.dat]\r\nDestination = %INSTALLPATH%\\Data\r\n"
                              "Compressed = false\r\n";
    // Seven Keep files at equal versions bring the description to twelve sections and are never
    // fetched.
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "Keep" + std::to_string(i) + ".ini";
        root.write("release/Data/" + name, "[Version]\r\nVersion=5\r\n");
        root.write("install/Data/" + name, "[Version]\r\nVersion=5\r\n");
        description += "[" + name +
                       "]\r\nDestination = %INSTALLPATH%\\Data\r\n"
                       "Compressed = false\r\n";
    }
    root.write("release.ini", description);

    // The mirror prefix matches the build output, so the mirrors are /published/mirror1/ to
    // /published/mirror4/.
    const std::string deploymentFile = deploy("/published", "/published/client/beta", "/published");
    overrides["VELMARIN_DEPLOYMENT"] = deploymentFile;
    std::string signing;
    // keygen writes the private key to release.pem and prints the public key, which lands in
    // key.txt. That key is appended to deployment.ini, the same file deploymentFile names, before
    // the build reads it.
    if (sign) {
        const std::string key = root.path("release.pem");
        const std::string keygen = std::string(VELMARIN_PUBLISH) + " keygen --out '" + key +
                                   "' > '" + root.path("key.txt") + "'";
        ASSERT_EQ(std::system(keygen.c_str()), 0);
        std::string publicKey = root.read("key.txt");
        publicKey.pop_back(); // its line end
        root.write("deployment.ini",
                   root.read("deployment.ini") + "ReleaseKey=" + publicKey + "\n");
        signing = " --signing-key '" + key + "'";
    }
    const std::string publish = std::string(VELMARIN_PUBLISH) + " build --release '" + release +
                                "' --description '" + root.path("release.ini") + "' --out '" +
                                www.path("published") + "' --deployment '" + deploymentFile + "'" +
                                signing + " > '" + root.path("publish.txt") + "' 2>&1";
    ASSERT_EQ(std::system(publish.c_str()), 0) << root.read("publish.txt");

    // Kept in the fixture so the repair test can run the same installed copy again.
    launcher = copyAs("Velmarin.exe");
    const Outcome outcome = run(launcher, {"--unattended"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(startedClientWith(), appData);
    for (const char* file : {"Data/Game.ini", "Help.chm", "Data/velmirc_text.xml",
                             "Data/Missing.dat", "Data/Keep7.ini"})
        EXPECT_EQ(root.read(std::string("install/") + file),
                  root.read(std::string("release/") + file))
            << file;
    // No critical error was logged and no release check failed, including when the release is
    // signed.
    EXPECT_THAT(logMessages(), Not(Contains("CRITICAL ERROR YO")));
    EXPECT_THAT(logMessages(), Not(Contains(HasSubstr("Release check failed"))));
}

// A row gives an arrangement applied to the fixture before one --unattended run, and the exit
// status that run must return.
struct ExitStatusRow {
    std::string name;
    // Lays out what the run meets, on the fixture's service and install.
    std::function<void(UnattendedUpdateTest&)> arrange;
    int status;
};

class UnattendedExitStatusTest : public UnattendedUpdateTest,
                                 public testing::WithParamInterface<ExitStatusRow> {};

TEST_P(UnattendedExitStatusTest, SaysWhatHappened) {
    GetParam().arrange(*this);
    const Outcome outcome = run(copyAs("Velmarin.exe"), {"--unattended"});
    EXPECT_EQ(outcome.status, GetParam().status) << outcome.errors;
}

// Status 7 when the kill switch says "Fail", and 3 when the main server's check.dat is not "Pass".
const ExitStatusRow kExitStatusRows[] = {
    {"KillSwitchOffline", [](UnattendedUpdateTest& t) { t.www.write("check.dat", "Fail"); }, 7},
    {"UpdateServerOffline",
     [](UnattendedUpdateTest& t) { t.www.write("main/check.dat", "Back soon"); }, 3},
    {"UpdateFileUndecodable",
     [](UnattendedUpdateTest& t) {
         // The server check passes but Update.ini is plain text, not an encrypted manifest, giving
         // status 4.
         t.www.write("main/check.dat", "Pass");
         t.www.write("main/Update.ini", "not an update file");
     },
     4},
    {"ComponentMissingOnTheServer",
     [](UnattendedUpdateTest& t) {
         // Gone.ini is listed but never served, giving status 5.
         t.publishManifest("/main", "[Assets]\r\n[Gone.ini]\r\nDestination=%INSTALLPATH%\r\n"
                                    "Compressed=False\r\nVersion=2\r\n");
     },
     5},
    {"ErrorExit",
     [](UnattendedUpdateTest& t) {
         // A section with only a Destination and no Compressed key ends the run with status 6.
         t.publishManifest("/main", "[Assets]\r\n[NoFlag.ini]\r\nDestination=%INSTALLPATH%\r\n");
     },
     6},
    {"StaffPasswordNeeded",
     [](UnattendedUpdateTest& t) {
         // Staff server selected without VELMARIN_STAFF_PASSWORD gives status 2.
         t.root.write("install/Data/GlobalSettings.ini",
                      "[Startup Options]\r\nHost=Staff Server\r\n");
     },
     2},
};

// test::ParamName names each instance after its row, for example
// Runs/UnattendedExitStatusTest.SaysWhatHappened/ErrorExit.
INSTANTIATE_TEST_SUITE_P(Runs, UnattendedExitStatusTest, testing::ValuesIn(kExitStatusRows),
                         test::ParamName());

} // namespace
} // namespace velmarin::test
