/*
 * Checks three Win32 adapters against the live system: the profile-string reader and writer on a
 * scratch INI file, the settings store in the current user's registry branch, and the registry
 * port writing a DWORD into a key the store created. The settings tests share one application name
 * per process and delete its whole key tree after each test, so runs in separate processes do not
 * see each other's values.
 */
#include "platform/win32/Win32ProfileStrings.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32SettingsStore.h"
#include "platform/win32/Win32Text.h"
#include "support/ScratchFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

using namespace velmarin;
using test::ScratchFolder;

namespace {

// The system's own reader: names without regard to case, blanks trimmed, one pair of quotes
// removed, the value cut to the buffer; the writer keeps the rest of the file.
TEST(Win32ProfileStrings, ReadsAndWritesWithTheSystemsSemantics) {
    ScratchFolder root;
    // The comment line, the blanks around name and value, and the surrounding quotes exercise the
    // reader's trimming; Other is there to prove the writer rewrites only the one key.
    const std::string file = root.write("Settings.ini", "; note\r\n[Main]\r\n"
                                                        "  Server =  \"quoted value\"  \r\n"
                                                        "Other=kept\r\n");
    Win32ProfileStrings profiles;
    EXPECT_EQ(profiles.getString("MAIN", "server", "", file, 255), "quoted value");
    // A size of 7 leaves room for six characters plus the terminator, so "quoted value" is cut to
    // "quoted".
    EXPECT_EQ(profiles.getString("Main", "Server", "", file, 7), "quoted");
    EXPECT_EQ(profiles.getString("Main", "Missing", "fallback", file, 255), "fallback");
    // A missing file answers the default rather than an error.
    EXPECT_EQ(profiles.getString("Main", "Server", "none", root / "missing.ini", 255), "none");

    // The value holds a byte above 0x7F, so reading it back unchanged shows that the write and the
    // read convert through the same code page.
    ASSERT_TRUE(profiles.writeString("Main", "Server", "caf\xE9", file));
    ASSERT_TRUE(profiles.writeString("New", "Key", "1", file));
    EXPECT_EQ(profiles.getString("Main", "Server", "", file, 255), "caf\xE9");
    EXPECT_EQ(profiles.getString("Main", "Other", "", file, 255), "kept");
    EXPECT_EQ(profiles.getString("New", "Key", "", file, 255), "1");
    // The first eight bytes are the leading comment line with its CRLF, so the rewrite kept what
    // came before [Main].
    EXPECT_EQ(root.read("Settings.ini").substr(0, 8), "; note\r\n");
}

class Win32SettingsStoreTest : public testing::Test {
protected:
    // An application name of this run's own, removed afterwards.
    const std::string application = "Velmarin Test " + std::to_string(::GetCurrentProcessId());
    // RegDeleteTreeW removes the key with every subkey, so Options goes with the application key.
    void TearDown() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER,
                         wideText("Software\\VB and VBA Program Settings\\" + application).c_str());
    }
    Win32SettingsStore store;
};

TEST_F(Win32SettingsStoreTest, KeepsValuesWhereTheClassicStoreKeepsThem) {
    EXPECT_EQ(store.getSetting(application, "Options", "Server", "default"), "default");
    // Leading and trailing blanks and the high byte are stored as given, not trimmed.
    ASSERT_TRUE(store.saveSetting(application, "Options", "Server", " spaced \xE9 "));
    EXPECT_EQ(store.getSetting(application, "Options", "Server", "default"), " spaced \xE9 ");

    wchar_t data[64] = {};
    // RegGetValueW takes the buffer size in bytes, not characters: 64 wide characters are 128
    // bytes.
    DWORD bytes = sizeof data;
    ASSERT_EQ(
        ::RegGetValueW(
            HKEY_CURRENT_USER,
            wideText("Software\\VB and VBA Program Settings\\" + application + "\\Options").c_str(),
            L"Server", RRF_RT_REG_SZ, nullptr, data, &bytes),
        ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(data), L" spaced \u00E9 ");
    // An empty application name is refused and nothing is saved.
    EXPECT_FALSE(store.saveSetting("", "Options", "Server", "x"));
}

TEST_F(Win32SettingsStoreTest, RegistryPortSetsANumberInAnExistingKey) {
    ASSERT_TRUE(store.saveSetting(application, "Options", "Seed", "x"));
    Win32Registry registry;
    RegKey key = 0;
    // keyPath gives the path under HKEY_CURRENT_USER that the store wrote to, so the key already
    // exists after the save above.
    const std::string path = Win32SettingsStore::keyPath(application, "Options");
    ASSERT_EQ(registry.openKey(reg::CurrentUser, path, key), reg::Success);
    EXPECT_NE(key, 0u);
    // The four bytes are stored as given: read as a little-endian DWORD, 0x40 and 0x1F make
    // 0x1F40, the 8000 checked below.
    EXPECT_EQ(registry.setValue(key, "Emulation", reg::Dword, std::string("\x40\x1f\0\0", 4)),
              reg::Success);
    EXPECT_EQ(registry.closeKey(key), reg::Success);

    DWORD value = 0;
    DWORD bytes = sizeof value;
    ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, wideText(path).c_str(), L"Emulation",
                             RRF_RT_REG_DWORD, nullptr, &value, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 8000u);

    // Starts non-zero so the check below proves openKey clears the handle on failure.
    RegKey missing = 7;
    // The port answers the system's own error code for a missing subkey rather than a code of its
    // own.
    EXPECT_EQ(registry.openKey(reg::CurrentUser, path + "\\Missing", missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, 0u);
}

} // namespace
