#include "codec/cBinaryFileStream.h"

#include "codec/NumberedError.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace velmarin {
namespace {

// The launcher only runs under this executable name, which classic errors carry as source.
constexpr const char* kErrorSource = "Velmarin.File";

} // namespace

void cBinaryFileStream::File(const std::string& sFile) {
    Dispose();
    m_file = sFile;
    m_length = 0;
    m_position = 0;

    std::error_code error;
    if (sFile.empty() || !std::filesystem::is_regular_file(sFile, error)) {
        throw NumberedError::runtime(err::FileNotFound, kErrorSource);
    }
    const auto length = std::filesystem::file_size(sFile, error);
    if (error) {
        throw NumberedError::runtime(err::PathFileAccessError, kErrorSource);
    }
    m_handle.reset(std::fopen(sFile.c_str(), "rb"));
    if (!m_handle) {
        throw NumberedError::runtime(err::PathFileAccessError, kErrorSource);
    }
    m_length = static_cast<std::int64_t>(length);
}

std::int32_t cBinaryFileStream::Read(std::span<std::uint8_t> buffer, std::int32_t count) {
    if (!m_handle) {
        return 0;
    }
    const std::int64_t wanted = std::min<std::int64_t>(
        {std::max(count, 0), static_cast<std::int64_t>(buffer.size()), m_length - m_position});
    std::size_t delivered = 0;
    if (wanted > 0) {
        delivered = std::fread(buffer.data(), 1, static_cast<std::size_t>(wanted), m_handle.get());
    }
    if (delivered == 0) {
        // Also when the file shrank since it was opened: the stream never reports bytes it
        // did not read.
        Dispose();
        return 0;
    }
    m_position += static_cast<std::int64_t>(delivered);
    return static_cast<std::int32_t>(delivered);
}

void cBinaryFileStream::Dispose() {
    m_handle.reset();
}

} // namespace velmarin
