#pragma once

#include "platform/ProfileStrings.h"

namespace velmarin {

// INI files read and written with the classic profile-string rules. The writer replaces the
// file in one rename, so a crash leaves the old or the new file, never half of one.
class PosixProfileStrings : public ProfileStrings {
public:
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, const std::string& file,
                          std::size_t bufferSize) const override;
    bool writeString(const std::string& section, const std::string& key, const std::string& value,
                     const std::string& file) override;
};

} // namespace velmarin
