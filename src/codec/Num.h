#pragma once

#include <string_view>

namespace velmarin {

// Reads the decimal number at the start of a text the way the launcher reads every number:
// blanks, tabs and line feeds are skipped wherever they stand, then an optional sign, digits
// with at most one decimal point and an optional exponent (E or D, an optional sign, digits).
// Reading stops at the first character that does not fit; no leading number reads as 0.
// "1.20" -> 1.2, "1.2.3" -> 1.2, "" -> 0, " 1 2" -> 12.
double Num(std::string_view text);

} // namespace velmarin
