#pragma once

#include <cstdint>

namespace velmarin {

// The classic runtime number for a Win32 error code, the one table of the Win32 adapters: a
// missing entry is 53 "File not found" when its folder exists (and a file was meant), else 76
// "Path not found"; denied, shared, locked or write-protected is 70 "Permission denied"; a full
// disk is 61 "Disk full"; a failing device is 57 "Device I/O error"; anything else is 75
// "Path/File access error". It gives the same numbers as the errno table for the errors the C
// runtime derives from these codes.
std::int32_t win32ErrorNumber(unsigned long win32Error, bool fileInExistingFolder);

} // namespace velmarin
