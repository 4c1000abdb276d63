#pragma once

#include "platform/Clock.h"
#include "platform/DiskSpace.h"
#include "platform/Folders.h"
#include "platform/Pause.h"
#include "platform/ProgramExit.h"

namespace velmarin {

// The user's short date and long time, from the system's own formatting.
class Win32Clock : public Clock {
public:
    std::string localDateTimeText() const override;
};

class Win32Pause : public Pause {
public:
    void pause(int milliseconds) override;
};

// Ends the process at once, with what has been written to the standard streams.
class Win32ProgramExit : public ProgramExit {
public:
    [[noreturn]] void endProgram(int status) override;
};

// The common application-data folder, SHGetKnownFolderPath(FOLDERID_ProgramData).
class Win32Folders : public Folders {
public:
    std::string commonAppData() const override;
};

// GetDiskFreeSpaceExW: the bytes available to this user (quotas included).
class Win32DiskSpace : public DiskSpace {
public:
    double freeBytes(const std::string& path) const override;
};

} // namespace velmarin
