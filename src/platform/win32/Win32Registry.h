#pragma once

#include "platform/RegistryPort.h"

namespace velmarin {

// The registry itself. Keys open for reading and setting values.
class Win32Registry : public RegistryPort {
public:
    std::int32_t openKey(std::uint32_t root, const std::string& subKey, RegKey& key) override;
    std::int32_t setValue(RegKey key, const std::string& name, std::uint32_t type,
                          const std::string& data) override;
    std::int32_t closeKey(RegKey key) override;
};

} // namespace velmarin
