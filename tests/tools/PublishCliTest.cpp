#include "ReleaseFixture.h"
#include "codec/IniClass.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::HasSubstr;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string errors;
};

// Runs the built tool through the shell; every argument is a path of the test's own folder
// or a plain word, so single quotes suffice.
class PublishCliTest : public testing::Test {
protected:
    test::ReleaseFixture fixture;

    ToolRun run(const std::vector<std::string>& arguments) {
        std::string command = std::string("'") + VELMARIN_PUBLISH + "'";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        command +=
            " >'" + fixture.root.path("stdout") + "' 2>'" + fixture.root.path("stderr") + "'";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fixture.root.read("stdout"),
                fixture.root.read("stderr")};
    }
};

TEST_F(PublishCliTest, BuildDecodeAndVerifyWithADeploymentFile) {
    fixture.writeDescription();
    const std::string deployment = fixture.root.write(
        "deployment.ini", "[Deployment]\nUpdateKey=cli key\nChecksumSalt=cli salt\n");
    const ToolRun built =
        run({"--deployment", deployment, "build", "--release", fixture.release, "--description",
             fixture.description, "--out", fixture.out, "--staff-password", "pw"});
    ASSERT_EQ(built.status, 0) << built.errors;
    EXPECT_THAT(built.out, HasSubstr("mirror 4 (http://127.0.0.1:8080/mirror4/): " + fixture.out +
                                     "/mirror4"));
    EXPECT_THAT(built.out, HasSubstr("staff server"));

    const ToolRun decoded =
        run({"--deployment", deployment, "decode", fixture.out + "/Update.ini"});
    ASSERT_EQ(decoded.status, 0) << decoded.errors;
    IniClass manifest;
    manifest.InputINI(decoded.out, true);
    EXPECT_EQ(manifest.SectionByIndex(0), "Assets");
    EXPECT_EQ(manifest.SectionByIndex(10), "rsmap");
    EXPECT_EQ(manifest.KeyData("Settings.ini", "Version"), "3.2");

    const ToolRun verified = run({"--deployment", deployment, "verify", fixture.out});
    EXPECT_EQ(verified.status, 0) << verified.errors;
    EXPECT_THAT(verified.out, HasSubstr("10 downloads verified"));
    const ToolRun withBuiltInKey = run({"verify", fixture.out});
    EXPECT_NE(withBuiltInKey.status, 0);
    EXPECT_THAT(withBuiltInKey.errors, HasSubstr("wrong UpdateKey?"));
}

TEST_F(PublishCliTest, RefusedReleaseExitsNonZeroWithTheReason) {
    fixture.remove("Icons.ini");
    fixture.writeDescription();
    const ToolRun built = run({"build", "--release", fixture.release, "--description",
                               fixture.description, "--out", fixture.out});
    EXPECT_EQ(built.status, 1);
    EXPECT_THAT(built.errors, HasSubstr("velmarin-publish: the manifest would hold 10 sections"));
    EXPECT_FALSE(std::filesystem::exists(fixture.out));
}

} // namespace
} // namespace velmarin
