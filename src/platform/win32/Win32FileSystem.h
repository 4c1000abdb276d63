#pragma once

#include "platform/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmarin {

// File operations through the wide API. A replace is one MoveFileExW (replace existing, write
// through), retried for a moment while another process (a virus scanner, the indexer) holds
// the file.
class Win32FileSystem : public FileSystem {
public:
    char separator() const override { return '\\'; }

    bool fileExists(const std::string& path) const override;
    bool folderExists(const std::string& path) const override;
    std::int64_t fileLength(const std::string& path) const override;

    void createFolder(const std::string& path) override;
    void deleteFile(const std::string& path) override;
    void deleteFileUnforced(const std::string& path) override;
    void deleteFolder(const std::string& path) override;

    std::vector<std::string> listFiles(const std::string& folder) const override;
    std::vector<std::string> listFolders(const std::string& folder) const override;

    std::string readFile(const std::string& path) const override;
    void writeFile(const std::string& path, const std::string& bytes) override;
    void copyInto(const std::string& source, StagedFile& target) const override;
    void replaceFile(const std::string& source, const std::string& target) override;
    std::unique_ptr<StagedFile> stageFile(const std::string& target) override;
};

} // namespace velmarin
