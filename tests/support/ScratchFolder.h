#pragma once

#include "support/TestFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmarin::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // A random name that no other run holds (creation fails when it exists), so parallel
        // tests never share a folder. Portable where mkdtemp is missing (Windows).
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "velmarin-test-%08x", random());
            std::error_code ec;
            if (std::filesystem::create_directory(temp / name, ec))
                m_path = (temp / name).string();
        }
        if (m_path.empty())
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    // `name` may hold folders, written with '/'; the path uses the platform's separator, as
    // the paths the launcher builds do.
    std::string path(const std::string& name) const {
        std::string joined = m_path + kSeparator + name;
        std::replace(joined.begin() + static_cast<std::ptrdiff_t>(m_path.size()), joined.end(), '/',
                     kSeparator);
        return joined;
    }
    std::string operator/(const std::string& name) const { return path(name); }

    // Writes a file below the folder (creating its folders) and returns its path. A name that
    // cannot be a file (".", "..") writes nothing: fixtures hand such names on unchecked.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = path(name);
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    std::string read(const std::string& name) const { return readBytes(path(name)); }
    static std::string readFile(const std::string& file) { return readBytes(file); }

private:
    static constexpr char kSeparator =
        static_cast<char>(std::filesystem::path::preferred_separator);
    std::string m_path;
};

} // namespace velmarin::test
