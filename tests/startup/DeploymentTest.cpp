/*
 * Tests how the launcher's deployment settings are put together. builtInDeployment supplies the
 * defaults. readDeployment lays the [Deployment] section of a named INI file, read through
 * NativeProfileStrings, over those defaults. deploymentFromEnvironment takes that file's name from
 * VELMARIN_DEPLOYMENT. Each test writes its own files into a ScratchFolder, and failures show up
 * as NumberedError, checked by number or by description text.
 */
#include "startup/Deployment.h"

#include "app/NativeAdapters.h"
#include "codec/NumberedError.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

TEST(Deployment, BuiltInValuesHaveTheShapeTheProtocolNeeds) {
    const Deployment built = builtInDeployment();
    EXPECT_FALSE(built.KillSwitchHost.empty());
    EXPECT_FALSE(built.WebHost.empty());
    // The built-in addresses must end differently: MainServer has no trailing slash, while every
    // mirror has one.
    EXPECT_FALSE(built.MainServer.ends_with("/"));
    EXPECT_NE(built.StaffServer.find("/client/beta"), std::string::npos);
    for (const auto& mirror : built.Mirrors)
        EXPECT_TRUE(mirror.ends_with("/")) << mirror;
    EXPECT_FALSE(built.UpdateKey.empty());
    EXPECT_FALSE(built.ChecksumSalt.empty());
    EXPECT_FALSE(built.StaffSalt.empty());
}

TEST(Deployment, TheOverrideFileReplacesWhatItGives) {
    test::ScratchFolder folder;
    const std::string longKey(600, 'k'); // longer than an INI value the launcher reads
    // The [Other] section also sets MainServer, so the expected value shows that only [Deployment]
    // is read. The spaces around "mirror3" and its value show that keys and values are trimmed,
    // and mirror3 lands in Mirrors[2], so mirrors are numbered from 1.
    const std::string file = folder.write("deploy.ini", "[Other]\r\nMainServer=http://wrong\r\n"
                                                        "[Deployment]\r\n"
                                                        "MainServer=http://update.example\r\n"
                                                        "mirror3 = http://m3.example/ \r\n"
                                                        "UpdateKey=" +
                                                            longKey +
                                                            "\r\n"
                                                            "StaffSalt=\r\n");
    NativeProfileStrings profiles;
    const Deployment built = builtInDeployment();
    // readDeployment starts from the built-in values and replaces only the keys the file gives
    // with a non-empty value.
    const Deployment read = readDeployment(profiles, file);
    EXPECT_EQ(read.MainServer, "http://update.example");
    EXPECT_EQ(read.Mirrors[2], "http://m3.example/");
    EXPECT_EQ(read.UpdateKey, longKey);
    EXPECT_EQ(read.StaffSalt, built.StaffSalt); // empty keeps the built-in value
    EXPECT_EQ(read.KillSwitchHost, built.KillSwitchHost);
    // Mirrors[0] keeps its built-in value because the file names only mirror3.
    EXPECT_EQ(read.Mirrors[0], built.Mirrors[0]);

    // Naming the file in the variable makes deploymentFromEnvironment read it. Setting the
    // variable back to empty gives the built-in MainServer on the next call, so an empty variable
    // means no override file.
    setEnvironmentVariable("VELMARIN_DEPLOYMENT", file);
    const Deployment fromEnvironment = deploymentFromEnvironment(profiles);
    setEnvironmentVariable("VELMARIN_DEPLOYMENT", "");
    EXPECT_EQ(fromEnvironment.MainServer, "http://update.example");
    EXPECT_EQ(deploymentFromEnvironment(profiles).MainServer, built.MainServer);
}

TEST(Deployment, AMissingOverrideFileIsAnError) {
    test::ScratchFolder folder;
    NativeProfileStrings profiles;
    try {
        // A named file that does not exist raises FileNotFound rather than falling back to the
        // built-in values.
        readDeployment(profiles, folder.path("missing.ini"));
        FAIL() << "no error";
    } catch (const NumberedError& error) {
        EXPECT_EQ(error.number(), err::FileNotFound);
    }
}

// A named file that cannot be used is an error, never a quiet fall-back to the built-in
// values: one without [Deployment], one with a key there that no value has (a typo), and one
// that cannot be read (a folder in its place).
TEST(Deployment, AnUnusableOverrideFileIsAnError) {
    test::ScratchFolder folder;
    NativeProfileStrings profiles;
    const std::vector<std::pair<std::string, std::string>> cases{
        {folder.write("a.ini", "[Deploy]\r\nMainServer=http://x\r\n"), "no [Deployment] section"},
        {folder.write("b.ini", "[Other]\r\nKey=1\r\n[ deployment ]\r\n\r\n Mainserver =x\r\n"
                               "UpdateKeys=k\r\n"),
         "line 6: unknown key \"UpdateKeys\" in [Deployment]"},
        {folder.path(""), "cannot be read"}};
    // ADD_FAILURE, unlike FAIL, does not return, so every remaining case is still tried after one
    // fails to throw.
    for (const auto& [file, problem] : cases) {
        try {
            readDeployment(profiles, file);
            ADD_FAILURE() << "no error for " << problem;
        } catch (const NumberedError& error) {
            EXPECT_THAT(error.description(), testing::HasSubstr(problem));
        }
    }
}

} // namespace
} // namespace velmarin
