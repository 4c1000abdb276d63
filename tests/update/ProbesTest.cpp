/*
 * Tests the probes that decide whether an installed component is already current for its manifest
 * entry, and the EngineSteps calls that feed those probes. Each test writes files into the scratch
 * install of UpdateTestContext, builds an entry with offer, and checks the probe's true or false
 * answer or the NumberedError it throws. The versions in these tests are read as numbers, and a
 * component counts as current when its installed value reaches the offered one. The manual is the
 * exception: its CRC text must match exactly. The last two tests go through EngineSteps, which
 * reads the manifest held in t.state and answers false at once after an abort.
 */
#include "update/Probes.h"

#include "UpdateTestContext.h"
#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "codec/cCRC32.h"
#include "update/EngineSteps.h"

#include <filesystem>

#include <gtest/gtest.h>

// This test program carries the version 3.1.2.7 in the note our executables carry, so a copy
// of it is an executable component with version information.
asm(".pushsection .note.velmarin.version,\"a\",@note\n"
    ".balign 4\n"
    ".long 9\n.long 8\n.long 1\n"
    ".asciz \"Velmarin\"\n.balign 4\n"
    ".short 3, 1, 2, 7\n"
    ".balign 4\n.popsection\n");

namespace velmarin {
namespace {

namespace fs = std::filesystem;

class ProbesTest : public testing::Test {
protected:
    // The manifest's entry for a section that offers `version`.
    static manifest::Entry offer(const std::string& section, const std::string& version) {
        // Only the section and the version differ between tests; the other fields stay fixed.
        return {section, "%INSTALLPATH%", "false", version, ""};
    }
    // data("") gives the Data folder itself, which PackedDataMissingIsNotCreated creates.
    std::string data(const std::string& name) const { return t.install.path("Data/" + name); }
    // A copy of this test program, which carries the version 3.1.2.7.
    std::string versionedCopy(const std::string& name) {
        const std::string path = t.install.path(name);
        // /proc/self/exe is the running test binary, so the copy carries the version note from the
        // asm block. overwrite_existing lets one test copy to a name that already exists.
        fs::copy_file("/proc/self/exe", path, fs::copy_options::overwrite_existing);
        return path;
    }

    test::UpdateTestContext t;
    // The tests change t.texts after this is built and expect the probe to see the change.
    InstalledCopy installed{t.files, t.profiles, t.texts};
};

TEST_F(ProbesTest, LauncherReadsOnlyMajorAndMinorAsANumber) {
    const auto offered = [](const std::string& version) {
        return offer("Velmarin(Install).exe", version);
    };
    // The minor part is read as a decimal fraction: {1, 10, 0} reads as 1.10, which is 1.1. That
    // is below 1.2 but equal to 1.1. The build part, such as 31 in {2, 5, 31}, is ignored.
    EXPECT_FALSE(LauncherProbe({1, 10, 0}, offered("1.2"))) << "minor 10 reads as .1";
    EXPECT_TRUE(LauncherProbe({1, 10, 0}, offered("1.1")));
    EXPECT_TRUE(LauncherProbe({2, 5, 31}, offered("2.5")));
    EXPECT_FALSE(LauncherProbe({2, 5, 31}, offered("2.6")));
}

TEST_F(ProbesTest, ExecutableReadsTheFileVersionOfTheTarget) {
    const std::string target = versionedCopy("velmirc.ocx");
    EXPECT_TRUE(ExecutableProbe(installed, offer("velmirc.ocx", "3.1.2"), target));
    EXPECT_FALSE(ExecutableProbe(installed, offer("velmirc.ocx", "3.1.5"), target))
        << "build 2 against 5";
    // A missing target answers false; it does not throw.
    EXPECT_FALSE(
        ExecutableProbe(installed, offer("velmirc.ocx", "3.1.5"), t.install.path("missing.ocx")));
}

TEST_F(ProbesTest, ExecutableReadsTheClientUnderItsOwnName) {
    t.texts.ClientExeName = "MyClient";
    // The target itself has no version, so a true answer can only come from reading the copy named
    // after ClientExeName.
    const std::string target = t.install.write("Radirudu-VE.exe", "no version here");
    versionedCopy("MyClient.exe");
    EXPECT_TRUE(ExecutableProbe(installed, offer("Radirudu-VE.exe", "3.1.2"), target));
}

TEST_F(ProbesTest, ExecutableWithoutVersionInformationRaises) {
    const std::string target = t.install.write("ExePatcher.exe", "no version here");
    EXPECT_THROW(ExecutableProbe(installed, offer("ExePatcher.exe", "1.0.0"), target),
                 NumberedError);
}

TEST_F(ProbesTest, ManualComparesItsCrcTextExactly) {
    EXPECT_FALSE(ManualProbe(installed, offer("Help.chm", ""))) << "missing";
    const std::string manual = t.install.write("Help.chm", "manual pages");
    const std::string crc = FileCrcHex(manual);
    EXPECT_TRUE(ManualProbe(installed, offer("Help.chm", crc)));
    std::string lower = crc;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // This guards the next check: if the CRC text had no letters, its lowercase form would be the
    // same string and would prove nothing.
    ASSERT_NE(lower, crc);
    EXPECT_FALSE(ManualProbe(installed, offer("Help.chm", lower)));
}

TEST_F(ProbesTest, ChatTextComparesItsMarkedVersion) {
    const auto offered = [](const std::string& version) {
        return offer("velmirc_text.xml", version);
    };
    EXPECT_FALSE(ChatTextProbe(installed, offered(""))) << "missing";
    t.install.write("Data/velmirc_text.xml", "<texts><version>1.5</version><a/></texts>");
    // The installed 1.5 is at least 0, so it is current. Against 1.6 it falls short.
    EXPECT_TRUE(ChatTextProbe(installed, offered(""))) << "an empty offer reads 0";
    EXPECT_TRUE(ChatTextProbe(installed, offered("1.5")));
    EXPECT_FALSE(ChatTextProbe(installed, offered("1.6")));
    t.install.write("Data/velmirc_text.xml", "<texts/>");
    // With no version element the file reads 0, which reaches "0" but not "0.1".
    EXPECT_TRUE(ChatTextProbe(installed, offered("0"))) << "no version part reads 0";
    EXPECT_FALSE(ChatTextProbe(installed, offered("0.1")));
}

TEST_F(ProbesTest, IniFileWithoutVersionReadsZero) {
    const auto offered = [](const std::string& version) {
        return offer("Skills.ini", version);
    };
    EXPECT_TRUE(IniFileProbe(installed, offered("0"))) << "missing file";
    // A Version key in any section other than [Version] is ignored, so the file reads 0.
    t.install.write("Data/Skills.ini", "[Other]\r\nVersion=4\r\n");
    EXPECT_TRUE(IniFileProbe(installed, offered("0"))) << "missing section";
    EXPECT_FALSE(IniFileProbe(installed, offered("1")));
    // The section and key are still found with a different case and spaces around "=", and 2.0
    // reads as the number 2.
    t.install.write("Data/Skills.ini", "[version]\r\nVERSION = 2.0\r\n");
    EXPECT_TRUE(IniFileProbe(installed, offered("2")));
    EXPECT_FALSE(IniFileProbe(installed, offered("2.1")));
}

TEST_F(ProbesTest, PackedDataComparesItsHeaderVersion) {
    t.install.write("Data/VoduzuzeZaru001.vmd", "[Version=1.3][Total=0]");
    // The numbers are compared, not the text, so 1.3 equals "1.30".
    EXPECT_TRUE(PackedDataProbe(installed, offer("VoduzuzeZaru001.vmd", "1.30")));
    EXPECT_FALSE(PackedDataProbe(installed, offer("VoduzuzeZaru001.vmd", "1.4")));
}

TEST_F(ProbesTest, PackedDataMissingIsNotCreated) {
    fs::create_directories(data(""));
    // The Data folder exists but the file does not. The probe answers false and must not leave an
    // empty file behind.
    EXPECT_FALSE(PackedDataProbe(installed, offer("VoduzuzeZaru002.vmd", "0")));
    EXPECT_FALSE(fs::exists(data("VoduzuzeZaru002.vmd")));
}

TEST_F(ProbesTest, MapDeletesAnOutdatedReadOnlyMap) {
    const std::string old = t.install.write("Data/rsmap-100.png", "old map");
    // Owner-read-only permissions do not stop the probe from deleting a map whose name differs
    // from the offered one.
    fs::permissions(old, fs::perms::owner_read);
    EXPECT_FALSE(MapProbe(installed, offer("rsmap", "rsmap-101.png")));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(MapProbe(installed, offer("rsmap", "rsmap-101.png"))) << "no local map";
}

TEST_F(ProbesTest, MapOfTheOfferedNameIsCurrent) {
    const std::string map = t.install.write("Data/rsmap-101.png", "map");
    // A png with another name is not taken for the map, and the map with the offered name is kept.
    t.install.write("Data/other.png", "not a map");
    EXPECT_TRUE(MapProbe(installed, offer("rsmap", "rsmap-101.png")));
    EXPECT_TRUE(fs::exists(map));
}

// The engine's steps hand each probe its entry of the window's manifest.
TEST_F(ProbesTest, EngineStepsReadTheEntryOfTheWindowsManifest) {
    t.state.Manifest = std::make_shared<IniClass>();
    t.state.Manifest->WriteKey("Velmarin(Install).exe", "Version", "1.2");
    t.state.Manifest->WriteKey("rsmap", "Version", "rsmap-101.png");
    t.install.write("Data/rsmap-101.png", "map");
    t.process.version = {1, 10, 0};
    EngineSteps steps(t.ctx);
    EXPECT_FALSE(steps.LauncherIsCurrent("Velmarin(Install).exe"));
    EXPECT_TRUE(steps.MapIsCurrent("rsmapini")) << "every map check reads the section rsmap";
}

TEST_F(ProbesTest, AfterAnAbortEveryProbeAnswersAtOnce) {
    const std::string map = t.install.write("Data/rsmap-100.png", "old map");
    const std::string target = versionedCopy("velmirc.ocx");
    t.state.PatchAborted = true;
    t.state.Manifest.reset(); // nothing is looked at, the manifest included
    EngineSteps steps(t.ctx);
    EXPECT_FALSE(steps.LauncherIsCurrent("Velmarin(Install).exe"));
    EXPECT_FALSE(steps.ExecutableIsCurrent("velmirc.ocx", target));
    EXPECT_FALSE(steps.ManualIsCurrent("Help.chm"));
    EXPECT_FALSE(steps.ChatTextIsCurrent("velmirc_text.xml"));
    EXPECT_FALSE(steps.IniFileIsCurrent("Skills.ini"));
    EXPECT_FALSE(steps.PackedDataIsCurrent("VoduzuzeZaru001.vmd"));
    EXPECT_FALSE(steps.MapIsCurrent("rsmap"));
    EXPECT_TRUE(fs::exists(map));
}

} // namespace
} // namespace velmarin
