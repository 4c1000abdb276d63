/*
 * Runs frmMainCheck::CheckForUpdates with EngineSteps against the loopback server, over a
 * temporary install. Each test writes installed files, then calls publish for each component,
 * which serves its bytes and appends a manifest section carrying a checksum. check() assembles the
 * manifest, serves it encrypted on the main server and every mirror, and runs until the program
 * ends, returning the exit status. The tests then read the installed files, the request paths, the
 * log lines and the check progress bar.
 */
#include "EngineFixture.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "update/EngineSteps.h"

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::Contains;
using testing::IsSupersetOf;
using testing::Not;

// The whole update check with the real probes and patcher: the main server below "/main",
// mirror i below "/m<i>/", every component published with its checksum.
class CheckForUpdatesTest : public EngineFixture {
protected:
    // Every mirror answers its check.dat before any test runs a check.
    CheckForUpdatesTest() { serveMirrors(); }

    // Serves a component and adds its section to the manifest text.
    void publish(const std::string& name, const std::string& bytes, const std::string& keys) {
        server.serve("/main/" + name, {200, bytes});
        // The CRC is computed from a scratch file because FileCrcHex reads a path. The published
        // checksum is the MD5 of that hex CRC, then the salt, then the CRC again.
        const std::string crc = FileCrcHex(scratch.write("crc", bytes));
        sections += "[" + name + "]\r\n" + keys +
                    "Checksum=" + TextMD5(crc + deployment.ChecksumSalt + crc) + "\r\n";
    }
    // Publishes the manifest on the main server and on every mirror, and runs the check.
    int check() {
        std::string manifest = assets + sections;
        // Eight uncompressed Note sections follow the tested ones; they add 8 to the progress
        // maximum.
        for (int i = 0; i < 8; ++i)
            manifest += "[Note" + std::to_string(i) + ".txt]\r\nCompressed=False\r\n";
        serveManifest(manifest);
        for (std::size_t i = 0; i < deployment.Mirrors.size(); ++i)
            server.serve("/m" + std::to_string(i) + "//Update.ini", {200, updateFile(manifest)});
        // The check ends the program by throwing ProgramEnded, which untilEnd turns into the
        // returned status.
        return untilEnd([this] { driver.CheckForUpdates(); });
    }
    std::size_t fetches(const std::string& path) const {
        const auto paths = requestedPaths();
        // Counts requests for one exact path, telling a fetched component from a skipped one.
        return static_cast<std::size_t>(std::count(paths.begin(), paths.end(), path));
    }

    ScratchFolder scratch;
    std::string assets;
    std::string sections;
    // engine is declared before driver because members are built in that order and driver is given
    // engine.
    EngineSteps engine{ctx};
    frmMainCheck driver{ctx, engine};
};

TEST_F(CheckForUpdatesTest, ReplacesWhatIsOutOfDateFetchesWhatIsMissingAndLeavesTheRest) {
    // Game.ini is behind (1 against 2) and is replaced. Current.ini is level at 4 and is never
    // fetched. Present.dat exists and is kept despite its Version=9. Missing.dat is fetched into
    // Data.
    install.write("Data/Game.ini", "[Version]\r\nVersion=1\r\n");
    install.write("Data/Current.ini", "[Version]\r\nVersion=4\r\n");
    install.write("Present.dat", "kept");
    assets = "[Assets]\r\nPresent.dat=%INSTALLPATH%\r\nMissing.dat=%INSTALLPATH%\\Data\r\n";
    publish("Game.ini", "[Version]\r\nVersion=2\r\n",
            "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=2\r\n");
    publish("Current.ini", "never fetched",
            "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=4\r\n");
    publish("Present.dat", "a newer asset", "Compressed=False\r\nVersion=9\r\n");
    publish("Missing.dat", "fetched", "Compressed=False\r\n");

    EXPECT_EQ(check(), 0);
    EXPECT_EQ(install.read("Data/Game.ini"), "[Version]\r\nVersion=2\r\n");
    EXPECT_EQ(install.read("Data/Current.ini"), "[Version]\r\nVersion=4\r\n");
    EXPECT_EQ(install.read("Present.dat"), "kept");
    EXPECT_EQ(install.read("Data/Missing.dat"), "fetched");
    EXPECT_EQ(fetches("/main/Current.ini"), 0u);
    EXPECT_EQ(fetches("/main/Present.dat"), 0u);
    EXPECT_THAT(log.lines, Not(Contains("CRITICAL ERROR YO")));
    // 4 + 8 sections after the first and 2 assets: the last asset brings Value to Max.
    EXPECT_EQ(view.picCheckProgress().max(), 13);
    EXPECT_EQ(view.picCheckProgress().value(), 13);
    EXPECT_EQ(shell.opened.size(), 1u);
}

TEST_F(CheckForUpdatesTest, AfterAnAbortedPatchTheRestIsWalkedButNothingFetched) {
    install.write("Data/First.ini", "[Version]\r\nVersion=1\r\n");
    install.write("Data/Second.ini", "[Version]\r\nVersion=1\r\n");
    assets = "[Assets]\r\nMissing.dat=%INSTALLPATH%\r\n";
    // First.ini is written into the manifest without being served, so its download fails and the
    // patching aborts.
    sections = "[First.ini]\r\nDestination=%INSTALLPATH%\\Data\r\nCompressed=False\r\n"
               "Version=2\r\n"; // not on the server: the download aborts the patching
    publish("Second.ini", "[Version]\r\nVersion=2\r\n",
            "Destination=%INSTALLPATH%\\Data\r\nCompressed=False\r\nVersion=2\r\n");
    publish("Missing.dat", "never fetched", "Compressed=False\r\n");

    // After the abort every section and the assets are still walked and logged, but no later
    // request is made.
    EXPECT_EQ(check(), exit_status::ComponentsLeft);
    EXPECT_TRUE(state.PatchAborted);
    EXPECT_THAT(log.lines, IsSupersetOf({"Checking file - First.ini", "Checking file - Second.ini",
                                         "Checking file - Note7.txt", "Now check assets..."}));
    EXPECT_EQ(fetches("/main/First.ini"), 1u);
    EXPECT_EQ(fetches("/main/Second.ini"), 0u);
    EXPECT_EQ(fetches("/main/Missing.dat"), 0u);
    EXPECT_EQ(install.read("Data/Second.ini"), "[Version]\r\nVersion=1\r\n");
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(shell.opened.size(), 1u);
}

TEST_F(CheckForUpdatesTest, AnEntryOutsideTheInstallIsRefused) {
    // Three escapes are tried: an asset whose destination is "..", a component name holding
    // "..\\", and a component destination of "..". Each is logged as refused.
    assets = "[Assets]\r\nEscape.dat=%INSTALLPATH%\\..\r\n";
    publish("Escape.dat", "outside", "Compressed=False\r\n");
    sections += "[..\\Up.ini]\r\nDestination=%INSTALLPATH%\r\nCompressed=False\r\nVersion=2\r\n"
                "[Out.ini]\r\nDestination=%INSTALLPATH%\\..\r\nCompressed=False\r\nVersion=2\r\n";
    EXPECT_EQ(check(), exit_status::ComponentsLeft);
    EXPECT_THAT(log.lines, IsSupersetOf({"Refused unsafe manifest entry - Escape.dat",
                                         "Refused unsafe manifest entry - ..\\Up.ini",
                                         "Refused unsafe manifest entry - Out.ini"}));
    EXPECT_THAT(log.lines, Not(Contains("CRITICAL ERROR YO")));
    EXPECT_EQ(fetches("/main/Escape.dat"), 0u);
    // Nothing may be written into the install folder's parent.
    EXPECT_FALSE(std::filesystem::exists(install.path("../Escape.dat")));
}

} // namespace
} // namespace velmarin::test
