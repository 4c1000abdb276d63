#include "update/Probes.h"

#include "UpdateTestContext.h"
#include "codec/IniClass.h"
#include "codec/NumberedError.h"
#include "codec/cCRC32.h"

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
    ProbesTest() { t.state.Manifest = std::make_shared<IniClass>(); }

    void offer(const std::string& section, const std::string& version) {
        t.state.Manifest->WriteKey(section, "Version", version);
    }
    std::string data(const std::string& name) const { return t.install.path("Data/" + name); }
    // A copy of this test program, which carries the version 3.1.2.7.
    std::string versionedCopy(const std::string& name) {
        const std::string path = t.install.path(name);
        fs::copy_file("/proc/self/exe", path, fs::copy_options::overwrite_existing);
        return path;
    }

    test::UpdateTestContext t;
};

TEST_F(ProbesTest, LauncherReadsOnlyMajorAndMinorAsANumber) {
    t.process.version = {1, 10, 0};
    offer("Velmarin(Install).exe", "1.2");
    EXPECT_FALSE(LauncherProbe(t.ctx)) << "minor 10 reads as .1";
    offer("Velmarin(Install).exe", "1.1");
    EXPECT_TRUE(LauncherProbe(t.ctx));
    t.process.version = {2, 5, 31};
    offer("Velmarin(Install).exe", "2.5");
    EXPECT_TRUE(LauncherProbe(t.ctx));
    offer("Velmarin(Install).exe", "2.6");
    EXPECT_FALSE(LauncherProbe(t.ctx));
}

TEST_F(ProbesTest, ExecutableReadsTheFileVersionOfTheTarget) {
    const std::string target = versionedCopy("velmirc.ocx");
    offer("velmirc.ocx", "3.1.2");
    EXPECT_TRUE(ExecutableProbe(t.ctx, "velmirc.ocx", target));
    offer("velmirc.ocx", "3.1.5");
    EXPECT_FALSE(ExecutableProbe(t.ctx, "velmirc.ocx", target)) << "build 2 against 5";
    EXPECT_FALSE(ExecutableProbe(t.ctx, "velmirc.ocx", t.install.path("missing.ocx")));
}

TEST_F(ProbesTest, ExecutableReadsTheClientUnderItsOwnName) {
    t.texts.ClientExeName = "MyClient";
    const std::string target = t.install.write("Radirudu-VE.exe", "no version here");
    versionedCopy("MyClient.exe");
    offer("Radirudu-VE.exe", "3.1.2");
    EXPECT_TRUE(ExecutableProbe(t.ctx, "Radirudu-VE.exe", target));
}

TEST_F(ProbesTest, ExecutableWithoutVersionInformationRaises) {
    const std::string target = t.install.write("ExePatcher.exe", "no version here");
    offer("ExePatcher.exe", "1.0.0");
    EXPECT_THROW(ExecutableProbe(t.ctx, "ExePatcher.exe", target), NumberedError);
}

TEST_F(ProbesTest, ManualComparesItsCrcTextExactly) {
    EXPECT_FALSE(ManualProbe(t.ctx)) << "missing";
    const std::string manual = t.install.write("Help.chm", "manual pages");
    const std::string crc = FileCrcHex(manual);
    offer("Help.chm", crc);
    EXPECT_TRUE(ManualProbe(t.ctx));
    std::string lower = crc;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_NE(lower, crc);
    offer("Help.chm", lower);
    EXPECT_FALSE(ManualProbe(t.ctx));
}

TEST_F(ProbesTest, ChatTextComparesItsMarkedVersion) {
    offer("velmirc_text.xml", "");
    EXPECT_FALSE(ChatTextProbe(t.ctx)) << "missing";
    t.install.write("Data/velmirc_text.xml", "<texts><version>1.5</version><a/></texts>");
    EXPECT_TRUE(ChatTextProbe(t.ctx)) << "an empty offer reads 0";
    offer("velmirc_text.xml", "1.5");
    EXPECT_TRUE(ChatTextProbe(t.ctx));
    offer("velmirc_text.xml", "1.6");
    EXPECT_FALSE(ChatTextProbe(t.ctx));
    t.install.write("Data/velmirc_text.xml", "<texts/>");
    offer("velmirc_text.xml", "0");
    EXPECT_TRUE(ChatTextProbe(t.ctx)) << "no version part reads 0";
    offer("velmirc_text.xml", "0.1");
    EXPECT_FALSE(ChatTextProbe(t.ctx));
}

TEST_F(ProbesTest, IniFileWithoutVersionReadsZero) {
    offer("Skills.ini", "0");
    EXPECT_TRUE(IniFileProbe(t.ctx, "Skills.ini")) << "missing file";
    t.install.write("Data/Skills.ini", "[Other]\r\nVersion=4\r\n");
    EXPECT_TRUE(IniFileProbe(t.ctx, "Skills.ini")) << "missing section";
    offer("Skills.ini", "1");
    EXPECT_FALSE(IniFileProbe(t.ctx, "Skills.ini"));
    t.install.write("Data/Skills.ini", "[version]\r\nVERSION = 2.0\r\n");
    offer("Skills.ini", "2");
    EXPECT_TRUE(IniFileProbe(t.ctx, "Skills.ini"));
    offer("Skills.ini", "2.1");
    EXPECT_FALSE(IniFileProbe(t.ctx, "Skills.ini"));
}

TEST_F(ProbesTest, PackedDataComparesItsHeaderVersion) {
    t.install.write("Data/VoduzuzeZaru001.vmd", "[Version=1.3][Total=0]");
    offer("VoduzuzeZaru001.vmd", "1.30");
    EXPECT_TRUE(PackedDataProbe(t.ctx, "VoduzuzeZaru001.vmd"));
    offer("VoduzuzeZaru001.vmd", "1.4");
    EXPECT_FALSE(PackedDataProbe(t.ctx, "VoduzuzeZaru001.vmd"));
}

TEST_F(ProbesTest, PackedDataMissingIsNotCreated) {
    fs::create_directories(data(""));
    offer("VoduzuzeZaru002.vmd", "0");
    EXPECT_FALSE(PackedDataProbe(t.ctx, "VoduzuzeZaru002.vmd"));
    EXPECT_FALSE(fs::exists(data("VoduzuzeZaru002.vmd")));
}

TEST_F(ProbesTest, MapDeletesAnOutdatedReadOnlyMap) {
    const std::string old = t.install.write("Data/rsmap-100.png", "old map");
    fs::permissions(old, fs::perms::owner_read);
    offer("rsmap", "rsmap-101.png");
    EXPECT_FALSE(MapProbe(t.ctx));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(MapProbe(t.ctx)) << "no local map";
}

TEST_F(ProbesTest, MapOfTheOfferedNameIsCurrent) {
    const std::string map = t.install.write("Data/rsmap-101.png", "map");
    t.install.write("Data/other.png", "not a map");
    offer("rsmap", "rsmap-101.png");
    EXPECT_TRUE(MapProbe(t.ctx));
    EXPECT_TRUE(fs::exists(map));
}

TEST_F(ProbesTest, AfterAnAbortEveryProbeAnswersAtOnce) {
    const std::string map = t.install.write("Data/rsmap-100.png", "old map");
    const std::string target = versionedCopy("velmirc.ocx");
    t.state.PatchAborted = true;
    t.state.Manifest.reset(); // nothing is looked at, the manifest included
    EXPECT_FALSE(LauncherProbe(t.ctx));
    EXPECT_FALSE(ExecutableProbe(t.ctx, "velmirc.ocx", target));
    EXPECT_FALSE(ManualProbe(t.ctx));
    EXPECT_FALSE(ChatTextProbe(t.ctx));
    EXPECT_FALSE(IniFileProbe(t.ctx, "Skills.ini"));
    EXPECT_FALSE(PackedDataProbe(t.ctx, "VoduzuzeZaru001.vmd"));
    EXPECT_FALSE(MapProbe(t.ctx));
    EXPECT_TRUE(fs::exists(map));
}

} // namespace
} // namespace velmarin
