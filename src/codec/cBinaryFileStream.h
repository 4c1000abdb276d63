#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace velmarin {

// Forward-only reader of a file in fixed-size blocks. Closed until `File` is set; closes
// itself after the `Read` that finds nothing left.
class cBinaryFileStream {
public:
    // Opens the file read-only. A missing file (or a name that is not a normal file) raises
    // error 53 with the source "Velmarin.File" and leaves the stream closed.
    void File(const std::string& sFile);
    const std::string& File() const { return m_file; }

    // Taken when the file was opened.
    std::int64_t Length() const { return m_length; }

    // Fills the start of `buffer` with up to `count` bytes (never more than the buffer holds)
    // and reports how many it delivered; 0 once the end is reached, which closes the file.
    // Bytes of the buffer beyond the delivered ones keep their old content.
    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t count);

    void Dispose();

    bool isOpen() const { return m_handle != nullptr; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::string m_file;
    std::unique_ptr<std::FILE, FileCloser> m_handle;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
};

} // namespace velmarin
