#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmarin {

// File operations on POSIX: std::filesystem where it carries the meaning, the system calls
// where the classic semantics need them (one rename for a replace, mkdir for one level).
class PosixFileSystem : public FileSystem {
public:
    char separator() const override { return '/'; }

    bool fileExists(const std::string& path) const override;
    bool folderExists(const std::string& path) const override;
    std::int64_t fileLength(const std::string& path) const override;

    void createFolder(const std::string& path) override;
    void deleteFile(const std::string& path) override;
    // A file without any write permission bit is read-only (for root too).
    void deleteFileUnforced(const std::string& path) override;
    void deleteFolder(const std::string& path) override;

    std::vector<std::string> listFiles(const std::string& folder) const override;
    std::vector<std::string> listFolders(const std::string& folder) const override;

    std::string readFile(const std::string& path) const override;
    void writeFile(const std::string& path, const std::string& bytes) override;
    void copyInto(const std::string& source, StagedFile& target) const override;
    void replaceFile(const std::string& source, const std::string& target) override;
    void makeExecutable(const std::string& path) override;
    std::unique_ptr<StagedFile> stageFile(const std::string& target) override;
};

} // namespace velmarin
