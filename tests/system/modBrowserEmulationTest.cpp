/*
 * Checks SetBrowserEmulation against a registry fake that records every port call and every value
 * written. With both emulation keys present, one value is written per executable name under each
 * key, and every single write gets its own open and close. A key that does not open is skipped and
 * nothing is logged. An exception from a value write stops the remaining writes and leaves one log
 * line. On non-Windows builds the POSIX registry refuses every open, so nothing is written or
 * logged.
 */
#include "system/modBrowserEmulation.h"

#include "codec/NumberedError.h"
#ifndef _WIN32
#include "platform/posix/PosixRegistry.h"
#endif
#include "system/SystemFakes.h"

#include <map>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The user and machine paths differ in letter case, and the fake matches exact strings in a
// std::set, so tests must use these spellings verbatim.
const std::string kUserKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
const std::string kMachineKey =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// The length constructor keeps the embedded NUL bytes; without the 4 the string would stop at the
// first zero.
const std::string k9999 = std::string("\x0F\x27\x00\x00", 4);

// One recorded setValue, with root and path taken from the open handle; the defaulted == lets
// ElementsAre compare whole records.
struct Written {
    std::uint32_t root;
    std::string key;
    std::string name;
    std::uint32_t type;
    std::string data;
    bool operator==(const Written&) const = default;
    friend void PrintTo(const Written& w, std::ostream* out) { *out << w.key << " " << w.name; }
};

// A registry with some keys present; values set on open keys are kept in order.
struct RecordingRegistry : RegistryPort {
    // Only these (root, subKey) pairs open; any other pair returns 2 and leaves the handle
    // untouched.
    std::set<std::pair<std::uint32_t, std::string>> present;
    // Handles still open; closeKey erases them, so an empty map after a run means every opened key
    // was closed.
    std::map<RegKey, std::pair<std::uint32_t, std::string>> open;
    std::vector<Written> written;
    std::vector<std::string> calls;
    int failOnSet = 0; // throw on this set call (1-based); 0 never
    // The pre-increment in openKey makes the first handle 101.
    RegKey next = 100;

    std::int32_t openKey(std::uint32_t root, const std::string& subKey, RegKey& key) override {
        calls.push_back("open");
        if (!present.count({root, subKey}))
            return 2;
        key = ++next;
        open[key] = {root, subKey};
        return 0;
    }
    std::int32_t setValue(RegKey key, const std::string& name, std::uint32_t type,
                          const std::string& data) override {
        calls.push_back("set");
        // The count includes the entry just pushed, so failOnSet = 2 throws on the second set call
        // before anything is recorded.
        if (failOnSet != 0 && std::count(calls.begin(), calls.end(), "set") == failOnSet)
            throw NumberedError::runtime(err::OutOfMemory, "setValue");
        auto found = open.find(key);
        // A set on a handle that is not open returns 6 and records nothing.
        if (found == open.end())
            return 6;
        written.push_back({found->second.first, found->second.second, name, type, data});
        return 0;
    }
    std::int32_t closeKey(RegKey key) override {
        calls.push_back("close");
        return open.erase(key) ? 0 : 6;
    }
};

class BrowserEmulationTest : public ::testing::Test {
protected:
    RecordingRegistry registry;
    test::RecordingLog log;
};

TEST_F(BrowserEmulationTest, FourWritesInOrderEachWithItsOwnOpenAndClose) {
    registry.present = {{reg::CurrentUser, kUserKey}, {reg::LocalMachine, kMachineKey}};

    SetBrowserEmulation(registry, log, "Radirudu-VE", "Velmarin");

    EXPECT_THAT(registry.written,
                ElementsAre(Written{reg::CurrentUser, kUserKey, "Radirudu-VE.exe", 4, k9999},
                            Written{reg::CurrentUser, kUserKey, "Velmarin.exe", 4, k9999},
                            Written{reg::LocalMachine, kMachineKey, "Radirudu-VE.exe", 4, k9999},
                            Written{reg::LocalMachine, kMachineKey, "Velmarin.exe", 4, k9999}));
    // Twelve calls: four writes times open, set and close.
    EXPECT_EQ(registry.calls.size(), 12u);
    EXPECT_TRUE(registry.open.empty());
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(BrowserEmulationTest, MachineKeyThatWillNotOpenGetsNothingSilently) {
    registry.present = {{reg::CurrentUser, kUserKey}};

    SetBrowserEmulation(registry, log, "Radirudu-VE", "Renamed");

    EXPECT_THAT(registry.written,
                ElementsAre(Written{reg::CurrentUser, kUserKey, "Radirudu-VE.exe", 4, k9999},
                            Written{reg::CurrentUser, kUserKey, "Renamed.exe", 4, k9999}));
    EXPECT_THAT(log.lines, IsEmpty());
}

TEST_F(BrowserEmulationTest, UnexpectedFailureStopsTheWritesWithOneLogLine) {
    registry.present = {{reg::CurrentUser, kUserKey}, {reg::LocalMachine, kMachineKey}};
    // The first write is recorded and the second throws. Two opens show that the throw came after
    // the second open and that no later key was opened.
    registry.failOnSet = 2;

    SetBrowserEmulation(registry, log, "Radirudu-VE", "Velmarin");

    EXPECT_EQ(registry.written.size(), 1u);
    EXPECT_EQ(std::count(registry.calls.begin(), registry.calls.end(), "open"), 2);
    EXPECT_THAT(log.lines, ElementsAre("Error while trying to set the BrowserEmulation registry "
                                       "value - Out of memory"));
}

#ifndef _WIN32
TEST_F(BrowserEmulationTest, PosixHasNoKeysToWrite) {
    PosixRegistry posix;
    RegKey key = 7;
    // The failed open also zeroes the handle, although it came in as 7.
    EXPECT_NE(posix.openKey(reg::CurrentUser, kUserKey, key), reg::Success);
    EXPECT_EQ(key, 0u);
    SetBrowserEmulation(posix, log, "Radirudu-VE", "Velmarin");
    EXPECT_THAT(log.lines, IsEmpty());
}
#endif

} // namespace
} // namespace velmarin
