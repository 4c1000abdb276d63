#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace velmarin::fuzz {

// A private folder below the temporary folder for the whole fuzzing run, removed at exit.
class FuzzFolder {
public:
    FuzzFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("velmarin-fuzz-" + std::to_string(std::random_device{}()))) {
        std::filesystem::create_directories(m_path);
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline const std::filesystem::path& fuzzFolder() {
    static const FuzzFolder folder;
    return folder.path();
}

} // namespace velmarin::fuzz
