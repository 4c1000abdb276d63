#pragma once

#include <cstdint>
#include <windows.h>

namespace velmarin {

// A predefined root key from its 32-bit number. 64-bit Windows defines them sign-extended
// (HKEY_LOCAL_MACHINE is 0xFFFFFFFF80000002 there), so the number is widened the same way.
inline HKEY rootKeyOf(std::uint32_t root) {
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(root)));
}

} // namespace velmarin
