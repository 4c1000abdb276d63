/*
 * A temporary folder for POSIX tests. mkdtemp turns the XXXXXX template into a unique name and
 * creates the folder, and the destructor removes the whole tree, ignoring any error.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmarin::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp rewrites the six X in place, so the string's own buffer receives the final name.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmarin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    // Joins with '/' whatever the platform's separator is.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace velmarin::test
