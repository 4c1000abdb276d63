#pragma once

#include <cstdint>

namespace velmarin {

// The classic runtime number for a C runtime errno value, the one table for POSIX's own errors
// and for the files codec reads through the C runtime on any system: a missing entry is 53
// "File not found" when its folder exists (and a file was meant), else 76 "Path not found";
// denied, read-only, busy or in use is 70 "Permission denied"; a full disk or quota is 61
// "Disk full"; a failing device is 57 "Device I/O error"; anything else is 75 "Path/File access
// error".
std::int32_t errnoErrorNumber(int errnoValue, bool fileInExistingFolder);

} // namespace velmarin
