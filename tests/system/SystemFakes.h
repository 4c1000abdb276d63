#pragma once

#include "platform/MessageBoxes.h"
#include "platform/ProfileStrings.h"
#include "platform/SecurityPort.h"
#include "support/FakeExit.h"
#include "support/RecordingLog.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace velmarin::test {

// The arguments of one MsgBox call, as RecordingBoxes keeps them.
struct ShownBox {
    std::string prompt;
    int style;
    std::string title;
};

struct RecordingBoxes : MessageBoxes {
    std::vector<ShownBox> shown;
    // Always answers OK, so code that branches on the user's choice only takes its OK path here.
    MsgResult MsgBox(const std::string& prompt, int style, const std::string& title) override {
        shown.push_back({prompt, style, title});
        return MsgResult::OK;
    }
};

// INI values by (file, section, key), with the profile reader's 254-character cut.
struct FakeProfiles : ProfileStrings {
    // The key order is (file, section, key), the same order getString builds for its lookup.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, const std::string& file,
                          std::size_t bufferSize) const override {
        auto found = values.find({file, section, key});
        std::string value = found == values.end() ? defaultValue : found->second;
        // Keeps bufferSize - 1 characters, room for a terminator: with a bufferSize of 255, a
        // 300-character value comes back as 254 characters. Defaults are cut the same way.
        return value.substr(0, bufferSize - 1);
    }
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file) override {
        // Overwrites any earlier value and always reports success.
        values[{file, section, key}] = value;
        return true;
    }
};

// Objects with DACLs in memory, accounts with SIDs, and the token's groups.
struct FakeSecurity : SecurityPort {
    std::map<std::string, Sid> accounts;
    std::map<std::string, SecurityDescriptor> objects;
    std::set<std::string> directories;
    TokenGroups groups;
    std::vector<std::string> writes; // paths, in order

    std::optional<Sid> lookupAccountName(const std::string& account) override {
        auto found = accounts.find(account);
        if (found == accounts.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<SecurityDescriptor> readSecurity(const std::string& path) override {
        auto found = objects.find(path);
        if (found == objects.end())
            return std::nullopt;
        return found->second;
    }
    bool writeDacl(const std::string& path, const Acl& dacl) override {
        writes.push_back(path);
        // operator[] creates a descriptor for a path not yet known, so after a write, readSecurity
        // finds that path with only its DACL set.
        objects[path].dacl = dacl;
        return true;
    }
    bool isDirectory(const std::string& path) override { return directories.count(path) > 0; }
    // Returns a copy, so a test can replace `groups` between calls.
    TokenGroups tokenGroups() override { return groups; }
};

} // namespace velmarin::test
