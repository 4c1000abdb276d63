#pragma once

#include "codec/StagedFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmarin {

// The file operations of the launcher's logic. Paths are built with the platform's separator
// (`separator()`). Failures raise NumberedError with the classic runtime numbers: 53 file
// not found, 70 permission denied (also: file in use), 75 path/file access error, 76 path
// not found, 61 disk full, through the platform's one error table. Tests inject failures
// through a fake or a wrapper of the real adapter.
class FileSystem : public FileStager {
public:
    virtual ~FileSystem() = default;

    virtual char separator() const = 0;

    virtual bool fileExists(const std::string& path) const = 0;
    virtual bool folderExists(const std::string& path) const = 0;
    virtual std::int64_t fileLength(const std::string& path) const = 0;

    // Creates one folder; its parent must exist.
    virtual void createFolder(const std::string& path) = 0;
    // Deletes a file, also when it is read-only (with force).
    virtual void deleteFile(const std::string& path) = 0;
    // Deletes a file without force: a read-only file stays and raises 70.
    virtual void deleteFileUnforced(const std::string& path) = 0;
    // Deletes a folder with everything in it, without force: the first read-only file inside
    // stops it with 70, and what was deleted before stays deleted.
    virtual void deleteFolder(const std::string& path) = 0;

    // Names (not paths) of the files, or of the subfolders, in a folder, in the platform's
    // listing order.
    virtual std::vector<std::string> listFiles(const std::string& folder) const = 0;
    virtual std::vector<std::string> listFolders(const std::string& folder) const = 0;

    // The whole file as bytes.
    virtual std::string readFile(const std::string& path) const = 0;
    // Every file the launcher replaces or installs is written through stageFile() (from
    // FileStager): beside the target, put in place by one rename on commit, deleted otherwise.

    // Creates or truncates the file and writes the bytes.
    virtual void writeFile(const std::string& path, const std::string& bytes) = 0;
    // Streams the file's bytes into a staged file.
    virtual void copyInto(const std::string& source, StagedFile& target) const = 0;
    // Copies through a staged file: the target is replaced whole or not at all.
    void copyFile(const std::string& source, const std::string& target);
    // Puts `source` in `target`'s place in one step, replacing it (read-only targets too).
    virtual void replaceFile(const std::string& source, const std::string& target) = 0;
    // Lets a downloaded program be started: execute permission wherever it may be read.
    // Nothing to do where the platform runs a program by its name.
    virtual void makeExecutable(const std::string& path) { (void)path; }
};

} // namespace velmarin
