/*
 * Test doubles for the startup platform interfaces, each backed by public fields that a test sets
 * beforehand or reads afterward. FakeSettings, FakeProcesses and RecordingPause record calls in
 * the order they arrive; the others return fixed values. RecordingPause keeps each requested pause
 * instead of sleeping, so timed code runs at once.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/InstanceLock.h"
#include "platform/Pause.h"
#include "platform/ProcessInfo.h"
#include "platform/Processes.h"
#include "platform/SettingsStore.h"

#include <string>
#include <vector>

namespace velmarin::test {

class FakeProcessInfo : public ProcessInfo {
public:
    std::string install;
    std::string name = "Velmarin";
    OwnVersion version{1, 0, 0};
    // Built from install and name: install "/opt/x" gives "/opt/x/Velmarin.exe", and an empty
    // install gives "/Velmarin.exe".
    std::string executablePath() const override { return install + "/" + name + ".exe"; }
    std::string installPath() const override { return install; }
    std::string baseName() const override { return name; }
    OwnVersion ownVersion() const override { return version; }
};

class FakeInstanceLock : public InstanceLock {
public:
    bool anotherRuns = false;
    bool anotherInstanceRunning() override { return anotherRuns; }
};

class FakeSettings : public SettingsStore {
public:
    std::vector<std::string> saved; // "application|section|key|value"
    bool saveSetting(const std::string& application, const std::string& section,
                     const std::string& key, const std::string& value) override {
        // Entries are only appended, so every write stays visible to a test, and a later save for
        // the same entry shadows earlier ones in getSetting.
        saved.push_back(application + "|" + section + "|" + key + "|" + value);
        return true;
    }
    // The value saved last for the entry, else the default.
    std::string getSetting(const std::string& application, const std::string& section,
                           const std::string& key, const std::string& defaultValue) const override {
        // The trailing '|' stops key "Host" from matching a saved "HostName" entry.
        const std::string entry = application + "|" + section + "|" + key + "|";
        // Searching from the back returns the latest save for the entry.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->starts_with(entry))
                return it->substr(entry.size());
        return defaultValue;
    }
};

class FakeProcesses : public Processes {
public:
    std::vector<ProcessEntry> running;
    // mutable because snapshot is const yet counts its calls, letting a test check how often the
    // process list was taken.
    mutable int snapshots = 0;
    std::vector<long> terminated;
    std::vector<ProcessEntry> snapshot() const override {
        ++snapshots;
        return running;
    }
    bool terminate(long id) override {
        terminated.push_back(id);
        // Always reports success and leaves running unchanged, so a later snapshot still lists the
        // terminated process.
        return true;
    }
};

class FixedClock : public Clock {
public:
    std::string text = "12/12/2026 1:44:46 PM";
    std::string localDateTimeText() const override { return text; }
};

class FakeFolders : public Folders {
public:
    std::string common;
    std::string commonAppData() const override { return common; }
};

class RecordingPause : public Pause {
public:
    std::vector<int> pauses;
    void pause(int milliseconds) override { pauses.push_back(milliseconds); }
};

} // namespace velmarin::test
