/*
 * Every registry call fails with a fixed code: opening reports not found and sets a zero key,
 * while setting and closing report an invalid handle.
 */
#include "platform/posix/PosixRegistry.h"

namespace velmarin {

namespace {
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kInvalidHandle = 6;
} // namespace

std::int32_t PosixRegistry::openKey(std::uint32_t, const std::string&, RegKey& key) {
    key = 0;
    return kFileNotFound;
}

std::int32_t PosixRegistry::setValue(RegKey, const std::string&, std::uint32_t,
                                     const std::string&) {
    return kInvalidHandle;
}

std::int32_t PosixRegistry::closeKey(RegKey) {
    return kInvalidHandle;
}

} // namespace velmarin
