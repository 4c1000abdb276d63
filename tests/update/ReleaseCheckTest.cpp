/*
 * Runs a signed release end to end. The fixture serves a manifest signed with a freshly generated
 * key, its signature, copies on the mirrors and one compressed component through the fake server.
 * It then runs frmMainCheck::CheckForUpdates to the end and inspects the install, the log, the
 * message boxes, the stored serial and the requested paths. Each SignedReleaseAttack row changes
 * one fixture field before check() and expects a refusal, either at the manifest or at the
 * component, with Game.ini left as it was. SignedReleaseRepair rows expect repair mode to fetch
 * the component only when the installed bytes are missing or differ from the release.
 */
#include "update/ReleaseCheck.h"

#include "EngineFixture.h"
#include "codec/CodecTestFiles.h"
#include "codec/SignedRelease.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "publish/ReleaseSigning.h"
#include "support/ParamName.h"
#include "update/EngineSteps.h"
#include "update/UpdateText.h"

#include <array>

#include <gmock/gmock.h>
#include <zlib.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The offer is Version=2 and the install holds Version=1, so Game.ini is out of date before every
// check.
const std::string kOffered = "[Version]\r\nVersion=2\r\n";
const std::string kInstalledBefore = "[Version]\r\nVersion=1\r\n";

// Other bytes with the CRC-32 of `original`: the last four bytes of `prefix` + 4 are chosen
// by running the reflected CRC register backwards from the wanted value.
std::string sameCrc32(const std::string& prefix, const std::string& original) {
    // This is the reflected CRC-32 table for the polynomial 0xEDB88320, the same one zlib's crc32
    // uses.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    auto crc = [](const std::string& bytes) {
        return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                  static_cast<uInt>(bytes.size())));
    };
    // zlib returns the register xor 0xFFFFFFFF; undoing that gives the raw register after the
    // prefix and after the original.
    const std::uint32_t before = crc(prefix) ^ 0xFFFFFFFFu;
    std::uint32_t wanted = crc(original) ^ 0xFFFFFFFFu;
    // Each forward step shifts the register right by eight and xors in a table entry. So the new
    // top byte is the top byte of that entry, and those top bytes are distinct across all 256
    // entries. Matching the top byte finds the entry, and undoing the xor and shift recovers the
    // earlier register. After four steps, wanted is what the register xor the four new bytes must
    // equal.
    for (int step = 0; step < 4; ++step) {
        std::uint32_t index = 0;
        while ((table[index] >> 24) != (wanted >> 24))
            ++index;
        wanted = ((wanted ^ table[index]) << 8) | index;
    }
    // Xoring with the register after the prefix gives the four bytes that move it to the
    // original's CRC.
    const std::uint32_t tail = wanted ^ before;
    std::string forged = prefix;
    // The bytes are written least significant first, the order in which the reflected register
    // consumes them.
    for (int shift = 0; shift < 32; shift += 8)
        forged += static_cast<char>((tail >> shift) & 0xFF);
    return forged;
}

std::string compressedDownload(const std::string& bytes) {
    std::string packed;
    // The download holds the expanded length as four little-endian bytes, followed by the zlib
    // output.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (int shift = 0; shift < 32; shift += 8)
        packed += static_cast<char>((size >> shift) & 0xFF);
    return packed + zlibCompress(bytes);
}

// A signed release with one out-of-date compressed component, "Game.ini", served by the main
// server and four agreeing mirrors, checked by the real driver, probes and patcher.
class SignedReleaseCheck : public EngineFixture {
public:
    SignedReleaseCheck() {
        serveMirrors();
        install.write("Data/Game.ini", kInstalledBefore);
        // The deployment trusts only key's public text. sha256 covers the compressed download, and
        // installedSha256 covers the expanded bytes.
        deployment.ReleaseKey = publish::publicKeyText(key);
        download = compressedDownload(kOffered);
        sha256 = Sha256Hex(crypto, download);
        installedSha256 = Sha256Hex(crypto, kOffered);
    }

    std::string manifest() const {
        // FileCrcHex takes a path, so the download goes through a scratch file. Checksum is the
        // MD5 text of the CRC text, the salt and the CRC text again.
        const std::string crc = FileCrcHex(scratch.write("crc", download));
        std::string text = "[Assets]\r\n[Game.ini]\r\nDestination=%INSTALLPATH%\\Data\r\n"
                           "Compressed=True\r\nVersion=2\r\nChecksum=" +
                           TextMD5(crc + deployment.ChecksumSalt + crc) + "\r\nSha256=" + sha256 +
                           "\r\nInstalledSha256=" + installedSha256 + "\r\n";
        for (int i = 0; i < 9; ++i)
            text += "[Note" + std::to_string(i) + ".txt]\r\nCompressed=False\r\n";
        // serial and expires are fields, so rows can change the Release section before check()
        // builds it.
        return text + "[Release]\r\nCompressed=false\r\nSerial=" + serial +
               "\r\nExpires=" + expires + "\r\n";
    }

    // Publishes the release as the tool does, with what a row changed, and runs the check.
    int check() {
        // The signature is made over signedFile before alterUpdateFile runs, so an altered file is
        // served under a signature that no longer covers it.
        const std::string signedFile = updateFile(manifest());
        const std::string served = alterUpdateFile ? alterUpdateFile(signedFile) : signedFile;
        server.serve("/main/check.dat", {200, "Pass"});
        server.serve("/main/Update.ini", {200, served});
        std::string signature = WriteSignatureFile(signer->sign(signedFile));
        if (alterSignature)
            signature = alterSignature(signature);
        // An emptied signature is served as 404, as if no signature file existed.
        server.serve("/main/Update.ini.sig", {signature.empty() ? 404 : 200, signature});
        // Every mirror serves the same possibly altered file, so agreement between the mirrors
        // never tells an altered release apart.
        for (std::size_t i = 0; i < deployment.Mirrors.size(); ++i)
            server.serve("/m" + std::to_string(i) + "//Update.ini", {200, served});
        server.serve("/main/Game.ini.comp",
                     {200, servedDownload.empty() ? download : servedDownload});
        // untilEnd returns the exit status the run ended with.
        return untilEnd([this] { driver.CheckForUpdates(); });
    }
    bool fetched(const std::string& path) const {
        const auto paths = requestedPaths();
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    }
    std::string keptSerial() const {
        // The serial is stored under "Release Serials", keyed by ReleaseSerialKey of the install
        // path.
        return settings.getSetting(process.baseName(), "Release Serials",
                                   ReleaseSerialKey(texts.InstallPath), "");
    }

    static publish::SigningKey newKey(const ScratchFolder& folder, const std::string& name) {
        std::string problem;
        return *publish::SigningKey::generate(folder.path(name), problem);
    }

    ScratchFolder scratch;
    publish::SigningKey key = newKey(scratch, "release.pem");
    publish::SigningKey otherKey = newKey(scratch, "other.pem");
    // Rows can point this at otherKey while the deployment still trusts only key.
    const publish::SigningKey* signer = &key;
    std::string serial = "1000";
    std::string expires = "2099-01-01T00:00:00Z";
    std::string download;
    std::string servedDownload;
    std::string sha256;
    std::string installedSha256;
    std::function<std::string(std::string)> alterUpdateFile;
    std::function<std::string(std::string)> alterSignature;
    EngineSteps engine{ctx};
    // The driver takes engine, which is declared first and so is built first.
    frmMainCheck driver{ctx, engine};
};

TEST_F(SignedReleaseCheck, InstallsASignedReleaseAndKeepsItsSerialForThisInstall) {
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(install.read("Data/Game.ini"), kOffered);
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(keptSerial(), "1000");
    EXPECT_THAT(log.lines, Not(Contains(HasSubstr("Release check failed"))));
    // Another install path keeps its own serial.
    EXPECT_NE(ReleaseSerialKey(texts.InstallPath), ReleaseSerialKey(texts.InstallPath + "2"));
}

TEST_F(SignedReleaseCheck, TheSameSerialAgainAndARotatedKeyAreAccepted) {
    // Storing the same serial beforehand shows that an equal serial is accepted. ReleaseKey lists
    // two keys separated by ", ", and the second one signed.
    settings.saveSetting(process.baseName(), "Release Serials", ReleaseSerialKey(texts.InstallPath),
                         "1000");
    deployment.ReleaseKey = publish::publicKeyText(otherKey) + ", " + publish::publicKeyText(key);
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(install.read("Data/Game.ini"), kOffered);
}

TEST_F(SignedReleaseCheck, WithoutAReleaseKeyNoSignatureIsAskedFor) {
    deployment.ReleaseKey.clear();
    alterSignature = [](std::string) {
        return std::string();
    };
    // Without a key, a wrong Sha256 still installs, no signature is fetched and no serial is kept.
    sha256 = "not checked";
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(install.read("Data/Game.ini"), kOffered);
    EXPECT_FALSE(fetched("/main/Update.ini.sig"));
    EXPECT_EQ(keptSerial(), "");
}

struct Attack {
    std::string name;
    // mount changes the fixture before check() reads its fields.
    void (*mount)(SignedReleaseCheck&);
    // Refused before anything is fetched ("Error" box), or at the component ("Integrity Check
    // Failed" box naming it).
    bool refusedAtManifest;
    // logged is the text expected after "Release check failed - ".
    std::string logged;
};

class SignedReleaseAttack : public SignedReleaseCheck,
                            public testing::WithParamInterface<Attack> {};

TEST_P(SignedReleaseAttack, IsRefusedWithNothingInstalled) {
    GetParam().mount(*this);
    // The client starts all the same; the exit status says what was left.
    EXPECT_EQ(check(), GetParam().refusedAtManifest ? exit_status::ManifestRefused
                                                    : exit_status::ComponentsLeft);
    // The client is opened once whether or not the release was refused.
    EXPECT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(install.read("Data/Game.ini"), kInstalledBefore);
    // No staged .velmarin-new file is left beside the component.
    EXPECT_FALSE(std::filesystem::exists(install.path("Data/Game.ini.velmarin-new")));
    EXPECT_THAT(log.lines, Contains(HasSubstr("Release check failed - " + GetParam().logged)));
    ASSERT_EQ(view.boxes.size(), 1u);
    if (GetParam().refusedAtManifest) {
        EXPECT_EQ(view.boxes[0].title, "Error");
        EXPECT_THAT(log.lines, Contains("Error decoding update file, bailing out..."));
        EXPECT_FALSE(fetched("/main/Game.ini.comp"));
        // A release refused at the manifest never fetches the component and never stores its
        // serial.
        EXPECT_NE(keptSerial(), "1000"); // a refused release is never remembered
    } else {
        EXPECT_EQ(view.boxes[0].title, "Integrity Check Failed");
        EXPECT_EQ(view.boxes[0].prompt, "Game.ini failed to pass it's integrity check, for "
                                        "security reasons updating this file has been aborted.");
    }
    EXPECT_THAT(log.lines, Not(Contains("CRITICAL ERROR YO")));
}

// Each attack as the server would mount it. (Lambdas inside INSTANTIATE_TEST_SUITE_P trip
// -Wshadow, so they are functions.)
void tamperUpdateFile(SignedReleaseCheck& release) {
    release.alterUpdateFile = [&release](std::string) {
        // The manifest is re-packed with Game.ini's version changed, while the signature still
        // covers the original.
        return release.updateFile(replaceAll(release.manifest(), "Version=2", "Version=3"));
    };
}
void tamperSignature(SignedReleaseCheck& release) {
    release.alterSignature = [](std::string text) {
        // The character at index 10 always changes: an 'A' becomes 'B', and anything else becomes
        // 'A'.
        text[10] = text[10] == 'A' ? 'B' : 'A';
        return text;
    };
}
void signWithAnotherKey(SignedReleaseCheck& release) {
    release.signer = &release.otherKey;
}
void dropSignature(SignedReleaseCheck& release) {
    release.alterSignature = [](std::string) {
        return std::string();
    };
}
void replayOlderSerial(SignedReleaseCheck& release) {
    // The stored serial 1001 is newer than the release's 1000, so this release reads as a replay
    // of an older one.
    release.settings.saveSetting(release.process.baseName(), "Release Serials",
                                 ReleaseSerialKey(release.texts.InstallPath), "1001");
}
void expire(SignedReleaseCheck& release) {
    release.expires = "2020-01-01T00:00:00Z";
}
void dropSerial(SignedReleaseCheck& release) {
    release.serial = "";
}
void swapForSameCrc32(SignedReleaseCheck& release) {
    // Different expanded contents are packed, then padded so their CRC-32 equals the genuine
    // download's. The CRC-based Checksum therefore passes, and only Sha256 tells them apart.
    release.servedDownload =
        sameCrc32(compressedDownload("[Version]\r\nVersion=9\r\n"), release.download);
}
void misstateInstalledDigest(SignedReleaseCheck& release) {
    // InstalledSha256 now names other expanded bytes, so the genuine Version=2 expansion fails it.
    release.installedSha256 = Sha256Hex(release.crypto, "[Version]\r\nVersion=3\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SignedReleaseAttack,
    testing::Values(
        Attack{"TamperedUpdateFile", tamperUpdateFile, true, "the update file is not signed"},
        Attack{"TamperedSignature", tamperSignature, true, "the update file is not signed"},
        Attack{"SignatureByAnotherKey", signWithAnotherKey, true, "the update file is not signed"},
        Attack{"SignatureMissing", dropSignature, true, "the signature file is missing"},
        Attack{"OlderSerialReplayed", replayOlderSerial, true,
               "serial 1000 is older than serial 1001"},
        Attack{"Expired", expire, true, "the release expired at 2020-01-01T00:00:00Z"},
        Attack{"NoSerial", dropSerial, true, "the release has no readable Serial"},
        Attack{"SameCrc32SwapWithMirrorsAgreeing", swapForSameCrc32, false,
               "Game.ini does not match its Sha256"},
        Attack{"ExpansionDiffersFromInstalledSha256", misstateInstalledDigest, false,
               "Game.ini does not match its InstalledSha256"}),
    ParamName());

struct RepairCase {
    std::string name;
    std::optional<std::string> installed; // nothing: the file was deleted
    bool fetched;
};

class SignedReleaseRepair : public SignedReleaseCheck,
                            public testing::WithParamInterface<RepairCase> {};

TEST_P(SignedReleaseRepair, FetchesWhatDiffersFromTheReleaseWhateverItsVersion) {
    // The damaged row still holds Version=2, so a version comparison alone would call it current.
    // The intact row must fetch nothing.
    state.Repair = true;
    if (GetParam().installed)
        install.write("Data/Game.ini", *GetParam().installed);
    else
        std::filesystem::remove(install.path("Data/Game.ini"));
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(fetched("/main/Game.ini.comp"), GetParam().fetched);
    EXPECT_EQ(install.read("Data/Game.ini"), kOffered);
    EXPECT_TRUE(view.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SignedReleaseRepair,
    testing::Values(RepairCase{"DamagedFileWithTheRightVersion", kOffered + "; damaged\r\n", true},
                    RepairCase{"DeletedFile", std::nullopt, true},
                    RepairCase{"IntactInstallFetchesNothing", kOffered, false}),
    ParamName());

} // namespace
} // namespace velmarin::test
