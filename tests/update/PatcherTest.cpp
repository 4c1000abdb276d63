/*
 * Runs the patcher's download, integrity check, install and hand-off steps against one loopback
 * HTTP server that plays the update server, four checksum mirrors and a staff server. The fixture
 * publishes each component's bytes and writes their checksum into a manifest. Each mirror serves
 * its own RC4-encoded copy of that manifest, taken when mirror() is called. The test context
 * records what the patcher does: view calls and message boxes, log lines, shell opens, saved
 * settings, and file-system hooks that inject faults. `t.picks` decides which mirror each check
 * draws, and a draw consumes the pick. Parameterized suites cover refused downloads, hand-offs,
 * unsafe manifest entries, install faults and percent-encoded names.
 */
#include "update/Patcher.h"

#include "UpdateTestContext.h"
#include "codec/CodecTestFiles.h"
#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "codec/clsRC4.h"
#include "support/ParamName.h"
#include "support/TestHttpServer.h"
#include "update/EngineSteps.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// This test program carries our version note.
#ifndef _WIN32
#include "support/TestVersionNote.h" // the installed patcher of PatcherBeforeHandOff
#endif

namespace velmarin {
namespace {

namespace fs = std::filesystem;
using test::Misbehaviour;
using test::ProgramEnded;
using test::TestHttpServer;
using test::TestReply;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// The exact prompt every "File in use" box must carry, compared whole, so a change to the
// patcher's wording has to be copied here.
const std::string kFileInUseText =
    "The file Velmarin needs to update is currently in use, please exit any other instances of "
    "Velmarin, Radirudu VE or Dodezaru RU you have open.\r\n\r\nClick YES to let Velmarin close "
    "these for you, otherwise exit them and press NO.";

// An update server with four checksum mirrors and a staff server, all on one loopback server:
// the main server below "/client", mirror i below "/m<i>/", the staff server below
// "/client/beta". Components are published with their checksums in a manifest that the
// mirrors serve the way the release tool writes it.
class PatcherTest : public testing::Test {
protected:
    // Sets the main server to "/client", mirror i to "/m<i>/" (with a trailing slash), and the
    // staff server to "/client/beta". It then gives the manifest a top-level Version of 1.
    PatcherTest() {
        t.state.ServerBaseUrl = server.url("/client");
        t.state.UpdateFileName = "/Update.ini";
        // One address per mirror slot the deployment has; the tests index slots 0 to 3.
        for (std::size_t i = 0; i < t.deployment.Mirrors.size(); ++i)
            t.deployment.Mirrors[i] = server.url("/m" + std::to_string(i) + "/");
        t.deployment.StaffServer = server.url("/client/beta");
        manifest.WriteKey("Velmarin", "Version", "1");
        // Downloads land in "Temp Data" below the app-data folder and installs go below the
        // install folder's "Data", so both folders must exist before any patch.
        fs::create_directories(t.appData.path("Temp Data"));
        fs::create_directories(t.install.path("Data"));
    }

    // The checksum of a download, as the release tool computes it.
    std::string checksumOf(const std::string& bytes) {
        // Writes the bytes to a scratch file and takes the file's CRC as hex, then hashes the CRC,
        // the salt and the CRC again with MD5. For a CRC text "C" and salt S, the MD5 input is
        // C+S+C.
        const std::string crc = FileCrcHex(scratch.write("crc", bytes));
        return TextMD5(crc + t.deployment.ChecksumSalt + crc);
    }
    // Serves `bytes` under `download` below `base` with their checksum in `section`.
    void publish(const std::string& section, const std::string& download, const std::string& bytes,
                 const std::string& base = "/client") {
        // The served name and the manifest section can differ: "Help.chm.comp" is served with its
        // checksum under "Help.chm", and "rsmap-101.png" under "rsmap".
        server.serve(base + "/" + download, TestReply(200, bytes));
        // Only the fixture's manifest is updated here. A mirror serves the checksum only if
        // mirror() is called after publish().
        manifest.WriteKey(section, "Checksum", checksumOf(bytes));
    }
    // The same as a raw reply of the loopback server, which misbehaves as told; the main
    // server's address is taken from its URL.
    void publishMisbehaving(const std::string& name, const TestReply& reply) {
        // Unlike publish(), the section is the served name itself, and the checksum covers the
        // whole body, even where the server sends less or cuts it.
        server.serve("/client/" + name, reply);
        manifest.WriteKey(name, "Checksum", checksumOf(reply.body));
        const std::string url = server.url("/client/" + name);
        // Strips "/" plus the name from the reply's own URL. For example, ".../client/Skills.ini"
        // with an 11-character name loses 12 characters and leaves ".../client".
        t.state.ServerBaseUrl = url.substr(0, url.size() - name.size() - 1);
    }
    std::string encodedManifest() const {
        // Encodes the current manifest text with the deployment's update key; this is the form the
        // mirrors hand out and the patcher decodes.
        return clsRC4().EncryptString(manifest.OutputINI(), t.deployment.UpdateKey, true);
    }
    // Mirror i answers `check` to "/check.dat" and serves the manifest as it is now.
    void mirror(int i, const std::string& check = "Pass") {
        // The base already ends in "/" and the served paths add another, giving "/m0//check.dat".
        // This is what the patcher asks for when it joins a mirror address with "/check.dat".
        const std::string base = "/m" + std::to_string(i) + "/";
        // The patcher compares this body against a pass answer: "Pass" passes, and the
        // mirror-choice test shows " Pass " passing and "Pass\r\n" failing.
        server.serve(base + "/check.dat", TestReply(200, check));
        // A snapshot: later WriteKey calls reach this mirror only if mirror(i) is called again, as
        // the mid-run release test does.
        server.serve(base + "/Update.ini", TestReply(200, encodedManifest()));
    }
    // Paths in arrival order, so tests can assert the exact sequence of download, check file and
    // manifest requests.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            paths.push_back(request.path);
        return paths;
    }
    // Message box titles in the order the patcher showed them.
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& box : t.view.boxes)
            result.push_back(box.title);
        return result;
    }
    // Takes the name by value because PatchItem may rewrite it (a compressed item gains ".comp").
    // Tests that want to see the rewrite call PatchItem with their own string.
    void patch(std::string name, const std::string& target, bool compressed = false) {
        PatchItem(t.ctx, name, target, compressed);
    }
    // Staging files ending ".velmarin-new" directly in the folder, not below it. An empty result
    // shows that the install removed or renamed every staged copy.
    std::vector<std::string> leftovers(const std::string& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().string().ends_with(".velmarin-new"))
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Declared first, so it is built before the context and destroyed after it; the context holds
    // URLs into this server.
    TestHttpServer server;
    test::UpdateTestContext t;
    // Holds the CRC scratch file and reads installed files back for comparison.
    test::ScratchFolder scratch;
    // The manifest mirrors serve for checksum checks. It is separate from t.state.Manifest, which
    // the hand-off tests fill with versions.
    IniClass manifest;
};

// The full success path: the download is fetched first, then the check file and manifest from the
// mirror, and only then is the target replaced.
TEST_F(PatcherTest, CopiesAProvenComponentOverItsTarget) {
    publish("Skills.ini", "Skills.ini", "[Version]\r\nVersion=2\r\n");
    mirror(0);
    const std::string target = t.install.write("Data/Skills.ini", "[Version]\r\nVersion=1\r\n");
    // Seeds the last-used checksum server with a mirror this test never uses, so the final
    // expectation shows that a passed check clears it.
    t.state.LastChecksumServer = t.deployment.Mirrors[3];

    patch("Skills.ini", target);

    EXPECT_EQ(scratch.readFile(target), "[Version]\r\nVersion=2\r\n");
    EXPECT_THAT(leftovers(t.install.path("Data")), ElementsAre());
    EXPECT_TRUE(t.view.boxes.empty());
    EXPECT_FALSE(t.state.PatchAborted);
    EXPECT_EQ(t.state.LastChecksumServer, "") << "a successful check clears it";
    // Mirror addresses end in "/", the paths below them begin with one.
    EXPECT_THAT(requestedPaths(),
                ElementsAre("/client/Skills.ini", "/m0//check.dat", "/m0//Update.ini"));
    // These captions and button states are only checked for presence, not order. Cancel is enabled
    // for the download and disabled again afterwards.
    EXPECT_THAT(t.view.calls, Contains("lblCheckProgress.Caption=Downloading - Skills.ini..."));
    EXPECT_THAT(t.view.calls, Contains("lblCheckProgress.Caption=Checking File Integrity..."));
    EXPECT_THAT(t.view.calls, Contains("lblCheckProgress.Caption=Installing - Skills.ini..."));
    EXPECT_THAT(t.view.calls, Contains("cmdCancel.Enabled=True"));
    EXPECT_THAT(t.view.calls, Contains("picDlPatches.Value=0"));
    EXPECT_THAT(t.view.calls, Contains("cmdCancel.Enabled=False"));
    // The four lines are what one integrity check logs; a successful download and install add
    // nothing to the log here.
    EXPECT_THAT(t.log.lines,
                ElementsAre("Downloading integrity check file...",
                            "Downloaded, now let's decode it...",
                            "Done decoding now read the file...", "Ok done, keep going"));
}

// A compressed download of `bytes`: the 4-byte length, then the zlib stream.
std::string compressedDownload(const std::string& bytes) {
    // The length is the uncompressed size. For 5000 bytes (0x1388), the loop emits 0x88, 0x13,
    // 0x00, 0x00, lowest byte first.
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    std::string packed;
    // Four passes with shifts 0, 8, 16 and 24 write the 32-bit size in little-endian order.
    for (int shift = 0; shift < 32; shift += 8)
        packed += static_cast<char>((size >> shift) & 0xFF);
    return packed + test::zlibCompress(bytes);
}

// The checksum is computed over the compressed download. The bytes written to the target must be
// the expanded original, so both the check and the expansion are exercised.
TEST_F(PatcherTest, CompressedComponentIsCheckedCompressedAndExpanded) {
    // 5000 bytes need two non-zero bytes in the length prefix.
    const std::string manual = test::noise(5000);
    publish("Help.chm", "Help.chm.comp", compressedDownload(manual));
    mirror(0);
    const std::string target = t.install.write("Help.chm", "old manual");

    std::string name = "Help.chm";
    // Called directly so the test keeps the rewritten name in its own variable.
    PatchItem(t.ctx, name, target, true);

    EXPECT_EQ(name, "Help.chm.comp") << "the caller's name changes too";
    EXPECT_EQ(scratch.readFile(target), manual);
    EXPECT_TRUE(t.view.boxes.empty());
    EXPECT_THAT(requestedPaths(), Contains("/client/Help.chm.comp"));
}

// Map tiles are checked against the single "rsmap" section; a lookup under the file's own name
// would find no checksum in this manifest.
TEST_F(PatcherTest, MapFilesAreCheckedAgainstTheMapSection) {
    publish("rsmap", "rsmap-101.png", "map pixels");
    mirror(0);
    patch("rsmap-101.png", t.install.path("Data/rsmap-101.png"));
    EXPECT_EQ(t.install.read("Data/rsmap-101.png"), "map pixels");
}

// With the base set to the staff server, the manifest is fetched from the staff server itself. No
// check file is asked for and no mirror is drawn.
TEST_F(PatcherTest, StaffServerServesItsOwnManifestCopyWithoutATest) {
    t.state.ServerBaseUrl = t.deployment.StaffServer;
    publish("Skills.ini", "Skills.ini", "staff build", "/client/beta");
    server.serve("/client/beta//Update.ini", TestReply(200, encodedManifest()));
    // Three picks are left ready; any mirror draw would consume one, so a remaining size of 3
    // proves that none was drawn.
    t.picks = {1, 2, 3};

    patch("Skills.ini", t.install.path("Data/Skills.ini"));

    EXPECT_EQ(t.install.read("Data/Skills.ini"), "staff build");
    EXPECT_THAT(requestedPaths(),
                ElementsAre("/client/beta/Skills.ini", "/client/beta//Update.ini"));
    EXPECT_EQ(t.picks.size(), 3u) << "no mirror is picked";
}

// Picks run 2, 0, 1: slot 2 refuses connections, mirror 0 answers "Pass\r\n" and is not taken, and
// mirror 1 answers " Pass " and is. Only the mirror taken is asked for the manifest.
TEST_F(PatcherTest, MirrorChoiceTrimsBlanksButNotLineEnds) {
    // The download is placed straight into "Temp Data", so CheckIntegrity can run without a
    // PatchItem download.
    t.appData.write("Temp Data/a.txt", "download");
    manifest.WriteKey("a.txt", "Checksum", checksumOf("download"));
    // A refused connection sends no request, which is why slot 2 is absent from the request list
    // and shows up only in the log.
    t.deployment.Mirrors[2] = TestHttpServer::refusedUrl("/");
    mirror(0, "Pass\r\n");
    mirror(1, " Pass ");
    t.picks = {2, 0, 1};

    EXPECT_TRUE(CheckIntegrity(t.ctx, "a.txt"));

    EXPECT_THAT(requestedPaths(),
                ElementsAre("/m0//check.dat", "/m1//check.dat", "/m1//Update.ini"));
    EXPECT_THAT(t.log.lines,
                Contains(HasSubstr("Checksum mirror did not answer - " + t.deployment.Mirrors[2])));
}

// Mirror 1's snapshot carries a wrong checksum and mirrors 2 and 3 the right one. A failed check
// remembers mirror 1, the next check skips it without a request, and a pass clears the memory.
TEST_F(PatcherTest, NoMirrorTwiceInARowUnlessACheckSucceeded) {
    t.appData.write("Temp Data/a.txt", "download");
    // Order matters: mirror 1 is snapshotted before the checksum is corrected, and mirrors 2 and 3
    // after.
    manifest.WriteKey("a.txt", "Checksum", "not the checksum");
    mirror(1);
    manifest.WriteKey("a.txt", "Checksum", checksumOf("download"));
    mirror(2);
    mirror(3);

    t.picks = {1};
    // The failure leaves mirror 1 recorded as the last checksum server, which the next call uses
    // to pass it over.
    EXPECT_FALSE(CheckIntegrity(t.ctx, "a.txt"));
    EXPECT_EQ(t.state.LastChecksumServer, t.deployment.Mirrors[1]);
    t.picks = {1, 2};
    EXPECT_TRUE(CheckIntegrity(t.ctx, "a.txt")) << "mirror 1 is passed over";
    t.picks = {2};
    EXPECT_TRUE(CheckIntegrity(t.ctx, "a.txt")) << "after a success mirror 2 may come again";

    EXPECT_THAT(requestedPaths(),
                ElementsAre("/m1//check.dat", "/m1//Update.ini", "/m2//check.dat",
                            "/m2//Update.ini", "/m2//check.dat", "/m2//Update.ini"));
}

// Two checks fail against both mirrors' wrong checksum. Then mirror 0 is re-served with the
// corrected manifest and the third check passes. The patcher picks up the new manifest bytes, and
// a check logs the same four lines whether it fails or passes.
TEST_F(PatcherTest, ACopyIsReadAgainWhenItsBytesChangeAndLogsTheSameEitherWay) {
    t.appData.write("Temp Data/a.txt", "download");
    manifest.WriteKey("a.txt", "Checksum", "not the checksum");
    mirror(0);
    mirror(1);
    t.picks = {0, 1};
    EXPECT_FALSE(CheckIntegrity(t.ctx, "a.txt"));
    EXPECT_FALSE(CheckIntegrity(t.ctx, "a.txt")) << "the same copy on another mirror";
    // A release published in the middle of the run.
    manifest.WriteKey("a.txt", "Checksum", checksumOf("download"));
    mirror(0);
    t.picks = {0};
    EXPECT_TRUE(CheckIntegrity(t.ctx, "a.txt"));

    const std::vector<std::string> oneCheck{
        "Downloading integrity check file...", "Downloaded, now let's decode it...",
        "Done decoding now read the file...", "Ok done, keep going"};
    std::vector<std::string> expected;
    // Three checks of four lines each give 12 expected lines.
    for (int check = 0; check < 3; ++check)
        expected.insert(expected.end(), oneCheck.begin(), oneCheck.end());
    EXPECT_EQ(t.log.lines, expected);
}

// With every mirror answering "Fail", no manifest is fetched. The check stops after eight draws,
// which alternate 0 and 1 so no mirror comes twice in a row. That makes eight check-file requests,
// with picks 2 and 3 left unused.
TEST_F(PatcherTest, CheckGivesUpAfterEightPicksWithoutAPass) {
    t.appData.write("Temp Data/a.txt", "download");
    for (int i = 0; i < 4; ++i)
        mirror(i, "Fail");
    t.picks = {0, 1, 0, 1, 0, 1, 0, 1, 2, 3};
    EXPECT_FALSE(CheckIntegrity(t.ctx, "a.txt"));
    EXPECT_EQ(requestedPaths().size(), 8u);
    EXPECT_EQ(t.picks.size(), 2u);
}

// The manifest's checksum can never match, so six checks run and alternate between mirrors 0 and
// 1. The download itself is fetched once, and the patcher then shows one critical box and leaves
// the old file in place.
TEST_F(PatcherTest, SixFailedChecksLeaveTheComponentAndGoOn) {
    server.serve("/client/Skills.ini", TestReply(200, "new"));
    manifest.WriteKey("Skills.ini", "Checksum", "forged");
    mirror(0);
    mirror(1);
    t.picks = {0, 1, 0, 1, 0, 1};
    const std::string target = t.install.write("Data/Skills.ini", "old");

    patch("Skills.ini", target);

    EXPECT_EQ(scratch.readFile(target), "old");
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0].title, "Integrity Check Failed");
    EXPECT_EQ(t.view.boxes[0].style, mb::Critical);
    EXPECT_EQ(t.view.boxes[0].prompt, "Skills.ini failed to pass it's integrity check, for "
                                      "security reasons updating this file has been aborted.");
    // Only this component is given up; the patch run as a whole is not aborted.
    EXPECT_FALSE(t.state.PatchAborted);
    const auto paths = requestedPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/client/Skills.ini"), 1)
        << "the download is not repeated";
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                            [](const std::string& p) { return p.ends_with("/Update.ini"); }),
              6);
}

// The hook fails the first two replacements of the target. The busy count runs 2 (fail, answer
// No), 1 (fail, answer Yes, client closed, 1.5 s pause), 0 (success), which gives exactly two
// boxes.
TEST_F(PatcherTest, FileInUseAsksAgainAfterNoAndClosesTheClientOnYes) {
    publish("velmirc.ocx", "velmirc.ocx", "new control");
    mirror(0);
    const std::string target = t.install.write("velmirc.ocx", "old control");
    int busy = 2;
    // Only "replaceFile" on the target path is failed, so staging the new file still succeeds each
    // time.
    t.files.beforeChange = [&](const std::string& operation, const std::string& path) {
        if (operation == "replaceFile" && path == target && busy-- > 0)
            throw NumberedError::runtime(err::PermissionDenied, "replaceFile");
    };
    t.view.answers = {MsgResult::No, MsgResult::Yes};

    patch("velmirc.ocx", target);

    ASSERT_EQ(t.view.boxes.size(), 2u);
    for (const auto& box : t.view.boxes) {
        EXPECT_EQ(box.title, "File in use");
        EXPECT_EQ(box.prompt, kFileInUseText);
        EXPECT_EQ(box.style, mb::Critical | mb::YesNo);
    }
    // Yes closes the client once and pauses 1500 ms before the retry; No only asks again.
    EXPECT_EQ(t.closeClientCalls, 1);
    EXPECT_THAT(t.pause.pauses, ElementsAre(1500));
    EXPECT_EQ(scratch.readFile(target), "new control");
    EXPECT_THAT(leftovers(t.install.path()), ElementsAre());
}

// A component with the client's manifest name is written under the configured client name plus
// ".exe", and the file under the manifest's name is removed.
TEST_F(PatcherTest, ClientTargetIsWrittenUnderTheClientsOwnName) {
    t.texts.ClientExeName = "MyClient";
    publish("Radirudu-VE.exe", "Radirudu-VE.exe", "new client");
    mirror(0);
    const std::string target = t.install.write("Radirudu-VE.exe", "old client");

    patch("Radirudu-VE.exe", target);

    EXPECT_EQ(t.install.read("MyClient.exe"), "new client");
    EXPECT_FALSE(fs::exists(target)) << "the file under the manifest's name goes";
}

// Nothing is published, so the download of Skills.ini is not found. The run is aborted without a
// box, and the next PatchItem call makes no request at all.
TEST_F(PatcherTest, MissingFileAbortsSilently) {
    mirror(0);
    const std::string target = t.install.write("Data/Skills.ini", "old");

    patch("Skills.ini", target);
    patch("Other.ini", t.install.path("Data/Other.ini"));

    EXPECT_TRUE(t.state.PatchAborted);
    EXPECT_TRUE(t.view.boxes.empty());
    EXPECT_EQ(scratch.readFile(target), "old");
    EXPECT_THAT(requestedPaths(), ElementsAre("/client/Skills.ini")) << "nothing after the abort";
}

// A refused connection to the update server aborts the run and shows the connection box, whose
// text ends with the socket error twice prefixed "Error:".
TEST_F(PatcherTest, ConnectionErrorShowsTheBox) {
    t.state.ServerBaseUrl = TestHttpServer::refusedUrl("/client");

    patch("Skills.ini", t.install.path("Data/Skills.ini"));

    EXPECT_TRUE(t.state.PatchAborted);
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0].title, "Could not connect, please retry with a different server");
    EXPECT_EQ(t.view.boxes[0].style, mb::Critical);
    EXPECT_EQ(t.view.boxes[0].prompt,
              "There was an error trying to establish a connection to the update server. "
              "Try selecting a different host, if this happens on all hosts you are either "
              "not connected to the internet or a firewall is blocking Velmarin's access to "
              "the internet.\r\n\r\nError: Error: Unable to connect to remote host occurred.");
}

// Every occurrence of the server base address is removed from the error text, so "at <base>/x and
// <base>/y" becomes "at /x and /y".
TEST_F(PatcherTest, ServerAddressIsRemovedFromTheErrorText) {
    t.state.ServerBaseUrl = "http://update.example/client";
    fdDownloadPatches_DownloadErrors(t.ctx, "at http://update.example/client/x and "
                                            "http://update.example/client/y");
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_THAT(t.view.boxes[0].prompt, testing::EndsWith("Error: at /x and /y"));
}

// One refused-download case: the bytes actually sent, how the server misbehaves, the
// Content-Length it claims, the single expected box title, and whether the run aborts.
struct RefusedRow {
    std::string name;
    std::size_t bodySize;
    Misbehaviour misbehaviour;
    std::size_t claimedLength;
    std::string title;
    bool aborted;
    // Printing only the name gives the row a readable identity in test output.
    friend std::ostream& operator<<(std::ostream& out, const RefusedRow& row) {
        return out << row.name;
    }
};

class DownloadRefused : public PatcherTest, public testing::WithParamInterface<RefusedRow> {};

// Six picks allow up to six checks for the rows that reach the integrity check. In every row the
// old target must survive.
TEST_P(DownloadRefused, NothingIsInstalled) {
    TestReply reply(200, std::string(GetParam().bodySize, 'n'), GetParam().misbehaviour);
    reply.claimedLength = GetParam().claimedLength;
    publishMisbehaving("Skills.ini", reply);
    mirror(0);
    mirror(1);
    t.picks = {0, 1, 0, 1, 0, 1};
    const std::string target = t.install.write("Data/Skills.ini", "old");

    patch("Skills.ini", target);

    EXPECT_EQ(t.state.PatchAborted, GetParam().aborted);
    EXPECT_THAT(titles(), ElementsAre(GetParam().title));
    EXPECT_EQ(scratch.readFile(target), "old");
}

// A claimed length of 3,000,000,000 is above 2,147,483,648 (2^31) and is refused like a broken
// connection, as is a reset partway through 20000 bytes. Both abort the run.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadRefused,
    testing::Values(
        RefusedRow{"LengthBeyondTwoGiB", 10, Misbehaviour::LyingContentLength, 3000000000u,
                   "Could not connect, please retry with a different server", true},
        RefusedRow{"ResetMidBody", 20000, Misbehaviour::ResetMidBody, 0,
                   "Could not connect, please retry with a different server", true},
        // HTTP framing stops the body at the announced length; what arrives is not the file.
        RefusedRow{"LongerThanAnnounced", 2000, Misbehaviour::LyingContentLength, 1000,
                   "Integrity Check Failed", false}),
    test::ParamName{});

// Without a Content-Length, the patcher raises a FileNotFound error out of PatchItem instead of
// showing a box, and the target is never created.
TEST_F(PatcherTest, DownloadWithoutLengthEndsInFileNotFound) {
    publishMisbehaving("Skills.ini", TestReply(200, "body", Misbehaviour::NoContentLength));
    mirror(0);
    try {
        patch("Skills.ini", t.install.path("Data/Skills.ini"));
        FAIL() << "no error raised";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), err::FileNotFound);
    }
    EXPECT_FALSE(fs::exists(t.install.path("Data/Skills.ini")));
}

// 200000 bytes in 4096-byte pieces make about 49 pieces. The yield hook runs between them and
// clicks Cancel once it is enabled. The patcher shows "Aborted", starts the client with the
// app-data and install folders, exits once and throws ProgramEnded.
TEST_F(PatcherTest, AbortDuringADownloadStartsTheClientAndEnds) {
    TestReply reply(200, std::string(200000, 'x'), Misbehaviour::Trickle);
    reply.tricklePiece = 4096;
    publishMisbehaving("Skills.ini", reply);
    t.fdDownloadPatches.setYield([this] {
        if (t.view.cmdCancel().enabled())
            cmdCancel_Click(t.ctx);
    });

    EXPECT_THROW(patch("Skills.ini", t.install.path("Data/Skills.ini")), ProgramEnded);

    EXPECT_TRUE(t.state.PatchAborted);
    EXPECT_THAT(titles(), ElementsAre("Aborted"));
    EXPECT_EQ(t.view.boxes[0].prompt,
              "Patching process aborted, please make sure you let it patch completely next time "
              "as it's extremely important to keep Velmarin up to date.");
    EXPECT_THAT(t.shell.opened, ElementsAre(t.install.path("Radirudu-VE.exe") + "|" +
                                            t.appData.path() + "|" + t.install.path()));
    EXPECT_EQ(t.exit.calls, 1);
}

// A hand-off case: the box title and prompt, the expected shell open with folder placeholders, and
// the settings saved as "app|section|key|value" before the program ends.
struct HandOffRow {
    std::string name;
    std::string title;
    std::string prompt;
    std::string opened;                  // {install}, {temp} stand for the folders
    std::vector<std::string> remembered; // settings saved before the hand-off
    friend std::ostream& operator<<(std::ostream& out, const HandOffRow& row) {
        return out << row.name;
    }
};

class HandOff : public PatcherTest, public testing::WithParamInterface<HandOffRow> {};

// The launcher row hands its temp copy to ExePatcher.exe after saving the offered version. The
// installer row starts the temp installer directly and saves nothing. In both rows the installed
// file is left alone.
TEST_P(HandOff, OpensTheNewFileAndEnds) {
    const std::string name =
        GetParam().name == "Launcher" ? "Velmarin.exe" : "Velmarin(Install).exe";
    publish(name, name, "new program");
    mirror(0);
    t.install.write("ExePatcher.exe", "the patcher");
    // The hand-off reads the version it remembers from t.state.Manifest, not from the fixture's
    // manifest.
    t.state.Manifest = std::make_shared<IniClass>();
    t.state.Manifest->WriteKey(name, "Version", "1.1.0");
    EXPECT_THROW(patch(name, t.install.path(name)), ProgramEnded);
    EXPECT_EQ(t.settings.saved, GetParam().remembered);

    EXPECT_THAT(titles(), ElementsAre(GetParam().title));
    EXPECT_EQ(t.view.boxes[0].prompt, GetParam().prompt);
    EXPECT_EQ(t.view.boxes[0].style, mb::Information);
    std::string opened = GetParam().opened;
    // The rows join with '/'; the launcher with the system's separator.
    opened = std::regex_replace(opened, std::regex("\\}/"), std::string("}") + kPathSeparator);
    opened = std::regex_replace(opened, std::regex("\\{install\\}"), t.install.path());
    opened = std::regex_replace(opened, std::regex("\\{temp\\}"), t.appData.path("Temp Data"));
    EXPECT_THAT(t.shell.opened, ElementsAre(opened));
    EXPECT_FALSE(fs::exists(t.install.path(name))) << "the running program is not replaced";
    // The installer in "Temp Data" must carry the owner-execute bit.
    if (GetParam().name == "Installer") {
        // Started as a program, not handed to a viewer.
        const auto perms = fs::status(t.appData.path("Temp Data/" + name)).permissions();
        EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HandOff,
    testing::Values(
        HandOffRow{"Launcher",
                   "Velmarin needs to restart",
                   "Patch downloaded, Velmarin needs to restart for it to take effect.",
                   "{install}/ExePatcher.exe|{temp}/Velmarin.exe|Velmarin.exe|{install}",
                   {"Velmarin|Settings|LauncherHandOff|1.1.0"}},
        HandOffRow{"Installer",
                   "Velmarin Update",
                   "Update downloaded, You will need to install this update manually. Simply "
                   "install over the top of your existing Velmarin installation.",
                   "{temp}/Velmarin(Install).exe||{install}",
                   {}}),
    test::ParamName{});

// Whether ExePatcher.exe is present in the install folder, and what the shell answers when asked
// to open it.
struct PatcherProblem {
    std::string name;
    bool installed;
    bool starts;
    friend std::ostream& operator<<(std::ostream& out, const PatcherProblem& row) {
        return out << row.name;
    }
};

class HandOffWithoutPatcher : public PatcherTest,
                              public testing::WithParamInterface<PatcherProblem> {};

// A new launcher that cannot be handed over: the player is told, this launcher stays, and
// the check goes on (to the launch) instead of ending with nothing running.
TEST_P(HandOffWithoutPatcher, KeepsThisLauncherAndGoesOn) {
    // Both rows end the same way: the restart box, then a box saying the patcher could not start,
    // a log line with its path, the launcher unchanged, and no ProgramEnded. The offered version
    // is still saved, so the next start skips it.
    publish("Velmarin.exe", "Velmarin.exe", "new launcher");
    mirror(0);
    if (GetParam().installed)
        t.install.write("ExePatcher.exe", "the patcher");
    // A false answer makes the shell report that the open failed.
    t.shell.answer = GetParam().starts;
    t.state.Manifest = std::make_shared<IniClass>();
    t.state.Manifest->WriteKey("Velmarin.exe", "Version", "1.1.0");
    const std::string launcher = t.install.write("Velmarin.exe", "this launcher");

    EXPECT_NO_THROW(patch("Velmarin.exe", launcher));
    EXPECT_THAT(titles(), ElementsAre("Velmarin needs to restart", "Velmarin Update"));
    EXPECT_EQ(t.view.boxes[1].prompt,
              "ExePatcher.exe could not be started, so this version of Velmarin is kept for now.");
    EXPECT_THAT(t.log.lines, Contains("ExePatcher.exe could not be started - " +
                                      t.install.path("ExePatcher.exe")));
    EXPECT_EQ(scratch.readFile(launcher), "this launcher");
    EXPECT_EQ(t.settings.saved, std::vector<std::string>{"Velmarin|Settings|LauncherHandOff|1.1.0"})
        << "the next start does not try again";
}

INSTANTIATE_TEST_SUITE_P(Rows, HandOffWithoutPatcher,
                         testing::Values(PatcherProblem{"Missing", false, true},
                                         PatcherProblem{"WillNotStart", true, false}),
                         test::ParamName{});

// The installed patcher is a copy of this test program with its ELF version note.
#ifndef _WIN32
struct PatcherVersion {
    std::string name;
    bool installed;      // a copy of this test program, whose version note reads 7.08.09
    std::string offered; // the manifest's Version of ExePatcher.exe
    bool fetched;
    friend std::ostream& operator<<(std::ostream& out, const PatcherVersion& row) {
        return out << row.name;
    }
};

class PatcherBeforeHandOff : public PatcherTest,
                             public testing::WithParamInterface<PatcherVersion> {};

// The new launcher is handed to the patcher of its own release: a missing or older
// ExePatcher.exe is fetched first, a current one is left.
TEST_P(PatcherBeforeHandOff, FetchesAMissingOrOlderPatcherFirst) {
    const PatcherVersion& row = GetParam();
    publish("ExePatcher.exe", "ExePatcher.exe", "the release's patcher");
    publish("Velmarin.exe", "Velmarin.exe", "new launcher");
    mirror(0);
    const std::string patcher = t.install.path("ExePatcher.exe");
    if (row.installed)
        fs::copy_file(fs::read_symlink("/proc/self/exe"), patcher);
    // The original bytes, so the current-version row can prove the patcher was left untouched.
    const std::string before = row.installed ? scratch.readFile(patcher) : "";
    t.state.Manifest = std::make_shared<IniClass>();
    // The patcher's own manifest entry: installed into the install path, uncompressed, at the
    // offered version.
    t.state.Manifest->WriteKey("ExePatcher.exe", "Destination", "%INSTALLPATH%");
    t.state.Manifest->WriteKey("ExePatcher.exe", "Compressed", "False");
    t.state.Manifest->WriteKey("ExePatcher.exe", "Version", row.offered);
    t.state.Manifest->WriteKey("Velmarin.exe", "Version", "1.1.0");

    EngineSteps steps(t.ctx);
    std::string name = "Velmarin.exe";
    EXPECT_THROW(steps.PatchItem(name, t.install.path("Velmarin.exe"), false), ProgramEnded);
    // A missing or older patcher is replaced by the published one and logged once before the
    // hand-off. An equal version is neither fetched nor logged.
    EXPECT_EQ(scratch.readFile(patcher), row.fetched ? "the release's patcher" : before);
    EXPECT_EQ(std::count(t.log.lines.begin(), t.log.lines.end(),
                         "Fetching ExePatcher.exe before the hand-off"),
              row.fetched ? 1 : 0);
    // The hand-off opens exactly one program: the patcher in the install folder.
    EXPECT_THAT(t.shell.opened, ElementsAre(testing::StartsWith(patcher + "|")));
}

INSTANTIATE_TEST_SUITE_P(Rows, PatcherBeforeHandOff,
                         testing::Values(PatcherVersion{"Missing", false, "7.08.09", true},
                                         PatcherVersion{"Older", true, "7.09", true},
                                         PatcherVersion{"Current", true, "7.08.09", false}),
                         test::ParamName{});
#endif

// In a signed release the patcher fetched before the hand-off is proven by its Sha256 like any
// download: one whose bytes differ is not installed, and the launcher is not handed to it.
class SignedPatcherFetch : public PatcherTest, public testing::WithParamInterface<bool> {};

// Setting a release key switches the check to the manifest's Sha256 digests. Served bytes that
// differ leave no patcher installed, open nothing and show the integrity box. The genuine bytes
// are installed and then handed off.
TEST_P(SignedPatcherFetch, IsProvenByItsDigestBeforeTheHandOff) {
    const bool tampered = GetParam();
    const std::string served = tampered ? "another patcher" : "the release's patcher";
    publish("ExePatcher.exe", "ExePatcher.exe", served);
    publish("Velmarin.exe", "Velmarin.exe", "new launcher");
    mirror(0);
    const std::string patcher = t.install.path("ExePatcher.exe");
    t.deployment.ReleaseKey = "signed";
    t.state.Manifest = std::make_shared<IniClass>();
    auto& doc = *t.state.Manifest;
    doc.WriteKey("ExePatcher.exe", "Destination", "%INSTALLPATH%");
    doc.WriteKey("ExePatcher.exe", "Compressed", "False");
    doc.WriteKey("ExePatcher.exe", "Version", "7.08.09");
    // Both sections get digests of the genuine bytes, so only the tampered patcher's served bytes
    // fail to match.
    for (const auto& [section, bytes] :
         {std::pair<std::string, std::string>{"ExePatcher.exe", "the release's patcher"},
          {"Velmarin.exe", "new launcher"}}) {
        doc.WriteKey(section, "Sha256", Sha256Hex(t.crypto, bytes));
        doc.WriteKey(section, "InstalledSha256", Sha256Hex(t.crypto, bytes));
    }
    doc.WriteKey("Velmarin.exe", "Version", "1.1.0");

    EngineSteps steps(t.ctx);
    std::string name = "Velmarin.exe";
    if (tampered) {
        steps.PatchItem(name, t.install.path("Velmarin.exe"), false);
        EXPECT_FALSE(fs::exists(patcher));
        EXPECT_TRUE(t.shell.opened.empty());
        ASSERT_FALSE(t.view.boxes.empty());
        EXPECT_EQ(t.view.boxes[0].title, "Integrity Check Failed");
    } else {
        EXPECT_THROW(steps.PatchItem(name, t.install.path("Velmarin.exe"), false), ProgramEnded);
        EXPECT_EQ(scratch.readFile(patcher), "the release's patcher");
        EXPECT_THAT(t.shell.opened, ElementsAre(testing::StartsWith(patcher + "|")));
    }
}

// Names the two instances Tampered and Genuine instead of numbering them.
INSTANTIATE_TEST_SUITE_P(Rows, SignedPatcherFetch, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "Tampered" : "Genuine");
                         });

// A manifest entry that must be refused. The target is relative to the install folder's parent,
// with {install} standing for the install folder's name, so rows can name siblings and parents.
// The client name defaults to the usual one.
struct UnsafeRow {
    std::string name;
    std::string component;
    std::string target; // below the install folder's parent
    std::string clientExeName = "Radirudu-VE";
    friend std::ostream& operator<<(std::ostream& out, const UnsafeRow& row) {
        return out << row.name;
    }
};

class UnsafeEntry : public PatcherTest, public testing::WithParamInterface<UnsafeRow> {};

TEST_P(UnsafeEntry, IsRefusedWithNothingFetchedOrWritten) {
    const UnsafeRow& row = GetParam();
    // With the install at "/p/inst", the sibling row becomes "/p/inst2/x.ini" and the climbing row
    // "/p/inst/Data/../../x.ini".
    const std::string installName = fs::path(t.install.path()).filename().string();
    std::string target = fs::path(t.install.path()).parent_path().string() + "/" +
                         std::regex_replace(row.target, std::regex("\\{install\\}"), installName);
    t.texts.ClientExeName = row.clientExeName;
    publish(row.component, row.component, "payload");
    mirror(0);

    // Every row is published and served, so the empty request list shows that refusal comes before
    // any download.
    patch(row.component, target);

    EXPECT_THAT(t.log.lines, ElementsAre("Refused unsafe manifest entry - " + row.component));
    EXPECT_THAT(requestedPaths(), ElementsAre());
    EXPECT_TRUE(t.view.boxes.empty());
    EXPECT_FALSE(fs::is_regular_file(target));
    EXPECT_FALSE(t.state.PatchAborted);
}

// The rows cover a separator, colon, "." or ".." in the name ("..comp" is ".." once ".comp" is
// stripped). They also cover targets that climb out, share only a name prefix, or are the install
// folder itself, and a client name that climbs out.
INSTANTIATE_TEST_SUITE_P(
    Rows, UnsafeEntry,
    testing::Values(UnsafeRow{"SlashInName", "Data/x.ini", "{install}/Data/x.ini"},
                    UnsafeRow{"BackslashInName", "..\\x.ini", "{install}/x.ini"},
                    UnsafeRow{"ColonInName", "C:x.ini", "{install}/x.ini"},
                    UnsafeRow{"Dot", ".", "{install}/x.ini"},
                    UnsafeRow{"DotDot", "..", "{install}/x.ini"},
                    UnsafeRow{"DotDotOnceCompIsGone", "..comp", "{install}/x.ini"},
                    UnsafeRow{"TargetClimbsOut", "x.ini", "{install}/Data/../../x.ini"},
                    UnsafeRow{"TargetInASiblingWithTheSamePrefix", "x.ini", "{install}2/x.ini"},
                    UnsafeRow{"TargetIsTheInstallFolder", "x.ini", "{install}"},
                    UnsafeRow{"ClientNameClimbsOut", "Radirudu-VE.exe", "{install}/Radirudu-VE.exe",
                              "../escaped"}),
    test::ParamName{});

// A target with "./" and "x/.." that normalizes to a path inside the install folder passes and
// logs nothing.
TEST_F(PatcherTest, SafeEntriesPass) {
    EXPECT_TRUE(IsSafeComponent(t.ctx, "Skills.ini", t.install.path("Data/Skills.ini")));
    EXPECT_TRUE(IsSafeComponent(t.ctx, "a.ini", t.install.path("Data/./x/../a.ini")));
    EXPECT_TRUE(t.log.lines.empty());
}

// The error number the injected fault raises, and how many boxes the patcher should show before
// giving up.
struct FaultRow {
    std::string name;
    // The file system's operation that fails; "write": the disk fills up after 7 bytes.
    std::string operation;
    std::int32_t number;
    std::size_t questions;
    friend std::ostream& operator<<(std::ostream& out, const FaultRow& row) {
        return out << row.name;
    }
};

class InstallFault : public PatcherTest, public testing::WithParamInterface<FaultRow> {};

// The fault hits only files in "Data", so the download succeeds and the install fails. Either way
// the old file stays, no staging file remains, the run goes on, and the exit status marks
// components as left.
TEST_P(InstallFault, LeavesTheOldFileAndNoTemporaryFile) {
    publish("Skills.ini", "Skills.ini", "new version of the file");
    mirror(0);
    const std::string folder = t.install.path("Data");
    const std::string target = t.install.write("Data/Skills.ini", "old");
    // Compares the parent folder exactly, so files in "Temp Data" and deeper folders are not
    // failed.
    const auto inFolder = [&](const std::string& path) {
        return fs::path(path).parent_path() == folder;
    };
    t.files.beforeChange = [&](const std::string& operation, const std::string& path) {
        if (operation == GetParam().operation && inFolder(path))
            throw NumberedError::runtime(GetParam().number, operation);
    };
    // "write" has no throwing operation; instead writes into "Data" fail once 7 bytes are written,
    // like a full disk.
    if (GetParam().operation == "write") {
        t.files.failAfter = 7;
        t.files.fails = inFolder;
    }

    patch("Skills.ini", target);

    EXPECT_EQ(scratch.readFile(target), "old");
    EXPECT_THAT(leftovers(folder), ElementsAre());
    EXPECT_EQ(t.view.boxes.size(), GetParam().questions);
    EXPECT_FALSE(t.state.PatchAborted);
    EXPECT_EQ(t.state.ExitStatus, exit_status::ComponentsLeft);
    // Why the component was left is in the log.
    const std::string reason = GetParam().questions == 0
                                   ? "Update not installed - " + target + " - " +
                                         runtimeErrorDescription(GetParam().number)
                                   : "File still in use, update skipped - " + target;
    EXPECT_THAT(t.log.lines, Contains(reason));
}

// Permission denied while staging or renaming is treated as a file in use and asks
// kFileInUseQuestions times. Access, device and disk-full errors show nothing and go straight to
// the log.
INSTANTIATE_TEST_SUITE_P(
    Rows, InstallFault,
    testing::Values(
        FaultRow{"StagingDenied", "stageFile", err::PermissionDenied, kFileInUseQuestions},
        FaultRow{"StagingFails", "stageFile", err::PathFileAccessError, 0},
        FaultRow{"RenameDenied", "replaceFile", err::PermissionDenied, kFileInUseQuestions},
        FaultRow{"RenameFails", "replaceFile", err::DeviceIoError, 0},
        FaultRow{"DiskFull", "write", err::DiskFull, 0}),
    test::ParamName{});

// Each mirror reads the request and never replies, with a 200 ms timeout. Only four check-file
// requests are made across two components, so a silent mirror is asked once per run, and both
// components end as failed checks.
TEST_F(PatcherTest, SilentMirrorsCostOneTimeOutEachForTheWholeRun) {
    // Every mirror reads the request and never answers.
    for (std::size_t i = 0; i < t.deployment.Mirrors.size(); ++i) {
        const std::string check = "/m" + std::to_string(i) + "//check.dat";
        server.serve(check, TestReply(200, "", Misbehaviour::NeverAnswer));
        const std::string url = server.url(check);
        // Dropping "/check.dat" leaves an address ending "/m<i>/". The patcher appends
        // "/check.dat" to it, which gives the served "//check.dat".
        t.deployment.Mirrors[i] = url.substr(0, url.size() - std::string("/check.dat").size());
    }
    t.inetCheckPass.setRequestTimeout(std::chrono::milliseconds(200));
    publish("One.ini", "One.ini", "one");
    publish("Two.ini", "Two.ini", "two");
    t.picks = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    const std::string one = t.install.write("Data/One.ini", "old one");
    const std::string two = t.install.write("Data/Two.ini", "old two");

    const auto started = std::chrono::steady_clock::now();
    patch("One.ini", one);
    patch("Two.ini", two);
    const auto elapsed = std::chrono::steady_clock::now() - started;

    // Four timeouts of 200 ms plus 1500 ms of slack make the 2300 ms bound.
    EXPECT_LT(elapsed, std::chrono::milliseconds(4 * 200 + 1500));
    const auto paths = requestedPaths();
    EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                            [](const std::string& p) { return p.ends_with("/check.dat"); }),
              4);
    EXPECT_THAT(titles(), ElementsAre("Integrity Check Failed", "Integrity Check Failed"));
    EXPECT_EQ(scratch.readFile(one), "old one");
    EXPECT_EQ(scratch.readFile(two), "old two");
}

// Uncompressed bytes served as ".comp" fail to expand. The failure is logged once and only that
// component is left; the next one still installs.
TEST_F(PatcherTest, ADownloadThatDoesNotExpandIsOneFailedComponent) {
    publish("Help.chm", "Help.chm.comp", "this was never compressed");
    publish("Skills.ini", "Skills.ini", "new skills");
    mirror(0);
    const std::string manual = t.install.write("Help.chm", "old manual");
    const std::string skills = t.install.write("Data/Skills.ini", "old skills");

    patch("Help.chm", manual, true);
    patch("Skills.ini", skills);

    EXPECT_EQ(scratch.readFile(manual), "old manual");
    EXPECT_EQ(scratch.readFile(skills), "new skills") << "the check goes on";
    EXPECT_EQ(std::count_if(t.log.lines.begin(), t.log.lines.end(),
                            [](const std::string& line) {
                                return line.starts_with("Could not expand - Help.chm.comp - ");
                            }),
              1);
    EXPECT_FALSE(t.state.PatchAborted);
    EXPECT_EQ(t.state.ExitStatus, exit_status::ComponentsLeft);
}

// The download file fails after 5 bytes. The run aborts with the connection box carrying the disk
// error, the log repeats the text with the two carriage returns as blanks, and the partial
// download is removed.
TEST_F(PatcherTest, AFullDiskDuringTheDownloadIsLoggedWithTheReason) {
    publish("Skills.ini", "Skills.ini", "new skills");
    mirror(0);
    const std::string target = t.install.write("Data/Skills.ini", "old skills");
    const std::string download = t.appData.path("Temp Data/Skills.ini");
    t.files.failAfter = 5;
    t.files.fails = [&](const std::string& path) {
        return path == download;
    };

    patch("Skills.ini", target);

    EXPECT_EQ(scratch.readFile(target), "old skills");
    EXPECT_TRUE(t.state.PatchAborted);
    EXPECT_EQ(t.state.ExitStatus, exit_status::ComponentsLeft);
    ASSERT_EQ(t.view.boxes.size(), 1u);
    EXPECT_EQ(t.view.boxes[0].title, "Could not connect, please retry with a different server");
    EXPECT_THAT(t.view.boxes[0].prompt,
                EndsWith("\r\n\r\nError: Cannot write file to disk.\r\rError 61: Disk full"));
    EXPECT_THAT(t.log.lines,
                Contains("Download failed - Cannot write file to disk.  Error 61: Disk full"));
    EXPECT_FALSE(fs::exists(download));
    EXPECT_THAT(leftovers(t.appData.path("Temp Data")), ElementsAre());
}

// The expanded file fails after 1000 of its 5000 bytes. The component is left with a "Could not
// expand" log line, the run goes on, and no partial or staged file remains.
TEST_F(PatcherTest, AFullDiskDuringTheExpansionLeavesTheComponent) {
    publish("Help.chm", "Help.chm.comp", compressedDownload(test::noise(5000)));
    mirror(0);
    const std::string target = t.install.write("Help.chm", "old manual");
    const std::string expanded = t.appData.path("Temp Data/Help.chm");
    t.files.failAfter = 1000;
    t.files.fails = [&](const std::string& path) {
        return path == expanded;
    };

    patch("Help.chm", target, true);

    EXPECT_EQ(scratch.readFile(target), "old manual");
    EXPECT_FALSE(t.state.PatchAborted) << "the check goes on with the next component";
    EXPECT_EQ(t.state.ExitStatus, exit_status::ComponentsLeft);
    EXPECT_THAT(t.log.lines, Contains("Could not expand - Help.chm.comp - Disk full"));
    EXPECT_FALSE(fs::exists(expanded));
    EXPECT_THAT(leftovers(t.appData.path("Temp Data")), ElementsAre());
}

// The name a component has on disk, and the path it must have in the request.
struct EncodedNameRow {
    std::string name;
    std::string component;
    std::string onTheWire;
    friend std::ostream& operator<<(std::ostream& out, const EncodedNameRow& row) {
        return out << row.name;
    }
};

class EncodedName : public PatcherTest, public testing::WithParamInterface<EncodedNameRow> {};

TEST_P(EncodedName, GoesIntoTheAddressEncodedAndOntoDiskAsItIs) {
    const EncodedNameRow& row = GetParam();
    // The server matches the path as sent, so only the right encoding finds the file.
    TestReply reply(200, "new bytes");
    reply.ignoreRange = true;
    // Served only at the encoded path, so a request with the raw or wrongly encoded name finds
    // nothing.
    server.serve("/client/" + row.onTheWire, reply);
    manifest.WriteKey(row.component, "Checksum", checksumOf("new bytes"));
    mirror(0);
    const std::string url = server.url("/client/" + row.onTheWire);
    // The base is the served URL minus "/" and the encoded name.
    t.state.ServerBaseUrl = url.substr(0, url.size() - row.onTheWire.size() - 1);
    const std::string target = t.install.path("Data/" + row.component);

    patch(row.component, target);

    // Google Test builds the streamed message only when the expectation fails, which is exactly
    // when a first box exists to print.
    EXPECT_TRUE(t.view.boxes.empty()) << t.view.boxes[0].prompt;
    EXPECT_EQ(scratch.readFile(target), "new bytes");
}

// A blank becomes %20, a byte above 127 its hex value (%E9), "%" becomes %25, and letters, digits,
// "-" and "_" stay as they are. Non-Windows builds add "#", "?" and a tab.
std::vector<EncodedNameRow> encodedNameRows() {
    std::vector<EncodedNameRow> rows{{"Blank", "My File.ini", "My%20File.ini"},
                                     {"ByteAbove127", "Caf\xE9.ini", "Caf%E9.ini"},
                                     {"Percent", "100%.ini", "100%25.ini"},
                                     {"Plain", "Plain-Name_1.ini", "Plain-Name_1.ini"}};
#ifndef _WIN32
    // A Windows file name holds neither a question mark nor a control character.
    rows.push_back({"HashAndQuestionMark", "a#b?.ini", "a%23b%3F.ini"});
    rows.push_back({"ControlCharacter", "Tab\tName.ini", "Tab%09Name.ini"});
#endif
    return rows;
}

// Each row runs as its own test, named by the row's name.
INSTANTIATE_TEST_SUITE_P(Names, EncodedName, testing::ValuesIn(encodedNameRows()),
                         test::ParamName{});

} // namespace
} // namespace velmarin
