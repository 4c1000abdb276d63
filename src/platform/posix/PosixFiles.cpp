/*
 * Small POSIX helpers: a read-only test on stat modes, block-wise reading of regular files through
 * one owned descriptor, line splitting built on that reader, whole-file replacement through
 * PosixFileSystem's staged file, and creation of nested folders. Failures come back as false or
 * nothing rather than as thrown errors.
 */
#include "platform/posix/PosixFiles.h"

#include "codec/NumberedError.h"
#include "platform/posix/PosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmarin {
namespace {

// Owns one descriptor and closes it when the scope ends; a negative value means it holds none.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isReadOnlyMode(unsigned mode) {
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

namespace {

// Hands the file's bytes to `take` a block at a time until it returns false or the file
// ends. False when the file cannot be read.
bool readBlocks(const std::string& path, std::size_t blockSize,
                const std::function<bool(std::string_view)>& take) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    // Only regular files are read, so a folder or device counts as unreadable.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char block[65536];
    // The requested block size is capped by the stack buffer of 65536 bytes.
    blockSize = std::min(blockSize, sizeof block);
    for (;;) {
        const ssize_t n = ::read(fd.get(), block, blockSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // A false from take stops early and still counts as a successful read.
        if (n == 0 || !take(std::string_view(block, static_cast<std::size_t>(n))))
            return true;
    }
}

} // namespace

std::optional<std::string> readWholeFile(const std::string& path) {
    std::string content;
    if (!readBlocks(path, 65536, [&content](std::string_view block) {
            content.append(block);
            return true;
        }))
        return std::nullopt;
    return content;
}

bool forEachLine(const std::string& path, const std::function<bool(std::string_view)>& line) {
    // A version key stands near the top of a file that may be large: one block is enough.
    std::string pending;
    bool more = true;
    const bool read = readBlocks(path, 4096, [&](std::string_view block) {
        pending.append(block);
        std::size_t start = 0;
        // Lines are handed over while more stays true; start ends just past the last LF used.
        for (std::size_t lf; more && (lf = pending.find('\n', start)) != std::string::npos;
             start = lf + 1) {
            // Example: in "a\r\nb" the LF is at 2, so end is 1 and the line is "a".
            const std::size_t end = lf > start && pending[lf - 1] == '\r' ? lf - 1 : lf;
            more = line(std::string_view(pending).substr(start, end - start));
        }
        // The text after the last consumed LF stays for the next block, so a line split across
        // blocks is joined.
        pending.erase(0, start);
        return more;
    });
    // A last line without LF is handed over only when reading went on to the end of the file.
    if (read && more && !pending.empty())
        line(pending);
    return read;
}

bool replaceWholeFile(const std::string& path, const std::string& bytes) {
    struct stat st {};
    // An existing target that is not a regular file, such as a folder, is refused before any
    // staging.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    try {
        PosixFileSystem files;
        const std::unique_ptr<StagedFile> file = files.stageFile(path);
        file->write(bytes);
        file->commit();
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

bool createFolders(const std::string& path, unsigned mode) {
    if (path.empty())
        return false;
    // Each prefix up to a slash is made in turn, skipping a leading slash: for /a/b it tries /a,
    // then /a/b.
    for (std::size_t pos = path.find('/', 1);; pos = path.find('/', pos + 1)) {
        const std::string part = path.substr(0, pos);
        // EEXIST is accepted for any kind of entry, so the final stat checks that the whole path
        // is a folder.
        if (::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace velmarin
