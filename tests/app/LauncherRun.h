#pragma once

#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace velmarin::test {

struct Outcome {
    int status = -1;
    std::string errors;
    std::string output;
};

// An install folder with a copy of the launcher, private XDG folders with the launcher's data
// folder in place, and a deployment whose hosts refuse every connection, so the runs touch
// nothing of the machine's own.
class LauncherRun : public testing::Test {
protected:
    ScratchFolder root;
    std::string install = root.path("install");
    // With a blank, so the client's command line shows that it stays one argument.
    std::string dataHome = root.path("data home");
    std::string appData = dataHome + "/Velmarin";
    std::string refusedHost = TestHttpServer::refusedUrl("");
    std::map<std::string, std::string> overrides;

    LauncherRun() {
        std::filesystem::create_directories(install + "/Data");
        for (const char* folder : {"config", "runtime", "home"})
            std::filesystem::create_directories(root.path(folder));
        std::filesystem::create_directories(appData + "/Profiles");
        std::filesystem::create_directories(appData + "/Temp Data");
        overrides = {{"XDG_CONFIG_HOME", root.path("config")},
                     {"XDG_DATA_HOME", dataHome},
                     {"XDG_RUNTIME_DIR", root.path("runtime")},
                     {"HOME", root.path("home")},
                     {"LC_ALL", "C"},
                     {"no_proxy", "127.0.0.1"},
                     {"VELMARIN_DEPLOYMENT", writeDeployment({})}};
    }

    // A [Deployment] file: every host refuses connections unless `values` names another.
    std::string writeDeployment(std::map<std::string, std::string> values) {
        for (const char* host : {"KillSwitchHost", "WebHost", "MainServer"})
            values.emplace(host, refusedHost);
        values.emplace("StaffServer", refusedHost + "/client/beta");
        std::string text = "[Deployment]\r\n";
        for (const auto& [key, value] : values)
            text += key + "=" + value + "\r\n";
        return root.write("deployment.ini", text);
    }

    std::string copyAs(const std::string& name) {
        const std::string path = install + "/" + name;
        std::filesystem::copy_file(VELMARIN_EXE, path);
        return path;
    }

    // Starts the launcher with the overrides; its standard error goes to stderr.txt, its
    // standard output to stdout.txt.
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
        const std::string outputFile = root.path("stdout.txt");
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDERR_FILENO);
            const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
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
        outcome.errors = ScratchFolder::readFile(root.path("stderr.txt"));
        outcome.output = ScratchFolder::readFile(root.path("stdout.txt"));
        return outcome;
    }

    Outcome run(const std::string& exe, const std::vector<std::string>& arguments) {
        return finish(start(exe, arguments));
    }

    // The messages of Debug.txt, without their time stamps; each line must end in CR LF.
    std::vector<std::string> logMessages() {
        std::vector<std::string> messages;
        std::istringstream log(ScratchFolder::readFile(install + "/Debug.txt"));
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

} // namespace velmarin::test
