/*
 * Implements the file-system port on Windows through wide-character calls. Paths go in through
 * wideText and found names come back through ansiText. Failures become NumberedError runtime
 * errors, mostly numbered by win32ErrorNumber. File errors tell "file not found" from "path not
 * found" by whether the parent folder exists, and folder errors always take the path case.
 * readBlocks streams 64 KiB blocks for readFile and copyInto. Win32StagedFile writes through a
 * handle on BufferedStagedFile's temporary. replaceFile moves a finished file over its target,
 * retrying while the target is held. Two small owners close file and find handles on every exit.
 */
#include "platform/win32/Win32FileSystem.h"

#include "codec/NumberedError.h"
#include "platform/BufferedStagedFile.h"
#include "platform/win32/Win32Errors.h"
#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <vector>
#include <windows.h>

namespace velmarin {

namespace {

// GetFileAttributesW returns this when a path cannot be queried, so such a path counts as neither
// file nor folder.
constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;
// A scanner holds a fresh file for some tens of milliseconds; a second is plenty.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplaceRetryMs = 50;

DWORD attributesOf(const std::string& path) {
    return ::GetFileAttributesW(wideText(path).c_str());
}

bool parentFolderExists(const std::string& path) {
    // Either separator counts. Keeping the separator (cut + 1) makes "C:\\a.txt" check "C:\\", the
    // drive root, rather than "C:". A name with no separator is in the current folder, so a
    // missing plain name gives 53.
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return true; // the current folder
    const DWORD attributes = attributesOf(path.substr(0, cut + 1));
    return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

[[noreturn]] void raiseForFile(DWORD error, const std::string& path, const char* source) {
    // Example: a missing "logs\\a.txt" gives 53 when logs exists and 76 when it does not.
    throw NumberedError::runtime(win32ErrorNumber(error, parentFolderExists(path)), source);
}

[[noreturn]] void raiseForFolder(DWORD error, const char* source) {
    throw NumberedError::runtime(win32ErrorNumber(error, false), source);
}

class Handle {
public:
    // Owns one file handle. INVALID_HANDLE_VALUE (a failed CreateFileW) and null both mean there
    // is nothing to close.
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid())
            ::CloseHandle(m_handle);
    }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE get() const { return m_handle; }
    // Closes now so that a failure of the final write-back is seen.
    bool close() {
        const BOOL closed = ::CloseHandle(m_handle);
        // The handle is marked invalid whatever CloseHandle returned, so the destructor never
        // closes it a second time.
        m_handle = INVALID_HANDLE_VALUE;
        return closed != FALSE;
    }

private:
    HANDLE m_handle;
};

class FindHandle {
public:
    // Find handles signal failure only with INVALID_HANDLE_VALUE and are closed with FindClose
    // rather than CloseHandle.
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (m_handle != INVALID_HANDLE_VALUE)
            ::FindClose(m_handle);
    }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

bool isDotEntry(const wchar_t* name) {
    // This is true only for exactly "." and "..". Names such as ".git" or "..x" are real entries.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

std::string joined(const std::string& folder, const std::string& name) {
    // Example: "C:\\d" and "x" give "C:\\d\\x", while "C:\\d\\" gets no doubled separator.
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + '\\' + name;
}

// Calls `visit(name, attributes)` for every entry of the folder but "." and "..". False with
// the last error set when the folder cannot be listed.
template <class Visit> bool forEachEntry(const std::string& folder, Visit visit) {
    WIN32_FIND_DATAW found{};
    FindHandle find(::FindFirstFileW(wideText(joined(folder, "*")).c_str(), &found));
    if (find.get() == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (!isDotEntry(found.cFileName))
            visit(ansiText(found.cFileName), found.dwFileAttributes);
    } while (::FindNextFileW(find.get(), &found));
    // FindNextFileW fails both at the end and on a real error. Only ERROR_NO_MORE_FILES means the
    // listing completed.
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

std::vector<std::string> listEntries(const std::string& folder, bool folders, const char* source) {
    const DWORD attributes = attributesOf(folder);
    // A missing path and a file are both reported as path-not-found (76) before any listing
    // starts.
    if (attributes == kNoAttributes || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        raiseForFolder(ERROR_PATH_NOT_FOUND, source);
    std::vector<std::string> names;
    const bool listed = forEachEntry(folder, [&](const std::string& name, DWORD entry) {
        // An entry is kept when its directory bit matches `folders`, so a linked folder is listed
        // among the folders.
        if (((entry & FILE_ATTRIBUTE_DIRECTORY) != 0) == folders)
            names.push_back(name);
    });
    if (!listed)
        raiseForFolder(::GetLastError(), source);
    return names;
}

// Without force: the first read-only file stops it with 70, and what went before stays
// deleted. A linked folder (a junction) loses only its link.
void removeTreeUnforced(const std::string& folder) {
    struct Entry {
        std::string path;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    // All entries are gathered first and deleted afterwards, so the find handle is already closed
    // when removal starts.
    if (!forEachEntry(folder, [&](const std::string& name, DWORD attributes) {
            entries.push_back({joined(folder, name), attributes});
        }))
        raiseForFolder(::GetLastError(), "deleteFolder");
    for (const Entry& entry : entries) {
        const std::wstring wide = wideText(entry.path);
        const bool isFolder = entry.attributes & FILE_ATTRIBUTE_DIRECTORY;
        // Only real subfolders are recursed into. A reparse-point folder falls through to
        // RemoveDirectoryW, which removes the link and leaves its target's contents alone.
        if (isFolder && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            removeTreeUnforced(entry.path);
            continue;
        }
        // Only files are checked for read-only. Such a file raises access denied, which maps to
        // 70.
        if (!isFolder && (entry.attributes & FILE_ATTRIBUTE_READONLY))
            raiseForFolder(ERROR_ACCESS_DENIED, "deleteFolder");
        if (!(isFolder ? ::RemoveDirectoryW(wide.c_str()) : ::DeleteFileW(wide.c_str())))
            raiseForFolder(::GetLastError(), "deleteFolder");
    }
    // The folder itself goes last, once its entries are gone.
    if (!::RemoveDirectoryW(wideText(folder).c_str()))
        raiseForFolder(::GetLastError(), "deleteFolder");
}

void clearReadOnly(const std::wstring& path) {
    // All other attributes are kept. If the path is missing or cannot be queried, nothing happens
    // and the call that follows reports the error.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
}

// Hands the file's bytes to `take` block by block. Others may go on reading, writing and even
// renaming: a running program's own file is read while it runs.
template <class Take> void readBlocks(const std::string& path, const char* source, Take take) {
    Handle file(::CreateFileW(wideText(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        raiseForFile(::GetLastError(), path, source);
    // One 64 KiB buffer is reused for every block. Each `take` call must use the bytes before the
    // next ReadFile overwrites them.
    std::vector<char> buffer(65536);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                        nullptr))
            raiseForFile(::GetLastError(), path, source);
        // A successful read of zero bytes is the end of the file.
        if (got == 0)
            return;
        take(buffer.data(), std::size_t{got});
    }
}

// The staged file on Windows: a handle on the temporary; a read-only one left by a crash is
// made writable first.
class Win32StagedFile final : public BufferedStagedFile {
public:
    Win32StagedFile(FileSystem& files, const std::string& target)
        : BufferedStagedFile(files, target), m_file(create(temporary())) {
        if (!m_file.valid())
            raiseForFile(::GetLastError(), target, "stageFile");
    }
    ~Win32StagedFile() override { discardUnlessCommitted(); }

private:
    void writeOut(const char* data, std::size_t size) override {
        while (size > 0) {
            // WriteFile takes a 32-bit count, so writes go in pieces of at most 1 GiB (1 << 30).
            // The loop advances by what was actually written, so a 3 GiB buffer takes at least
            // three calls.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            DWORD put = 0;
            if (!::WriteFile(m_file.get(), data, chunk, &put, nullptr))
                raiseForFile(::GetLastError(), target(), "write");
            data += put;
            size -= put;
        }
    }
    void close() override {
        // A write-back failure that shows only when the handle is closed is reported here as a
        // write error.
        if (!m_file.close())
            raiseForFile(::GetLastError(), target(), "write");
    }
    void closeQuietly() override {
        // The close result is ignored. The valid() check avoids closing a handle already closed by
        // close().
        if (m_file.valid())
            m_file.close();
    }
    static HANDLE create(const std::string& temporary) {
        const std::wstring path = wideText(temporary);
        // The read-only flag is cleared before CREATE_ALWAYS, which truncates an existing
        // temporary or creates a new one.
        clearReadOnly(path);
        return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    Handle m_file;
};

} // namespace

bool Win32FileSystem::fileExists(const std::string& path) const {
    const DWORD attributes = attributesOf(path);
    return attributes != kNoAttributes && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32FileSystem::folderExists(const std::string& path) const {
    const DWORD attributes = attributesOf(path);
    return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::int64_t Win32FileSystem::fileLength(const std::string& path) const {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(wideText(path).c_str(), GetFileExInfoStandard, &data))
        raiseForFile(::GetLastError(), path, "fileLength");
    // A folder path is answered with 53 directly instead of a size.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        throw NumberedError::runtime(err::FileNotFound, "fileLength");
    // The two 32-bit halves are joined, e.g. high 1 and low 0 give 4294967296.
    return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

void Win32FileSystem::createFolder(const std::string& path) {
    // Folder errors never use the file case, so a missing parent gives 76. An existing folder's
    // ERROR_ALREADY_EXISTS is not in the table and gives 75.
    if (!::CreateDirectoryW(wideText(path).c_str(), nullptr))
        raiseForFolder(::GetLastError(), "createFolder");
}

void Win32FileSystem::deleteFile(const std::string& path) {
    const std::wstring wide = wideText(path);
    // This is the forced delete: a read-only file is made writable first, unlike
    // deleteFileUnforced below.
    clearReadOnly(wide);
    if (!::DeleteFileW(wide.c_str()))
        raiseForFile(::GetLastError(), path, "deleteFile");
}

void Win32FileSystem::deleteFileUnforced(const std::string& path) {
    // DeleteFileW itself refuses a read-only file with "access denied".
    if (!::DeleteFileW(wideText(path).c_str()))
        raiseForFile(::GetLastError(), path, "deleteFile");
}

void Win32FileSystem::deleteFolder(const std::string& path) {
    const DWORD attributes = attributesOf(path);
    if (attributes == kNoAttributes || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        raiseForFolder(ERROR_PATH_NOT_FOUND, "deleteFolder");
    // For a junction or other linked folder, only the link is removed and its target's contents
    // are not walked.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (!::RemoveDirectoryW(wideText(path).c_str()))
            raiseForFolder(::GetLastError(), "deleteFolder");
        return;
    }
    removeTreeUnforced(path);
}

std::vector<std::string> Win32FileSystem::listFiles(const std::string& folder) const {
    return listEntries(folder, false, "listFiles");
}

std::vector<std::string> Win32FileSystem::listFolders(const std::string& folder) const {
    return listEntries(folder, true, "listFolders");
}

std::string Win32FileSystem::readFile(const std::string& path) const {
    std::string bytes;
    readBlocks(path, "readFile",
               [&](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

void Win32FileSystem::copyInto(const std::string& source, StagedFile& target) const {
    // The explicit check makes a missing source, or a folder passed as the source, report
    // not-found before any bytes reach `target`.
    if (!fileExists(source))
        raiseForFile(ERROR_FILE_NOT_FOUND, source, "copyFile");
    readBlocks(source, "copyFile",
               [&](const char* data, std::size_t size) { target.write(data, size); });
}

void Win32FileSystem::writeFile(const std::string& path, const std::string& bytes) {
    // CREATE_ALWAYS truncates an existing file or creates a new one. Unlike the staged file, the
    // target's read-only flag is not cleared first.
    Handle file(::CreateFileW(wideText(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        raiseForFile(::GetLastError(), path, "writeFile");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The file is written in pieces of at most 1 GiB, as in the staged file's writeOut.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD put = 0;
        if (!::WriteFile(file.get(), bytes.data() + done, chunk, &put, nullptr))
            raiseForFile(::GetLastError(), path, "writeFile");
        done += put;
    }
    // The close result is checked so that a failing final write-back is reported.
    if (!file.close())
        raiseForFile(::GetLastError(), path, "writeFile");
}

std::unique_ptr<StagedFile> Win32FileSystem::stageFile(const std::string& target) {
    return std::make_unique<Win32StagedFile>(*this, target);
}

void Win32FileSystem::replaceFile(const std::string& source, const std::string& target) {
    const std::wstring from = wideText(source);
    const std::wstring to = wideText(target);
    // The target's read-only flag is cleared first so that the replacing move is not refused.
    clearReadOnly(to);
    DWORD error = ERROR_SUCCESS;
    // There are up to 20 attempts 50 ms apart, about one second in all. Only access denied and
    // sharing violation are retried, and any other error stops at once.
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            break;
        ::Sleep(kReplaceRetryMs);
    }
    const bool targetFolderMissing = !parentFolderExists(target);
    // A missing target folder is reported against the target, giving 76. Otherwise the error is
    // numbered by the source's folder, so a missing source in an existing folder gives 53.
    raiseForFile(error, targetFolderMissing ? target : source, "replaceFile");
}

} // namespace velmarin
