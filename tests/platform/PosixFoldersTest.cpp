/*
 * Checks where PosixFolders puts shared application data, and that it creates the folder.
 * Environment changes the variables for one test and puts them back when it ends.
 */
#include "platform/posix/PosixFolders.h"

#include "support/ScratchFolder.h"

#include <cstdlib>
#include <map>
#include <optional>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class Environment {
public:
    // Saves a variable only the first time it is touched, so the destructor restores the value
    // from before the test, not an intermediate one; a null value unsets the variable.
    void set(const char* name, const char* value) {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            // nullopt records that the variable was absent, so the restore unsets it instead of
            // leaving it set to empty.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores through set; every name is already in m_saved, so the map is not changed while it
    // is iterated.
    ~Environment() {
        for (const auto& [name, value] : m_saved)
            set(name.c_str(), value ? value->c_str() : nullptr);
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST(PosixFolders, CommonAppDataFollowsXdgAndIsCreated) {
    test::ScratchFolder folder;
    Environment env;
    PosixFolders folders;

    // The trailing slash is given but not returned, and the folder is made on demand.
    env.set("XDG_DATA_HOME", folder.path("xdg/data/").c_str());
    EXPECT_EQ(folders.commonAppData(), folder.path("xdg/data"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("xdg/data")));

    env.set("HOME", folder.path("home").c_str());
    // A relative XDG_DATA_HOME is ignored just like a missing one, and HOME/.local/share is used.
    env.set("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(folders.commonAppData(), folder.path("home/.local/share"));
    env.set("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(folders.commonAppData(), folder.path("home/.local/share"));

    env.set("HOME", nullptr);
    // With neither HOME nor XDG_DATA_HOME there is no folder, and the result is empty.
    EXPECT_EQ(folders.commonAppData(), "");
    folder.write("file", "");
    // An XDG path that names a file cannot be used as a folder, so with HOME unset the result is
    // empty.
    env.set("XDG_DATA_HOME", folder.path("file").c_str());
    EXPECT_EQ(folders.commonAppData(), "");
}

} // namespace
} // namespace velmarin
