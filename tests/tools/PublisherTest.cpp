/*
 * Builds a release from the fixture's description and files, then reads the result the way the
 * launcher would: RC4-deciphered, parsed case-insensitively, with each version and checksum
 * compared against the files as served. Further tests cover the staff copy, padding of small
 * releases, verify on tampered or foreign output, the compressed-file format, and where copies go.
 * A parameterized table lists releases that build must refuse; for each, no output folder may
 * appear. Each test gets a fresh ReleaseFixture and a deployment with test keys, so no test
 * depends on another's output.
 */
#include "publish/Publisher.h"

#include "ReleaseFixture.h"
#include "codec/Decompression.h"
#include "codec/FileVersion.h"
#include "codec/IniClass.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "codec/clsRC4.h"
#include "platform/posix/PosixFileSystem.h"
#include "publish/CompressedFile.h"
#include "startup/Deployment.h"
#include "support/ParamName.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace velmarin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

namespace fs = std::filesystem;

// Starts from the built-in deployment and replaces the three secrets, so no output depends on the
// real ones.
Deployment testDeployment() {
    Deployment deployment = builtInDeployment();
    deployment.UpdateKey = "release-test-key";
    deployment.ChecksumSalt = "release-test-salt";
    deployment.StaffSalt = "staff-test-salt";
    return deployment;
}

// The manifest as the launcher reads it: its own decoding, comment mode on.
IniClass launcherManifest(const std::string& updateFile, const std::string& key) {
    std::string text = test::readBytes(updateFile);
    IniClass manifest;
    // With lookups case-insensitive, [Help.chm] and [HELP.CHM] name one section. That is why the
    // description check refuses such pairs.
    manifest.CaseSensitive(false);
    manifest.InputINI(clsRC4().DecryptString(text, key, true), true);
    return manifest;
}

// Counts up from 0 until SectionByIndex gives an empty name, so it lists every section before the
// first unnamed one.
std::vector<std::string> sectionNames(const IniClass& manifest) {
    std::vector<std::string> names;
    for (std::int16_t i = 0; !manifest.SectionByIndex(i).empty(); ++i)
        names.push_back(manifest.SectionByIndex(i));
    return names;
}

class PublisherTest : public testing::Test {
protected:
    test::ReleaseFixture fixture;
    Deployment deployment = testDeployment();

    publish::BuildResult build(std::optional<std::string> staffPassword = std::nullopt) {
        fixture.writeDescription();
        // The fifth field lists extra copy folders below the output, as the serverFolder test
        // fills it. Here it stays empty.
        publish::BuildOptions options{fixture.release,
                                      fixture.description,
                                      fixture.out,
                                      deployment,
                                      {},
                                      std::move(staffPassword),
                                      {}};
        return publish::build(options);
    }
    // A path inside the built output folder.
    std::string served(const std::string& name) const { return fixture.out + "/" + name; }
};

TEST_F(PublisherTest, BuildsAServerRootThatTheLauncherDecodes) {
    const auto result = build();
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.problems);
    EXPECT_EQ(test::readBytes(served("check.dat")), "Pass");

    const IniClass manifest = launcherManifest(served("Update.ini"), deployment.UpdateKey);
    // Assets always comes first and rsmap last, eleven sections in all.
    EXPECT_THAT(sectionNames(manifest),
                ElementsAre("Assets", "Velmarin.exe", "ExePatcher.exe", "Radirudu-VE.exe",
                            "Help.chm", "velmirc_text.xml", "Settings.ini", "Icons.ini",
                            "VoduzuzeZaru001.vmd", "VoduzuzeZaru002.vmd", "rsmap"));
    EXPECT_EQ(manifest.KeyData("Assets", "Radirudu-VE.exe"), "%INSTALLPATH%");
    EXPECT_EQ(manifest.KeyData("Icons.ini", "Destination"), "%INSTALLPATH%\\Data");
    EXPECT_EQ(manifest.KeyData("Icons.ini", "Compressed"), "true");
    EXPECT_EQ(manifest.KeyData("ExePatcher.exe", "Compressed"), "false");
    // The served file deciphers back to exactly the manifest text the build reports.
    EXPECT_EQ(
        manifest::DecodeUpdateFile(test::readBytes(served("Update.ini")), deployment.UpdateKey),
        result.manifest);

    // Each version as the launcher's probe reads the installed file.
    EXPECT_EQ(manifest.KeyData("Velmarin.exe", "Version"), "3.01.07");
    // Help.chm carries no version, so its version is the CRC of its bytes in hex.
    EXPECT_EQ(manifest.KeyData("Help.chm", "Version"), FileCrcHex(fixture.release + "/Help.chm"));
    EXPECT_EQ(manifest.KeyData("velmirc_text.xml", "Version"), "2.5");
    EXPECT_EQ(manifest.KeyData("Settings.ini", "Version"), "3.2");
    EXPECT_EQ(manifest.KeyData("VoduzuzeZaru001.vmd", "Version"), "7");
    EXPECT_EQ(manifest.KeyData("VoduzuzeZaru002.vmd", "Version"), "1.4");
    // The map's version is its file's name, which also names its download.
    EXPECT_EQ(manifest.KeyData("rsmap", "Version"), "rsmap-20261212.png");

    // Checksums of the files as served; compressed ones expand to the release's file.
    const std::vector<std::pair<std::string, std::string>> downloads{
        {"Velmarin.exe", "Velmarin.exe.comp"}, {"ExePatcher.exe", "ExePatcher.exe"},
        {"Help.chm", "Help.chm.comp"},         {"rsmap", "rsmap-20261212.png.comp"},
        {"Icons.ini", "Icons.ini.comp"},       {"Settings.ini", "Settings.ini"}};
    for (const auto& [section, file] : downloads) {
        // The expected value is the MD5 of crc, salt and crc joined, where crc is the hex CRC of
        // the served file. For a compressed file that means the compressed bytes.
        const std::string crc = FileCrcHex(served(file));
        EXPECT_EQ(manifest.KeyData(section, "Checksum"),
                  TextMD5(crc + deployment.ChecksumSalt + crc))
            << file;
    }
    PosixFileSystem files;
    // Expanding the served download must give back the release's bytes.
    ExpandFile(served("Help.chm.comp"), fixture.root.path("Help.chm"), files);
    EXPECT_EQ(fixture.root.read("Help.chm"), fixture.root.read("release/Help.chm"));
    ExpandFile(served("rsmap-20261212.png.comp"), fixture.root.path("map"), files);
    EXPECT_EQ(fixture.root.read("map"), "map pixels");

    // Each of the four mirrors gets the same Update.ini and check.dat as the main root.
    for (const char* mirror : {"mirror1", "mirror2", "mirror3", "mirror4"}) {
        EXPECT_EQ(test::readBytes(served(std::string(mirror) + "/Update.ini")),
                  test::readBytes(served("Update.ini")));
        EXPECT_EQ(test::readBytes(served(std::string(mirror) + "/check.dat")), "Pass");
    }
    EXPECT_FALSE(fs::exists(served("client/beta"))) << "no staff copy without a password";
}

TEST_F(PublisherTest, StaffCopyCarriesTheDigestOfThePassword) {
    // auth.vmd holds the MD5 of the password followed by the staff salt.
    ASSERT_TRUE(build("s3cret").ok());
    EXPECT_EQ(test::readBytes(served("client/beta/auth.vmd")),
              TextMD5("s3cret" + deployment.StaffSalt));
    EXPECT_EQ(test::readBytes(served("client/beta/Help.chm.comp")),
              test::readBytes(served("Help.chm.comp")));
    // The staff copy holds a complete server root, and verify accepts it on its own.
    EXPECT_TRUE(publish::verify(served("client/beta"), deployment).ok());
}

TEST_F(PublisherTest, ManifestStartsWithAnEmptyAssetsSectionWhenTheReleaseHasNone) {
    // With no Assets in the description, an empty Assets section is still written first, and the
    // count stays at eleven.
    fixture.remove("Assets");
    ASSERT_TRUE(build().ok());
    const IniClass manifest = launcherManifest(served("Update.ini"), deployment.UpdateKey);
    EXPECT_EQ(manifest.SectionByIndex(0), "Assets");
    EXPECT_EQ(manifest.KeyCount("Assets"), 0);
    EXPECT_EQ(sectionNames(manifest).size(), 11u);
}

// Every problem of the description's lines, with its line number, all in one run.
TEST_F(PublisherTest, DescriptionProblemsNameTheirLines) {
    const std::string description = fixture.root.write("strict.ini", "# comment\r\n"
                                                                     "Stray=1\r\n"
                                                                     "[Help.chm]\r\n"
                                                                     "Destination=%INSTALLPATH%\r\n"
                                                                     "Compressed\r\n"
                                                                     "Compressed=true\r\n"
                                                                     "Compressed=false\r\n"
                                                                     "[Icons.ini\r\n"
                                                                     "\r\n"
                                                                     "[HELP.CHM]\r\n");
    std::vector<std::string> problems;
    publish::readRelease(fixture.release, description, problems);
    // Only the first five problems are compared, so problems found later, in the release's files,
    // do not matter here.
    EXPECT_THAT(std::vector<std::string>(problems.begin(), problems.begin() + 5),
                ElementsAre("line 2: \"Stray=1\" stands before any section",
                            "line 5: \"Compressed\" has no \"=\"",
                            "line 7: \"Compressed\" is given twice in [Help.chm] (first on line 6)",
                            "line 8: the section header [Icons.ini has no closing \"]\"",
                            "line 10: the section [HELP.CHM] is given twice (first on line 3); the "
                            "launcher would merge them, also in another letter case"));
}

// A first release may have fewer than ten components: the tool pads the manifest with
// sections that no check reads, says so, and the launcher takes the result as decoded.
TEST_F(PublisherTest, AFirstReleaseOfFewComponentsIsPaddedAndSaysSo) {
    // After these removals, Help.chm and Padding1 are the two components left. The padding has to
    // skip the name Padding1, so it runs from Padding2 to Padding9, eight sections.
    for (const char* section :
         {"Velmarin.exe", "ExePatcher.exe", "Radirudu-VE.exe", "Icons.ini", "Settings.ini",
          "VoduzuzeZaru001.vmd", "VoduzuzeZaru002.vmd", "rsmap", "velmirc_text.xml", "Assets"})
        fixture.remove(section);
    fixture.set("Padding1", "Destination=%INSTALLPATH%\nCompressed=false\n");
    fixture.set("Assets", "Padding1=%INSTALLPATH%\n");
    fixture.root.write("release/Padding1", "an asset whose name the padding must avoid");
    const auto result = build();
    ASSERT_TRUE(result.ok()) << testing::PrintToString(result.problems);
    EXPECT_THAT(result.summary.front(),
                HasSubstr("the release has 2 components; the manifest is padded with 8 sections "
                          "that no check reads (Padding2 to Padding9)"));

    const IniClass manifest = launcherManifest(served("Update.ini"), deployment.UpdateKey);
    const std::vector<std::string> names = sectionNames(manifest);
    // Two components, eight padding sections and Assets give eleven names.
    ASSERT_EQ(names.size(), manifest::kFewestSections + 1);
    EXPECT_TRUE(manifest::LooksDecoded(names.size()));
    // Index 3 onward are the padding sections: no probe reads them, no asset names them, and none
    // is compressed.
    for (std::size_t i = 3; i < names.size(); ++i) {
        EXPECT_THAT(manifest::ProbesFor(names[i]), testing::IsEmpty()) << names[i];
        EXPECT_FALSE(manifest.KeyExists("Assets", names[i])) << names[i];
        EXPECT_EQ(manifest::ReadFlag(manifest.KeyData(names[i], "Compressed")), false);
    }
    EXPECT_TRUE(publish::verify(fixture.out, deployment).ok());
}

// verify reads every section, however many: a problem after the 32,767th is found too.
TEST_F(PublisherTest, VerifyReachesTheLastOfManySections) {
    // 40000 sections is more than an int16 can count. The only problem expected is the last
    // section's missing download.
    std::string text = "[Assets]\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "[Filler" + std::to_string(i) + "]\r\nCompressed=false\r\n";
    text += "[Help.chm]\r\nDestination=%INSTALLPATH%\r\nCompressed=false\r\n";
    fixture.root.write("root/check.dat", "Pass");
    fixture.root.write("root/Update.ini", manifest::EncodeUpdateFile(text, deployment.UpdateKey));
    EXPECT_THAT(publish::verify(fixture.root.path("root"), deployment).problems,
                ElementsAre("[Help.chm]: the download Help.chm is missing"));
}

TEST_F(PublisherTest, InstallerVersionIsGivenOrItsOwnFileVersion) {
    // VERSIONED_EXE is an executable with a file version, which build reads when no Version is
    // given.
    fs::copy_file(VERSIONED_EXE, fixture.release + "/Velmarin(Install).exe");
    fixture.set("Velmarin(Install).exe", "Destination=%INSTALLPATH%\nCompressed=false\n");
    fixture.set("notes.txt", "Destination=%INSTALLPATH%\nCompressed=false\nVersion=any\n");
    fixture.set("Assets", "notes.txt=%INSTALLPATH%\n");
    fixture.root.write("release/notes.txt", "asset without a version check");
    ASSERT_TRUE(build().ok());
    IniClass manifest = launcherManifest(served("Update.ini"), deployment.UpdateKey);
    // The installer's version is taken from its own file. The free-text Version of notes.txt is
    // written as given.
    EXPECT_EQ(manifest.KeyData("Velmarin(Install).exe", "Version"), "3.1.7");
    EXPECT_EQ(manifest.KeyData("notes.txt", "Version"), "any");

    // Removed so that the second build starts without the first one's output.
    fs::remove_all(fixture.out);
    fixture.set("Velmarin(Install).exe",
                "Destination=%INSTALLPATH%\nCompressed=false\nVersion=3.2\n");
    ASSERT_TRUE(build().ok());
    manifest = launcherManifest(served("Update.ini"), deployment.UpdateKey);
    EXPECT_EQ(manifest.KeyData("Velmarin(Install).exe", "Version"), "3.2");
}

TEST_F(PublisherTest, CompressedFileIsLengthThenTheStreamOfCompress2) {
    const std::string bytes = test::patternBytes(300000);
    test::writeBytes(fixture.root.path("plain"), bytes);
    // The result must test false, which here means the write succeeded.
    ASSERT_FALSE(publish::writeCompressedFile(fixture.root.path("plain"), fixture.root.path("c")));

    // The reference is compress2 at best compression over the same bytes.
    std::vector<Bytef> expected(compressBound(bytes.size()));
    uLongf size = expected.size();
    ASSERT_EQ(compress2(expected.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                        bytes.size(), Z_BEST_COMPRESSION),
              Z_OK);
    const std::string written = fixture.root.read("c");
    EXPECT_EQ(written.substr(0, 4), std::string("\xE0\x93\x04\x00", 4)); // 300000
    // After the four length bytes, the file must equal the reference stream byte for byte.
    EXPECT_EQ(written.substr(4), std::string(expected.begin(), expected.begin() + long(size)));
}

TEST_F(PublisherTest, VerifyFindsATamperedOrMissingDownload) {
    ASSERT_TRUE(build().ok());
    const auto clean = publish::verify(fixture.out, deployment);
    EXPECT_TRUE(clean.ok()) << testing::PrintToString(clean.problems);
    // Ten downloads are checked: one per component, Assets aside.
    EXPECT_EQ(clean.downloadsChecked, 10);

    std::string help = test::readBytes(served("Help.chm.comp"));
    // Flips the lowest bit of the last byte, so the size stays the same and only the checksum can
    // notice.
    help.back() = static_cast<char>(help.back() ^ 1);
    test::writeBytes(served("Help.chm.comp"), help);
    fs::remove(served("Settings.ini"));
    // Problems come in manifest order, so Help.chm is reported before Settings.ini.
    EXPECT_THAT(publish::verify(fixture.out, deployment).problems,
                ElementsAre(HasSubstr("[Help.chm]: the checksum of Help.chm.comp"),
                            HasSubstr("[Settings.ini]: the download Settings.ini is missing")));

    Deployment otherKey = deployment;
    otherKey.UpdateKey = "another key";
    // Under a foreign key, verify stops at one problem instead of reporting each download.
    EXPECT_THAT(publish::verify(fixture.out, otherKey).problems,
                ElementsAre(HasSubstr("wrong UpdateKey?")));
}

TEST_F(PublisherTest, CopiesGoWhereTheDeploymentPutsThemBelowTheMainServer) {
    // A URL below the main server gives its path relative to that server, without the trailing
    // slash. Another host, or a path containing .., falls back to the given name.
    EXPECT_EQ(publish::serverFolder("https://h.example/client/", "https://h.example", "m1"),
              "client");
    EXPECT_EQ(publish::serverFolder("https://h.example/client/beta", "https://h.example", "s"),
              "client/beta");
    EXPECT_EQ(publish::serverFolder("https://other.example/m/", "https://h.example", "m3"), "m3");
    EXPECT_EQ(publish::serverFolder("https://h.example/../m/", "https://h.example", "m4"), "m4");

    fixture.writeDescription();
    publish::BuildOptions options{fixture.release,
                                  fixture.description,
                                  fixture.out,
                                  deployment,
                                  {"mirrors/one", "../outside"},
                                  std::nullopt,
                                  {}};
    // The outside folder is refused before anything is written, so even mirrors/one does not
    // appear.
    EXPECT_THAT(publish::build(options).problems,
                ElementsAre("the folder ../outside must lie below the output"));
    EXPECT_FALSE(fs::exists(fixture.out));
}

// A release the launcher would reject or mishandle: refused with a reason, nothing written.
struct Refusal {
    std::string name;
    std::function<void(test::ReleaseFixture&)> change;
    std::string reason;
};
void PrintTo(const Refusal& refusal, std::ostream* os) {
    *os << refusal.name;
}

class PublisherRefusalTest : public PublisherTest, public testing::WithParamInterface<Refusal> {};

// Applies the row's change to a fresh fixture. Build must list the row's reason among its problems
// and create no output folder.
TEST_P(PublisherRefusalTest, RefusesAndWritesNothing) {
    GetParam().change(fixture);
    const auto result = build();
    EXPECT_THAT(result.problems, testing::Contains(HasSubstr(GetParam().reason)));
    EXPECT_FALSE(fs::exists(fixture.out));
}

// A section body that is valid on its own, so in each row only the name decides the refusal.
const std::string kData = "Destination=%INSTALLPATH%\\Data\nCompressed=false\n";

// Adds name as a component and an asset next to Radirudu-VE.exe, with a file behind it, so only
// the name itself can be refused.
void addAsset(test::ReleaseFixture& f, const std::string& name) {
    f.set(name, "Destination=%INSTALLPATH%\nCompressed=false\n");
    f.set("Assets", "Radirudu-VE.exe=%INSTALLPATH%\n" + name + "=%INSTALLPATH%\n");
    f.root.write("release/" + name, "asset");
}

INSTANTIATE_TEST_SUITE_P(
    Releases, PublisherRefusalTest,
    testing::Values(
        Refusal{"NameWithSlash", [](auto& f) { f.set("sub/x.ini", kData); }, "path character"},
        Refusal{"NameWithBackslash", [](auto& f) { f.set("..\\x.ini", kData); }, "path character"},
        Refusal{"NameWithColon", [](auto& f) { f.set("C:x.ini", kData); }, "path character"},
        Refusal{"NameWithNul", [](auto& f) { f.set(std::string("a\0b.ini", 7), kData); },
                "control character"},
        Refusal{"NameDot", [](auto& f) { addAsset(f, "."); }, "names a folder"},
        Refusal{"NameDotDot", [](auto& f) { addAsset(f, ".."); }, "names a folder"},
        Refusal{"NameWithComp", [](auto& f) { f.set("old.comp.ini", kData); }, "\".comp\""},
        Refusal{"AssetNameWithEquals", [](auto& f) { addAsset(f, "a=b.dat"); }, "\"=\""},
        Refusal{"ServerFileName", [](auto& f) { f.set("Update.ini", kData); },
                "server's own files"},
        Refusal{"DestinationLeavesInstall",
                [](auto& f) {
                    // Climbing two levels from Data leaves the install folder.
                    f.set("Help.chm", "Destination=%INSTALLPATH%\\Data\\..\\..\nCompressed=1\n");
                },
                "must be \"%INSTALLPATH%\" or a folder below it"},
        Refusal{"DestinationElsewhere",
                [](auto& f) { f.set("ExePatcher.exe", "Destination=C:\\Tools\nCompressed=0\n"); },
                "must be \"%INSTALLPATH%\" or a folder below it"},
        Refusal{"AssetDestinationLeaves",
                [](auto& f) { f.set("Assets", "Radirudu-VE.exe=%INSTALLPATH%/../x\n"); },
                "asset \"Radirudu-VE.exe\": the destination"},
        Refusal{"MissingFile", [](auto& f) { fs::remove(f.release + "/Data/Icons.ini"); },
                "missing file"},
        Refusal{"MissingCompressed",
                [](auto& f) { f.set("Help.chm", "Destination=%INSTALLPATH%\n"); },
                "\"Compressed\" is missing"},
        Refusal{"CompressedOver2GiB",
                [](auto& f) { fs::resize_file(f.release + "/Help.chm", 0x80000000u); },
                "larger than 2 GiB"},
        Refusal{"ExecutableWithoutVersion",
                [](auto& f) { f.root.write("release/Velmarin.exe", "#!/bin/sh\n"); },
                "no file version"},
        Refusal{"ProbeLooksElsewhere",
                [](auto& f) {
                    // Placed at %INSTALLPATH%, while its version probe looks in Data.
                    f.set("Settings.ini", "Destination=%INSTALLPATH%\nCompressed=false\n");
                    f.root.write("release/Settings.ini", "[Version]\nVersion=1\n");
                },
                "looks for this file in %INSTALLPATH%\\Data"},
        Refusal{"LauncherOutsideTheInstallFolder",
                [](auto& f) {
                    // The launcher's own executable must stay in the install folder itself.
                    f.set("Velmarin.exe", "Destination=%INSTALLPATH%\\bin\nCompressed=true\n");
                },
                "looks for this file in %INSTALLPATH%,"},
        Refusal{"PackedDataFileNamedOtherwise",
                [](auto& f) {
                    // A .vmd file under any other name cannot be versioned, because the probe
                    // reads VoduzuzeZaru000.vmd.
                    f.set("Extra.vmd", kData);
                    f.root.write("release/Data/Extra.vmd", "[Version=1]");
                },
                "reads the version of this packed data file from VoduzuzeZaru000.vmd"},
        Refusal{"SecondMapFile", [](auto& f) { f.root.write("release/Data/rsmap-old.png", "old"); },
                "exactly one file"},
        Refusal{"VersionGivenForAProbedFile",
                [](auto& f) { f.set("Icons.ini", kData + "Version=13\n"); },
                "\"Version\" is read from the file"},
        Refusal{"SectionWithoutName", [](auto& f) { f.set("", kData); }, "without a name"},
        Refusal{"SectionsDifferingInCase", [](auto& f) { f.set("help.chm", kData); },
                "the section [help.chm] is given twice"},
        Refusal{"SectionGivenTwice", [](auto& f) { f.sections.emplace_back("Icons.ini", kData); },
                "the section [Icons.ini] is given twice"},
        Refusal{"UnclosedSectionHeader",
                [](auto& f) { f.set("Icons.ini", kData + "[Extra.ini\nX=1\n"); },
                "the section header [Extra.ini has no closing \"]\""},
        Refusal{"IndentedSectionHeader", [](auto& f) { f.set("Icons.ini", kData + " [x.ini]\n"); },
                "must stand alone on its line"},
        Refusal{"KeyGivenTwice",
                [](auto& f) { f.set("Settings.ini", kData + "Compressed=true\n"); },
                "\"Compressed\" is given twice in [Settings.ini]"},
        Refusal{"LineWithoutEquals", [](auto& f) { f.set("Settings.ini", kData + "Version 3\n"); },
                "\"Version 3\" has no \"=\""},
        Refusal{"NeverFetched",
                [](auto& f) {
                    // Neither an asset nor a probed component, so the launcher would never fetch
                    // it.
                    f.set("readme.txt", "Destination=%INSTALLPATH%\nCompressed=false\n");
                    f.root.write("release/readme.txt", "hello");
                },
                "would never fetch it"}),
    test::ParamName());

} // namespace
} // namespace velmarin
