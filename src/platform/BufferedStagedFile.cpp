/*
 * Small writes collect in one heap block made on first need, large ones go straight to writeOut,
 * and the first write failure is kept so each later write or commit raises it again.
 */
#include "platform/BufferedStagedFile.h"

#include "codec/NumberedError.h"

#include <cstring>

namespace velmarin {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

} // namespace

BufferedStagedFile::BufferedStagedFile(FileSystem& files, std::string target)
    : m_files(files), m_target(std::move(target)),
      m_temporary(m_target + FileStager::kStagingSuffix) {}

template <class Work> void BufferedStagedFile::guarded(Work work) {
    // Once a write has failed the temporary is incomplete: it is never put in place.
    if (m_failure)
        throw *m_failure;
    try {
        work();
    } catch (const NumberedError& error) {
        m_failure = error;
        throw;
    }
}

void BufferedStagedFile::write(const char* data, std::size_t size) {
    guarded([&] {
        // A chunk of 256 KiB or more skips the buffer; what is buffered goes out first so bytes
        // keep their order.
        if (size >= kBufferSize) {
            flushBuffer();
            writeOut(data, size);
            return;
        }
        if (!m_buffer)
            m_buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        // Example: 255 KiB used plus a 2 KiB chunk would overflow, so the buffer is written out
        // and the chunk starts a fresh fill.
        if (m_used + size > kBufferSize)
            flushBuffer();
        std::memcpy(m_buffer.get() + m_used, data, size);
        m_used += size;
    });
}

void BufferedStagedFile::flushBuffer() {
    if (m_used == 0)
        return;
    const std::size_t used = m_used;
    // Reset before writing, so a failed writeOut leaves nothing buffered to send twice.
    m_used = 0;
    writeOut(m_buffer.get(), used);
}

void BufferedStagedFile::commit() {
    if (!m_closed) {
        guarded([&] {
            flushBuffer();
            close();
        });
        // Set only after a successful close, so calling commit again after replaceFile raised
        // retries just the rename.
        m_closed = true;
    }
    m_files.replaceFile(m_temporary, m_target);
    m_committed = true;
}

void BufferedStagedFile::discardUnlessCommitted() noexcept {
    if (m_committed)
        return;
    closeQuietly();
    try {
        if (m_files.fileExists(m_temporary))
            m_files.deleteFile(m_temporary);
    } catch (...) {
        // Nothing more can be done; a later staging of the same target reuses the name.
    }
}

} // namespace velmarin
