#pragma once

#include "platform/ProfileStrings.h"

namespace velmarin {

// The system's own profile-string calls, which define the semantics the port promises. The
// file is named by its full path: a bare name would mean the Windows folder.
class Win32ProfileStrings : public ProfileStrings {
public:
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, const std::string& file,
                          std::size_t bufferSize) const override;
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file) override;
};

} // namespace velmarin
