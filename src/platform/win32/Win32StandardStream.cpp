/*
 * An ostream with no buffering of its own: each character or block goes straight through Buffer to
 * WriteFile on the process's current standard output or error handle.
 */
#include "platform/win32/Win32StandardStream.h"

#include <windows.h>

namespace velmarin {

Win32StandardStream::Win32StandardStream(Which which) : std::ostream(nullptr), m_buffer(which) {
    // The base is built before m_buffer, so the buffer is attached here; rdbuf also clears the
    // badbit that the null buffer set.
    rdbuf(&m_buffer);
}

Win32StandardStream::Buffer::int_type Win32StandardStream::Buffer::overflow(int_type c) {
    // An eof, as sent by a flush, is reported as success without writing anything.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize Win32StandardStream::Buffer::xsputn(const char* text, std::streamsize count) {
    // Looked up on every write: the handle is the one the process has now.
    const HANDLE handle = ::GetStdHandle(m_which == Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // With no handle the text is counted as written, so the stream stays good.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return count;
    std::streamsize written = 0;
    // WriteFile may take only part of a block. The loop stops on a failure or a write of zero
    // bytes, and the short count then makes the stream fail.
    while (written < count) {
        DWORD done = 0;
        const auto piece = static_cast<DWORD>(count - written);
        if (!::WriteFile(handle, text + written, piece, &done, nullptr) || done == 0)
            break;
        written += done;
    }
    return written;
}

} // namespace velmarin
