#pragma once

#include <string>

namespace velmarin {

// A program version as the launcher logs and compares it.
struct OwnVersion {
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// What the platform knows of the running launcher itself.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // Full path of the running executable.
    virtual std::string executablePath() const = 0;
    // Folder of the executable, without a trailing separator.
    virtual std::string installPath() const = 0;
    // File name of the executable without its extension ("Velmarin" for "Velmarin.exe").
    virtual std::string baseName() const = 0;
    virtual OwnVersion ownVersion() const = 0;
};

} // namespace velmarin
