#pragma once

#include <string>

namespace velmarin {

// The launcher's text is single-byte Windows-1252 (one byte per character, as the files,
// ciphers and digests need), so it crosses to the wide API through code page 1252 and never
// UTF-8: the system's ANSI code page may differ on the player's machine.
std::wstring wideText(const std::string& ansi);
// Characters outside code page 1252 become '?'.
std::string ansiText(const std::wstring& wide);
// A NUL-terminated wide string, as many Win32 calls hand it back.
std::string ansiText(const wchar_t* wide);

} // namespace velmarin
