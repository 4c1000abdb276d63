#include "platform/posix/PosixInstanceLock.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern char** environ;

namespace velmarin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

struct Outcome {
    int status = -1;
    std::string errors;
};

// An install folder with a copy of the launcher, and private XDG folders, so the runs touch
// nothing of the machine's own.
class VelmarinExeTest : public testing::Test {
protected:
    test::ScratchFolder root;
    std::string install = root.path("install");
    std::map<std::string, std::string> overrides;

    VelmarinExeTest() {
        std::filesystem::create_directories(install + "/Data");
        for (const char* folder : {"config", "data", "runtime", "home"})
            std::filesystem::create_directories(root.path(folder));
        overrides = {{"XDG_CONFIG_HOME", root.path("config")},
                     {"XDG_DATA_HOME", root.path("data")},
                     {"XDG_RUNTIME_DIR", root.path("runtime")},
                     {"HOME", root.path("home")},
                     {"LC_ALL", "C"},
                     {"VELMARIN_DEPLOYMENT", ""}};
    }

    std::string copyAs(const std::string& name) {
        const std::string path = install + "/" + name;
        std::filesystem::copy_file(VELMARIN_EXE, path);
        return path;
    }

    // Starts the launcher with the overrides; its standard error goes to stderr.txt.
    pid_t start(const std::string& exe, const std::vector<std::string>& arguments) {
        std::vector<std::string> env;
        for (char** item = environ; *item; ++item) {
            const std::string entry = *item;
            if (!overrides.count(entry.substr(0, entry.find('='))))
                env.push_back(entry);
        }
        for (const auto& [name, value] : overrides)
            if (!value.empty())
                env.push_back(name + "=" + value);
        std::vector<std::string> args{exe};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        const std::string errorsFile = root.path("stderr.txt");
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            ::chdir(root.path().c_str());
            ::execve(exe.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        return child;
    }

    // Waits for the launcher started by start() to end; after 20 seconds it is killed.
    Outcome finish(pid_t child) {
        Outcome outcome;
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "the launcher did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.errors = test::ScratchFolder::readFile(root.path("stderr.txt"));
        return outcome;
    }

    Outcome run(const std::string& exe, const std::vector<std::string>& arguments) {
        return finish(start(exe, arguments));
    }

    // The messages of Debug.txt, without their time stamps; each line must end in CR LF.
    std::vector<std::string> logMessages() {
        std::vector<std::string> messages;
        std::istringstream log(test::ScratchFolder::readFile(install + "/Debug.txt"));
        std::string line;
        while (std::getline(log, line)) {
            EXPECT_TRUE(line.ends_with("\r")) << line;
            const std::size_t start = line.find("] ");
            EXPECT_TRUE(line.starts_with("[") && start != std::string::npos) << line;
            messages.push_back(line.substr(start + 2, line.size() - start - 3));
        }
        return messages;
    }
};

const std::string kVersion = std::to_string(VELMARIN_VERSION_MAJOR) + "." +
                             std::to_string(VELMARIN_VERSION_MINOR) + "." +
                             std::to_string(VELMARIN_VERSION_PATCH);

TEST_F(VelmarinExeTest, UnattendedRunStartsUpAndEndsWhenNobodyIsThere) {
    const std::string exe = copyAs("Velmarin.exe");
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.errors, "[Velmarin Launcher] Nothing left to do without a user\n");
    EXPECT_THAT(logMessages(),
                ElementsAre("Starting up...", "Starting up...launcher version is " + kVersion,
                            "App data folder path is " + root.path("data") + "/Velmarin",
                            "Initialize finished"));
    EXPECT_EQ(root.read("config/Velmarin.ini"), "[Settings]\r\nInstallPath=" + install + "/\r\n");
}

TEST_F(VelmarinExeTest, ASecondInstanceSaysSoAndEnds) {
    const std::string exe = copyAs("Velmarin.exe");
    PosixInstanceLock running(std::filesystem::canonical(exe).string(), root.path("runtime"));
    ASSERT_FALSE(running.anotherInstanceRunning());
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors,
              "[Exiting...] You already have an instance of the Velmarin Launcher running.\\n\\n"
              "If you can't see it open check your task manager for Velmarin.exe\n");
    EXPECT_THAT(logMessages(),
                ElementsAre("Starting up...", "Already a launcher instance running....exiting..."));
    EXPECT_FALSE(std::filesystem::exists(root.path("config/Velmarin.ini")));
}

TEST_F(VelmarinExeTest, ARenamedCopyRecordsItselfThenRefusesToRun) {
    const std::string exe = copyAs("Launcher.exe");
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors,
              "[Critical Error] It seems you have tried to rename this file, please change it "
              "back to 'Velmarin'\\n\\nIt is currently called [Launcher] and needs to be changed "
              "to [Velmarin] (case sensitive).\n");
    EXPECT_EQ(root.read("config/Launcher.ini"), "[Settings]\r\nInstallPath=" + install + "/\r\n");
    EXPECT_THAT(logMessages(), ElementsAre("Starting up..."));
}

TEST_F(VelmarinExeTest, ANameInCapitalsRuns) {
    const std::string exe = copyAs("VELMARIN.EXE");
    EXPECT_EQ(run(exe, {"--unattended"}).status, 2);
    EXPECT_THAT(logMessages(), testing::Contains("Initialize finished"));
}

TEST_F(VelmarinExeTest, WithoutTheOptionAndWithoutADisplayItSaysSoAndEnds) {
    const std::string exe = copyAs("Velmarin.exe");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        overrides[name] = "";
    for (const auto& arguments : {std::vector<std::string>{}, {"--other", "--unattended"}}) {
        const Outcome outcome = run(exe, arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_THAT(outcome.errors, HasSubstr("There is no display for the launcher window"));
    }
}

TEST_F(VelmarinExeTest, TheWindowLoadsAndFetchesThePatchNotesFromTheWebHost) {
    // Offscreen, so no display of this machine is touched.
    test::TestHttpServer web;
    web.serve("/client/patchnotes/patchnotes.xml", test::TestReply(200, "<p>Notes</p>"));
    const std::string deployment = root.path("deployment.ini");
    std::ofstream(deployment) << "[Deployment]\nWebHost=" << web.url("") << "\n";
    overrides["VELMARIN_DEPLOYMENT"] = deployment;
    overrides["QT_QPA_PLATFORM"] = "offscreen";
    const pid_t launcher = start(copyAs("Velmarin.exe"), {});

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (web.requests().empty() && std::chrono::steady_clock::now() < end &&
           ::waitpid(launcher, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The window waits for its user; this test is done with it.
    ::kill(launcher, SIGKILL);
    finish(launcher);

    ASSERT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(web.requests()[0].path, "/client/patchnotes/patchnotes.xml");
    EXPECT_THAT(logMessages(), testing::Contains("Initialize finished"));
}

TEST_F(VelmarinExeTest, AMissingDeploymentFileStopsTheStart) {
    const std::string exe = copyAs("Velmarin.exe");
    overrides["VELMARIN_DEPLOYMENT"] = root.path("missing.ini");
    const Outcome outcome = run(exe, {"--unattended"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.errors, HasSubstr("VELMARIN_DEPLOYMENT"));
    EXPECT_FALSE(std::filesystem::exists(install + "/Debug.txt"));
}

TEST(VelmarinExe, CarriesItsVersionNote) {
    const std::string bytes = test::ScratchFolder::readFile(VELMARIN_EXE);
    const std::string header("\x09\0\0\0\x08\0\0\0\x01\0\0\0Velmarin\0\0\0\0", 24);
    const std::size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos);
    const auto part = [&](std::size_t i) {
        const std::size_t p = at + header.size() + 2 * i;
        return static_cast<unsigned char>(bytes[p]) | static_cast<unsigned char>(bytes[p + 1]) << 8;
    };
    EXPECT_EQ(part(0), VELMARIN_VERSION_MAJOR);
    EXPECT_EQ(part(1), VELMARIN_VERSION_MINOR);
    EXPECT_EQ(part(2), 0);
    EXPECT_EQ(part(3), VELMARIN_VERSION_PATCH);
    EXPECT_EQ(bytes.find(header, at + 1), std::string::npos);
}

} // namespace
} // namespace velmarin
