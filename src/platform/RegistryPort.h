#pragma once

#include <cstdint>
#include <string>

namespace velmarin {

// Roots and value types of the registry, with the platform's numbers.
namespace reg {
constexpr std::uint32_t CurrentUser = 0x80000001u;
constexpr std::uint32_t LocalMachine = 0x80000002u;
constexpr std::uint32_t Users = 0x80000003u;
constexpr std::uint32_t Dword = 4; // 32-bit little-endian number
constexpr std::int32_t Success = 0;
} // namespace reg

// An open key; 0 is never a valid one.
using RegKey = std::uintptr_t;

// The registry calls the launcher makes. Every call answers with the platform's status
// (0 success); none of them throws for a registry failure.
class RegistryPort {
public:
    virtual ~RegistryPort() = default;
    // Opens an existing key below a root; `key` is left 0 when it fails.
    virtual std::int32_t openKey(std::uint32_t root, const std::string& subKey, RegKey& key) = 0;
    // Sets a named value of the open key to the bytes given.
    virtual std::int32_t setValue(RegKey key, const std::string& name, std::uint32_t type,
                                  const std::string& data) = 0;
    virtual std::int32_t closeKey(RegKey key) = 0;
};

} // namespace velmarin
