// The release tool's verify and the launcher's update check read one served manifest the same
// way: what verify passes, the launcher goes through; what it refuses, the launcher stops at.
#include "codec/ManifestRules.h"
#include "publish/Publisher.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "update/EngineFixture.h"

#include <ostream>

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

struct FlagRow {
    std::string name;
    std::string text; // "Compressed" of every section
    bool readable;
    friend std::ostream& operator<<(std::ostream& out, const FlagRow& row) {
        return out << row.name;
    }
};

class CompressedFlagAgreement : public EngineFixture,
                                public testing::WithParamInterface<FlagRow> {};

TEST_P(CompressedFlagAgreement, VerifyPassesWhatTheLauncherReads) {
    // Nine sections that no check selects (the launcher reads their flag all the same), then
    // one component that the manual check selects.
    const std::string flag = "Compressed=" + GetParam().text + "\r\n";
    std::string text = "[Assets]\r\n";
    for (int i = 0; i < 9; ++i)
        text += "[Filler" + std::to_string(i) + "]\r\nDestination=%INSTALLPATH%\r\n" + flag;
    const std::string bytes = "the manual";
    ScratchFolder root;
    root.write("Help.chm", bytes);
    root.write("Help.chm.comp", bytes);
    text += "[Help.chm]\r\nDestination=%INSTALLPATH%\r\n" + flag + "Version=0\r\nChecksum=" +
            manifest::FileChecksum(root.path("Help.chm"), deployment.ChecksumSalt) + "\r\n";
    root.write("check.dat", "Pass");
    root.write("Update.ini", updateFile(text));

    const publish::VerifyResult verified = publish::verify(root.path(), deployment);
    EXPECT_EQ(verified.ok(), GetParam().readable) << testing::PrintToString(verified.problems);

    serveManifest(text);
    untilEnd([this] { check.CheckForUpdates(); });
    EXPECT_EQ(logged(log, "13 - Type mismatch"), !GetParam().readable);
    EXPECT_EQ(std::count_if(steps.calls.begin(), steps.calls.end(),
                            [](const std::string& call) { return call.starts_with("PatchItem"); }),
              GetParam().readable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, CompressedFlagAgreement,
                         testing::Values(FlagRow{"TrueWord", "true", true},
                                         FlagRow{"One", "1", true},
                                         FlagRow{"OneWithTrailingText", "1x", false},
                                         FlagRow{"HexOne", "&H1", true},
                                         FlagRow{"Blank", "", false}),
                         ParamName{});

} // namespace
} // namespace velmarin::test
