/*
 * Runs the built publish tool through the shell and checks its exit status, its standard output
 * and its standard error. Each run sends both streams to files in the fixture's scratch root and
 * reads them back. One test covers build, decode and verify with a deployment file. A table of
 * cases pins the status and message of each refusal, and a last test covers keygen, signed builds,
 * expiry and resign. The tests share only the fixture's folder, which each one prepares itself.
 */
#include "ReleaseFixture.h"
#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "support/ParamName.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::HasSubstr;

struct ToolRun {
    // Stays -1 when the shell did not exit normally, for example when a signal killed it.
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
        // The tool's path comes from the VELMARIN_PUBLISH macro. Like every argument, it is
        // wrapped in single quotes.
        std::string command = std::string("'") + VELMARIN_PUBLISH + "'";
        for (const std::string& argument : arguments)
            command += " '" + argument + "'";
        // Each run overwrites the same stdout and stderr files, so a result must be read before
        // the next run.
        command +=
            " >'" + fixture.root.path("stdout") + "' 2>'" + fixture.root.path("stderr") + "'";
        const int status = std::system(command.c_str());
        // WEXITSTATUS is meaningful only when WIFEXITED holds, which is why any other end maps to
        // -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fixture.root.read("stdout"),
                fixture.root.read("stderr")};
    }
};

TEST_F(PublishCliTest, BuildDecodeAndVerifyWithADeploymentFile) {
    fixture.writeDescription();
    // The deployment file brings its own key and salt. Every call below passes it, except the last
    // verify.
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
    // The decoded text is parsed again and must hold at least eleven sections, Assets first and
    // rsmap at index 10.
    manifest.InputINI(decoded.out, true);
    EXPECT_EQ(manifest.SectionByIndex(0), "Assets");
    EXPECT_EQ(manifest.SectionByIndex(10), "rsmap");
    EXPECT_EQ(manifest.KeyData("Settings.ini", "Version"), "3.2");

    const ToolRun verified = run({"--deployment", deployment, "verify", fixture.out});
    EXPECT_EQ(verified.status, 0) << verified.errors;
    EXPECT_THAT(verified.out, HasSubstr("10 downloads verified"));
    // Without --deployment the tool falls back to its built-in key, which cannot read a file built
    // with the cli key, so verify fails.
    const ToolRun withBuiltInKey = run({"verify", fixture.out});
    EXPECT_NE(withBuiltInKey.status, 0);
    EXPECT_THAT(withBuiltInKey.errors, HasSubstr("wrong UpdateKey?"));
}

// What a release manager meets at the command line: each case's exit status and the line
// that tells why.
struct CliCase {
    std::string name;
    // Prepares the fixture and gives the arguments.
    std::function<std::vector<std::string>(test::ReleaseFixture&)> arguments;
    int status;
    std::string output; // expected in standard output (status 0) or standard error
    friend void PrintTo(const CliCase& row, std::ostream* out) { *out << row.name; }
};

class PublishCliCases : public PublishCliTest, public testing::WithParamInterface<CliCase> {};

TEST_P(PublishCliCases, ExitWithTheirStatusAndSayWhy) {
    // The row's callback prepares the fixture first, then gives the arguments.
    const ToolRun ran = run(GetParam().arguments(fixture));
    EXPECT_EQ(ran.status, GetParam().status) << ran.errors;
    EXPECT_THAT(GetParam().status == 0 ? ran.out : ran.errors, HasSubstr(GetParam().output));
    if (GetParam().status != 0) {
        EXPECT_EQ(ran.out, "") << "nothing printed as if it were a result";
    }
}

// Writes the description first, because build reads it from disk.
std::vector<std::string> buildArguments(test::ReleaseFixture& f) {
    f.writeDescription();
    return {"build", "--release", f.release, "--description", f.description, "--out", f.out};
}

// An update file of eleven sections enciphered with a key the tool is not given.
std::string foreignUpdateFile(test::ReleaseFixture& f) {
    // Eleven sections would pass as a manifest under the right key. Under the tool's own key the
    // file decodes to 0 sections.
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "[S" + std::to_string(i) + "]\r\n";
    return f.root.write("Update.ini", manifest::EncodeUpdateFile(text, "another key"));
}

std::vector<std::string> withDeployment(test::ReleaseFixture& f, const std::string& text,
                                        std::vector<std::string> arguments) {
    // --deployment goes before the command word, as in the first test.
    arguments.insert(arguments.begin(), {"--deployment", f.root.write("deployment.ini", text)});
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PublishCliCases,
    testing::Values(
        CliCase{"FirstReleaseOfFewComponentsIsPadded",
                [](auto& f) {
                    // The fixture's ten components minus these three leave seven, so the tool pads
                    // three sections to reach ten.
                    for (const char* s : {"Icons.ini", "Settings.ini", "VoduzuzeZaru002.vmd"})
                        f.remove(s);
                    return buildArguments(f);
                },
                0, "the manifest is padded with 3 sections that no check reads"},
        CliCase{"RefusedReleaseNamesTheLine",
                [](auto& f) {
                    // The unclosed header becomes a line of the written description, and the
                    // message names that line's number.
                    f.set("Icons.ini", "Destination=%INSTALLPATH%\\Data\nCompressed=true\n"
                                       "[Extra.ini\n");
                    return buildArguments(f);
                },
                1, "velmarin-publish: line 29: the section header [Extra.ini has no closing"},
        CliCase{"DecodeWithAnotherKey",
                [](auto& f) {
                    return std::vector<std::string>{"decode", foreignUpdateFile(f)};
                },
                1, "velmarin-publish: Update.ini decodes to 0 sections, not to a manifest"},
        CliCase{"DecodeOfTextThatIsNoUpdateFile",
                [](auto& f) {
                    // The description is plain text, not an enciphered update file, so it decodes
                    // to no sections.
                    f.writeDescription();
                    return std::vector<std::string>{"decode", f.description};
                },
                1, "release.ini decodes to 0 sections, not to a manifest"},
        CliCase{"VerifyWithAnotherKey",
                [](auto& f) {
                    foreignUpdateFile(f);
                    // verify needs check.dat next to Update.ini. With it in place, the refusal can
                    // only come from the key.
                    f.root.write("check.dat", "Pass");
                    return std::vector<std::string>{"verify", f.root.path()};
                },
                1, "wrong UpdateKey?"},
        CliCase{
            "DeploymentWithoutItsSection",
            [](auto& f) { return withDeployment(f, "[Deploy]\nUpdateKey=k\n", buildArguments(f)); },
            1, "deployment.ini: the file has no [Deployment] section"},
        CliCase{"DeploymentWithAnUnknownKey",
                [](auto& f) {
                    return withDeployment(f, "[Deployment]\nUpdateKey=k\nChecksumSlat=s\n",
                                          buildArguments(f));
                },
                1, "deployment.ini: line 3: unknown key \"ChecksumSlat\" in [Deployment]"}),
    test::ParamName());

TEST_F(PublishCliTest, KeygenBuildSignedVerifyAndResign) {
    fixture.writeDescription();
    const std::string key = fixture.root.path("release.pem");
    // keygen writes the private key to --out and prints the public key on standard output.
    const ToolRun made = run({"keygen", "--out", key});
    ASSERT_EQ(made.status, 0) << made.errors;
    ASSERT_EQ(made.out.size(), 89u) << made.out; // 88 Base64 characters and a line end
    const std::string publicKey = made.out.substr(0, 88);
    EXPECT_EQ(run({"keygen", "--out", key}).status, 1); // never over an existing key

    // Signs the manifest with the new key, serial 17 and an expiry already in the past.
    const ToolRun built = run({"build", "--release", fixture.release, "--description",
                               fixture.description, "--out", fixture.out, "--signing-key", key,
                               "--serial", "17", "--expires", "2001-02-03T04:05:06Z"});
    ASSERT_EQ(built.status, 0) << built.errors;
    const ToolRun decoded = run({"decode", fixture.out + "/Update.ini"});
    // The signing data appears in the decoded manifest as a [Release] section.
    EXPECT_THAT(decoded.out, HasSubstr("[Release]\r\nCompressed=false\r\nSerial=17\r\n"
                                       "Expires=2001-02-03T04:05:06Z"));

    // The expiry is past, so a signature that is otherwise valid is still refused.
    const ToolRun expired = run({"verify", fixture.out, "--public-key", publicKey});
    EXPECT_EQ(expired.status, 1);
    EXPECT_THAT(expired.errors, HasSubstr("expired at 2001-02-03T04:05:06Z"));
    // After resign, verify passes with the same public key, so the renewed signature no longer
    // carries the past expiry.
    const ToolRun renewed = run({"resign", fixture.out, "--signing-key", key});
    EXPECT_EQ(renewed.status, 0) << renewed.errors;
    const ToolRun verified = run({"verify", fixture.out, "--public-key", publicKey});
    EXPECT_EQ(verified.status, 0) << verified.errors;
    // A public key that is not Base64 of the right kind makes verify exit with 1.
    EXPECT_EQ(run({"verify", fixture.out, "--public-key", "not a key"}).status, 1);
}

} // namespace
} // namespace velmarin
