/*
 * Checks that the POSIX settings store keeps one INI file per application name, with CRLF line
 * ends and mode 0600. It also checks that section and key lookups ignore case and that the
 * caller's default comes back for a missing key or file. Saved values must read back unchanged,
 * names that are no plain file name are refused, and the folder defaults to XDG_CONFIG_HOME.
 */
#include "platform/posix/PosixSettingsStore.h"

#include "support/ScratchFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

using test::ScratchFolder;

TEST(PosixSettingsStore, KeepsEachApplicationInItsOwnPrivateFile) {
    ScratchFolder folder;
    PosixSettingsStore store(folder.path("config"));
    ASSERT_TRUE(store.saveSetting("Velmarin", "Settings", "InstallPath", "/opt/velmarin/"));
    ASSERT_TRUE(store.saveSetting("Launcher", "Settings", "InstallPath", "/elsewhere/"));
    ASSERT_TRUE(store.saveSetting("Velmarin", "Settings", "Vm", "1"));

    EXPECT_EQ(store.getSetting("Velmarin", "Settings", "InstallPath", "?"), "/opt/velmarin/");
    // A lower-case section and key still find the value, so lookups ignore case.
    EXPECT_EQ(store.getSetting("Launcher", "settings", "installpath", "?"), "/elsewhere/");
    EXPECT_EQ(store.getSetting("Velmarin", "Settings", "Missing", "fallback"), "fallback");
    EXPECT_EQ(store.getSetting("Nobody", "Settings", "Vm", "fallback"), "fallback");
    // Only Velmarin's keys are in this file; both of its saves to "Settings" share one section, in
    // the order they were saved.
    EXPECT_EQ(folder.read("config/Velmarin.ini"),
              "[Settings]\r\nInstallPath=/opt/velmarin/\r\nVm=1\r\n");

    struct stat st {};
    ASSERT_EQ(::stat(folder.path("config/Velmarin.ini").c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PosixSettingsStore, ValuesReadBackAsTheyWereSaved) {
    ScratchFolder folder;
    PosixSettingsStore store(folder.path("config"));
    for (const std::string value :
         {" leading", "trailing\t", "\"quoted\"", "'single'", "", "a \"b\" c"}) {
        ASSERT_TRUE(store.saveSetting("Velmarin", "Settings", "Value", value));
        EXPECT_EQ(store.getSetting("Velmarin", "Settings", "Value", "?"), value);
    }
}

TEST(PosixSettingsStore, MakesAnExistingFilePrivate) {
    ScratchFolder folder;
    const std::string file = folder.write("config/Velmarin.ini", "[Settings]\r\nVm=0\r\n");
    ::chmod(file.c_str(), 0644);
    PosixSettingsStore store(folder.path("config"));
    ASSERT_TRUE(store.saveSetting("Velmarin", "Settings", "Vm", "1"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PosixSettingsStore, RefusesApplicationNamesThatAreNoFileName) {
    ScratchFolder folder;
    PosixSettingsStore store(folder.path("config"));
    for (const std::string name : {"", ".", "..", "../escape", "a/b"})
        EXPECT_FALSE(store.saveSetting(name, "Settings", "Vm", "1")) << name;
    // "../escape" would have written escape.ini beside the config folder; no such file may appear.
    EXPECT_FALSE(std::filesystem::exists(folder.path("escape.ini")));
}

TEST(PosixSettingsStore, DefaultsToTheXdgConfigFolder) {
    ScratchFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    PosixSettingsStore store;
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(store.settingsFile("Velmarin"), folder.path("Velmarin.ini"));
}

} // namespace
} // namespace velmarin
