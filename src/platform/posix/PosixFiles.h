#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velmarin {

// Small file helpers shared by the POSIX adapters.

bool fileExists(const std::string& path);
// A file without any write permission bit, which counts as read-only for every user, root
// included, as the read-only attribute does on Windows.
bool isReadOnlyMode(unsigned mode);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Hands the file's lines to `line` in order, each without its line end (LF or CR LF; a last
// line without LF as it stands), until `line` returns false, and reads no further than the
// block that held that line. False when the file cannot be read.
bool forEachLine(const std::string& path, const std::function<bool(std::string_view)>& line);
// Writes `bytes` through the file system's staged file: beside `path`, renamed over it when
// whole. An existing file's permission bits carry over.
bool replaceWholeFile(const std::string& path, const std::string& bytes);
// Creates the folder and its missing parents.
bool createFolders(const std::string& path, unsigned mode);
// The value of an environment variable; "" when unset.
std::string environmentValue(const char* name);

} // namespace velmarin
