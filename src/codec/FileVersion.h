#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

// The four parts of a file version, each a signed 16-bit number as the launcher reads them.
struct FileVersion {
    std::int16_t major = 0;
    std::int16_t minor = 0;
    std::int16_t build = 0;
    std::int16_t revision = 0;

    bool operator==(const FileVersion&) const = default;
};

// The file version of an executable image: a PE file's fixed version information (the
// RT_VERSION resource) or the version note of our own ELF executables. Nothing when the
// image carries none or is malformed; never reads outside `image`.
std::optional<FileVersion> ReadFileVersion(std::string_view image);

// The same for a file on disk; nothing when it cannot be read.
std::optional<FileVersion> ReadFileVersionOfFile(const std::string& path);

// "3.01.07" for 3.1.0.7, "3.01.02.07" for 3.1.2.7; the build number appears when it is 1 or
// more.
std::string FileVersionText(const FileVersion& version);

// FileVersionText of the file's version, or "" when it has none.
std::string GetFileVersionText(const std::string& path);

} // namespace velmarin
