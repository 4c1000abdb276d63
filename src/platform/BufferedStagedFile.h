#pragma once

#include "codec/NumberedError.h"
#include "codec/StagedFile.h"
#include "platform/FileSystem.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace velmarin {

// The order of work of the one staged-file writer; each adapter supplies the system's calls.
// Writes collect in a 256 KiB buffer (the downloader hands over 1 KiB chunks). commit() writes
// the buffer out, closes the file (a full disk shows here at the latest) and puts it in place
// with the adapter's FileSystem::replaceFile, one rename. That is the whole flush policy: no
// fsync per file. A rename over a file never exposes a part of the new one, and an fsync
// costs some milliseconds, seconds for an update of thousands of files; a file lost to a
// power cut is found outdated and fetched again.
class BufferedStagedFile : public StagedFile {
public:
    void write(const char* data, std::size_t size) final;
    void commit() final;

protected:
    BufferedStagedFile(FileSystem& files, std::string target);

    const std::string& target() const { return m_target; }
    const std::string& temporary() const { return m_temporary; }

    // Writes every byte or raises NumberedError.
    virtual void writeOut(const char* data, std::size_t size) = 0;
    // Closes the temporary; raises NumberedError when the last bytes could not be written.
    virtual void close() = 0;
    // Closes the temporary if it is open, ignoring failures.
    virtual void closeQuietly() = 0;

    // For the adapter's destructor: unless committed, closes and deletes the temporary.
    void discardUnlessCommitted() noexcept;

private:
    void flushBuffer();
    template <class Work> void guarded(Work work);

    FileSystem& m_files;
    std::string m_target;
    std::string m_temporary;
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_used = 0;
    std::optional<NumberedError> m_failure;
    bool m_closed = false;
    bool m_committed = false;
};

} // namespace velmarin
