#pragma once

#include <optional>

namespace velmarin {

// Windows-1252, the launcher's single-byte text, as Unicode and back. The five unassigned
// bytes map to the C1 controls of the same value, as the system's conversion does.
char16_t cp1252ToUnicode(unsigned char byte);
// The byte holding `code`, if code page 1252 has one.
std::optional<unsigned char> unicodeToCp1252(char32_t code);

} // namespace velmarin
