#pragma once

#include <optional>
#include <string>

namespace velmarin {

// Small file helpers shared by the POSIX adapters.

bool fileExists(const std::string& path);
// A file without any write permission bit, which counts as read-only for every user, root
// included, as the read-only attribute does on Windows.
bool isReadOnlyMode(unsigned mode);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);
// Writes `bytes` to a new file next to `path` and renames it over `path`. An existing file's
// permission bits carry over; a new file gets `newFileMode` (less the umask).
bool replaceWholeFile(const std::string& path, const std::string& bytes,
                      unsigned newFileMode = 0666);
// Creates the folder and its missing parents.
bool createFolders(const std::string& path, unsigned mode);
// The value of an environment variable; "" when unset.
std::string environmentValue(const char* name);

} // namespace velmarin
