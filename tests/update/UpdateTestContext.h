#pragma once

#include "app/NativeAdapters.h"
#include "codec/NumberedError.h"
#include "startup/StartupFakes.h"
#include "support/FailingWrites.h"
#include "support/FakeExit.h"
#include "support/RecordingLog.h"
#include "support/RecordingView.h"
#include "support/ScratchFolder.h"
#include "update/UpdateContext.h"

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmarin::test {

// Records every "open" as "file|parameters|working folder".
class RecordingShell : public Shell {
public:
    std::vector<std::string> opened;
    // What the shell answers; false as for a program that is missing.
    bool answer = true;
    bool open(const std::string& file, const std::string& parameters,
              const std::string& workingFolder) override {
        opened.push_back(file + "|" + parameters + "|" + workingFolder);
        return answer;
    }
};

class PlentyOfDiskSpace : public DiskSpace {
public:
    double freeBytes(const std::string&) const override { return 1e12; }
};

// The real file system, with a hook that runs before every changing operation and may raise
// to inject a failure (tests run as root, so permission bits would not stop them), and staged
// files that may fill the disk after some bytes.
class HookedFileSystem : public FailingWritesFileSystem<NativeFileSystem> {
public:
    // (operation, path the operation writes or removes)
    std::function<void(const std::string& operation, const std::string& path)> beforeChange;

    void createFolder(const std::string& path) override {
        hook("createFolder", path);
        NativeFileSystem::createFolder(path);
    }
    void deleteFile(const std::string& path) override {
        hook("deleteFile", path);
        NativeFileSystem::deleteFile(path);
    }
    void deleteFolder(const std::string& path) override {
        hook("deleteFolder", path);
        NativeFileSystem::deleteFolder(path);
    }
    void writeFile(const std::string& path, const std::string& bytes) override {
        hook("writeFile", path);
        NativeFileSystem::writeFile(path, bytes);
    }
    std::unique_ptr<StagedFile> stageFile(const std::string& target) override {
        hook("stageFile", target);
        return FailingWritesFileSystem<NativeFileSystem>::stageFile(target);
    }
    void replaceFile(const std::string& source, const std::string& target) override {
        hook("replaceFile", target);
        NativeFileSystem::replaceFile(source, target);
    }

private:
    void hook(const std::string& operation, const std::string& path) {
        if (beforeChange)
            beforeChange(operation, path);
    }
};

// An update context over a recording window, a temporary install folder and data folder, the
// real file system and real transfers (for a loopback server), with every other service
// faked. `Manifest` starts empty.
struct UpdateTestContext {
    UpdateTestContext() {
        setEnvironmentVariable("no_proxy", "127.0.0.1");
        setEnvironmentVariable("NO_PROXY", "127.0.0.1");
        process.install = install.path();
        deployment.UpdateKey = "test update key";
        deployment.ChecksumSalt = "test salt";
    }

    ScratchFolder install;
    ScratchFolder appData;
    RecordingView view;
    frmMainState state;
    ProcessTexts texts{install.path(), "Radirudu-VE", appData.path()};
    Deployment deployment;
    NativeTransfer inetKillSwitch{inet_timeout::KillSwitch};
    NativeTransfer inetCheckPass{std::chrono::seconds(5)};
    PlentyOfDiskSpace disk;
    HookedFileSystem files;
    FileDownloader fdDownloadPatches{std::make_unique<NativeTransfer>(std::chrono::seconds(5)),
                                     disk, files};
    RecordingLog log;
    NativeProfileStrings profiles;
    FakeSettings settings;
    RecordingShell shell;
    RecordingPause pause;
    FakeExit exit;
    FakeProcessInfo process;
    int closeClientCalls = 0;
    // The mirror picks to answer, in order; 0 once they are used up.
    std::deque<int> picks;
    NativeReleaseCrypto crypto;

    UpdateContext ctx{view,
                      state,
                      texts,
                      deployment,
                      inetKillSwitch,
                      inetCheckPass,
                      fdDownloadPatches,
                      log,
                      files,
                      profiles,
                      settings,
                      shell,
                      pause,
                      exit,
                      process,
                      [this] { ++closeClientCalls; },
                      [this](int) {
                          int pick = 0;
                          if (!picks.empty()) {
                              pick = picks.front();
                              picks.pop_front();
                          }
                          return pick;
                      },
                      &crypto};
};

} // namespace velmarin::test
