#pragma once

#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velmarin::test {

// A fresh folder below the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp picks a name no other run holds, so parallel tests never share a folder.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velmarin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        m_path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string path(const std::string& name) const { return m_path + "/" + name; }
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
    std::string m_path;
};

} // namespace velmarin::test
