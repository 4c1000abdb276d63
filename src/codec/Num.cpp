/*
 * Implements Num by gathering the accepted characters into a clean string and handing that to
 * strtod. D exponents are rewritten as e, blanks between digits vanish, and text that stops early
 * is cut off.
 */
#include "codec/Num.h"

#include <cstdlib>
#include <string>

namespace velmarin {

namespace {

bool isSkipped(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

double Num(std::string_view text) {
    // Collect the characters that form the number, dropping the skipped ones, then let strtod
    // convert the clean text so that rounding is the C library's correct rounding.
    std::string number;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && isSkipped(text[i]))
            ++i;
    };

    skip();
    // A sign is taken only before the first digit; a blank between sign and digit is skipped, so
    // "- 5" reads as -5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];

    bool point = false;
    bool digits = false;
    // Each pass ends with skip(), so after the loop i sits on the first non-blank character that
    // is not part of the mantissa, ready for the exponent test.
    for (skip(); i < text.size(); skip()) {
        const char c = text[i];
        if (isDigit(c)) {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
        ++i;
    }
    if (!digits)
        return 0.0;

    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        // strtod does not read a D exponent, so the exponent is always written with 'e': "1.5D2"
        // becomes "1.5e2", which is 150.
        std::string exponent = "e";
        auto skipAt = [&] {
            while (j < text.size() && isSkipped(text[j]))
                ++j;
        };
        skipAt();
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            exponent += text[j++];
        bool expDigits = false;
        for (skipAt(); j < text.size() && isDigit(text[j]); skipAt()) {
            exponent += text[j++];
            expDigits = true;
        }
        // An exponent letter with no digits is dropped: "3E" and "3E+" both read as 3.
        if (expDigits)
            number += exponent;
    }
    return std::strtod(number.c_str(), nullptr);
}

} // namespace velmarin
