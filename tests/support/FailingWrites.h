#pragma once

// The platform's own file system under one name, and a version of it whose staged files fail
// as a full disk does after a given number of bytes, so that tests reach the write-error
// branches of every writer without filling a real disk.

#include "codec/NumberedError.h"
#include "codec/StagedFile.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#ifdef _WIN32
#include "platform/win32/Win32Errors.h"
#include "platform/win32/Win32FileSystem.h"

#include <windows.h>
#else
#include "codec/ErrnoNumbers.h"
#include "platform/posix/PosixFileSystem.h"

#include <cerrno>
#endif

namespace velmarin::test {

#ifdef _WIN32
using NativeFileSystem = Win32FileSystem;
// The number the platform's table gives a full disk.
inline std::int32_t diskFullNumber() {
    return win32ErrorNumber(ERROR_DISK_FULL, true);
}
#else
using NativeFileSystem = PosixFileSystem;
inline std::int32_t diskFullNumber() {
    return errnoErrorNumber(ENOSPC, true);
}
#endif

// Passes writes on to the real staged file until `limit` bytes have gone in, then raises the
// full disk; the bytes before it reach the real temporary, which is discarded as usual.
class FailingStagedFile : public StagedFile {
public:
    FailingStagedFile(std::unique_ptr<StagedFile> real, std::size_t limit)
        : m_real(std::move(real)), m_left(limit) {}

    void write(const char* data, std::size_t size) override {
        if (size > m_left) {
            m_real->write(data, m_left);
            m_left = 0;
            throw NumberedError::runtime(diskFullNumber(), "write");
        }
        m_real->write(data, size);
        m_left -= size;
    }
    void commit() override { m_real->commit(); }

private:
    std::unique_ptr<StagedFile> m_real;
    std::size_t m_left;
};

// The file system `Base` (the platform's own unless a test derives further) whose staged files
// for the targets `fails` picks fill the disk after `failAfter` bytes.
template <class Base = NativeFileSystem> class FailingWritesFileSystem : public Base {
public:
    std::size_t failAfter = 0;
    std::function<bool(const std::string& target)> fails;

    std::unique_ptr<StagedFile> stageFile(const std::string& target) override {
        std::unique_ptr<StagedFile> real = Base::stageFile(target);
        if (!fails || !fails(target))
            return real;
        return std::make_unique<FailingStagedFile>(std::move(real), failAfter);
    }
};

} // namespace velmarin::test
