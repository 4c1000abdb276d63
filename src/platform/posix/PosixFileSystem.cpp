#include "platform/posix/PosixFileSystem.h"

#include "codec/ErrnoNumbers.h"
#include "codec/NumberedError.h"
#include "platform/BufferedStagedFile.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmarin {

namespace fs = std::filesystem;

namespace {

// A program file by its first bytes: an ELF image or a script with a "#!" line.
bool looksLikeProgram(const std::string& path) {
    char head[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    return (got >= 2 && head[0] == '#' && head[1] == '!') ||
           (got == 4 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

// Execute permission for whoever may read the file; false when chmod fails.
bool addExecuteWhereReadable(const std::string& path, mode_t mode) {
    const mode_t readable = mode & (S_IRUSR | S_IRGRP | S_IROTH);
    return ::chmod(path.c_str(), (mode & 07777) | (readable >> 2)) == 0;
}

bool parentFolderExists(const std::string& path) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (parent.empty())
        parent = ".";
    return fs::is_directory(parent, ec);
}

[[noreturn]] void raiseForFile(int errnoValue, const std::string& path, const char* source) {
    throw NumberedError::runtime(errnoErrorNumber(errnoValue, parentFolderExists(path)), source);
}

[[noreturn]] void raiseForFolder(int errnoValue, const char* source) {
    throw NumberedError::runtime(errnoErrorNumber(errnoValue, false), source);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Closes now so that a failure of the final write-back is seen.
    int close() {
        int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Hands the file's bytes to `take` block by block.
template <class Take> void readBlocks(const std::string& path, const char* source, Take take) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        raiseForFile(errno, path, source);
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            raiseForFile(errno, path, source);
        }
        if (got == 0)
            return;
        take(buffer.data(), static_cast<std::size_t>(got));
    }
}

// The staged file on POSIX: a descriptor on the temporary, which starts with the bits of the
// file it replaces, so that nothing is readable by more users than before, not even for a
// moment (the settings store keeps its file owner-only).
class PosixStagedFile final : public BufferedStagedFile {
public:
    PosixStagedFile(FileSystem& files, const std::string& target)
        : BufferedStagedFile(files, target) {
        struct stat old {};
        const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        const mode_t mode = replaces ? (old.st_mode & 07777) : 0666;
        // One left by a crash may carry other bits; it is made afresh.
        ::unlink(temporary().c_str());
        m_fd = ::open(temporary().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (m_fd < 0)
            raiseForFile(errno, target, "stageFile");
        if (replaces && ::fchmod(m_fd, mode) != 0) {
            const int error = errno;
            discardUnlessCommitted();
            raiseForFile(error, target, "stageFile");
        }
    }
    ~PosixStagedFile() override { discardUnlessCommitted(); }

private:
    void writeOut(const char* data, std::size_t size) override {
        while (size > 0) {
            const ssize_t put = ::write(m_fd, data, size);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                raiseForFile(put < 0 ? errno : EIO, target(), "write");
            data += put;
            size -= static_cast<std::size_t>(put);
        }
    }
    void close() override {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            raiseForFile(errno, target(), "write");
    }
    void closeQuietly() override {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

std::vector<std::string> listEntries(const std::string& folder, bool folders, const char* source) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        raiseForFolder(ec.value(), source);
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // Links count as what they point to, as the classic listing shows them.
        bool isFolder = it->is_directory(typeError);
        if (isFolder == folders)
            names.push_back(it->path().filename().string());
    }
    if (ec)
        raiseForFolder(ec.value(), source);
    return names;
}

// Removes a folder's contents depth first, then the folder; links go without what they point
// to. A read-only file stops it, as a delete without force stops on the platform.
void removeTreeUnforced(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        raiseForFolder(ec.value(), "deleteFolder");
    for (const fs::path& entry : entries) {
        struct stat own {};
        if (::lstat(entry.c_str(), &own) != 0)
            raiseForFolder(errno, "deleteFolder");
        if (S_ISDIR(own.st_mode)) {
            removeTreeUnforced(entry);
            continue;
        }
        if (S_ISREG(own.st_mode) && isReadOnlyMode(own.st_mode))
            raiseForFolder(EACCES, "deleteFolder");
        if (::unlink(entry.c_str()) != 0)
            raiseForFolder(errno, "deleteFolder");
    }
    if (::rmdir(folder.c_str()) != 0)
        raiseForFolder(errno, "deleteFolder");
}

} // namespace

bool PosixFileSystem::fileExists(const std::string& path) const {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool PosixFileSystem::folderExists(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::int64_t PosixFileSystem::fileLength(const std::string& path) const {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        raiseForFile(errno, path, "fileLength");
    if (S_ISDIR(info.st_mode))
        throw NumberedError::runtime(err::FileNotFound, "fileLength");
    return static_cast<std::int64_t>(info.st_size);
}

void PosixFileSystem::createFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0)
        raiseForFolder(errno, "createFolder");
}

void PosixFileSystem::deleteFile(const std::string& path) {
    // unlink does not look at the file's own mode, so read-only files go too.
    if (::unlink(path.c_str()) != 0)
        raiseForFile(errno, path, "deleteFile");
}

void PosixFileSystem::deleteFileUnforced(const std::string& path) {
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) && isReadOnlyMode(own.st_mode))
        raiseForFile(EACCES, path, "deleteFile");
    deleteFile(path);
}

void PosixFileSystem::deleteFolder(const std::string& path) {
    std::error_code ec;
    fs::file_status own = fs::symlink_status(path, ec);
    if (ec || !fs::exists(own))
        raiseForFolder(ENOENT, "deleteFolder");
    if (fs::is_symlink(own)) {
        // Only the link goes; what it points to is not ours to delete.
        if (!fs::is_directory(path, ec))
            raiseForFolder(ENOENT, "deleteFolder");
        if (::unlink(path.c_str()) != 0)
            raiseForFolder(errno, "deleteFolder");
        return;
    }
    if (!fs::is_directory(own))
        raiseForFolder(ENOENT, "deleteFolder");
    removeTreeUnforced(path);
}

std::vector<std::string> PosixFileSystem::listFiles(const std::string& folder) const {
    return listEntries(folder, false, "listFiles");
}

std::vector<std::string> PosixFileSystem::listFolders(const std::string& folder) const {
    return listEntries(folder, true, "listFolders");
}

std::string PosixFileSystem::readFile(const std::string& path) const {
    std::string bytes;
    readBlocks(path, "readFile",
               [&](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

void PosixFileSystem::copyInto(const std::string& source, StagedFile& target) const {
    if (!fileExists(source))
        raiseForFile(ENOENT, source, "copyFile");
    readBlocks(source, "copyFile",
               [&](const char* data, std::size_t size) { target.write(data, size); });
}

void PosixFileSystem::writeFile(const std::string& path, const std::string& bytes) {
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        raiseForFile(errno, path, "writeFile");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            raiseForFile(errno, path, "writeFile");
        }
        done += static_cast<std::size_t>(put);
    }
    if (fd.close() != 0)
        raiseForFile(errno, path, "writeFile");
}

void PosixFileSystem::replaceFile(const std::string& source, const std::string& target) {
    // One rename: readers see the old file or the new one, never a mix, and the target's own
    // mode does not stop it. The new file takes over the old one's permission bits: a
    // download arrives without execute bits, and an updated program must stay runnable.
    // A program installed where none was before gets execute bits wherever it may be read.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::chmod(source.c_str(), old.st_mode & 07777);
    } else if (struct stat fresh{}; ::stat(source.c_str(), &fresh) == 0 && S_ISREG(fresh.st_mode) &&
                                    looksLikeProgram(source)) {
        addExecuteWhereReadable(source, fresh.st_mode);
    }
    if (::rename(source.c_str(), target.c_str()) == 0)
        return;
    int error = errno;
    const std::string& missing = (error == ENOENT && !parentFolderExists(target)) ? target : source;
    raiseForFile(error, missing, "replaceFile");
}

std::unique_ptr<StagedFile> PosixFileSystem::stageFile(const std::string& target) {
    return std::make_unique<PosixStagedFile>(*this, target);
}

void PosixFileSystem::makeExecutable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        raiseForFile(errno, path, "makeExecutable");
    if (!addExecuteWhereReadable(path, st.st_mode))
        raiseForFile(errno, path, "makeExecutable");
}

} // namespace velmarin
