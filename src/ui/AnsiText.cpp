/*
 * Converts between Windows-1252 bytes and QString one unit at a time, so lengths match: n bytes
 * give n characters, and each UTF-16 unit gives one byte.
 */
#include "ui/AnsiText.h"

#include "ui/core/Cp1252.h"

#include <cstddef>

namespace velmarin {

QString fromAnsi(std::string_view text) {
    QString result;
    result.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        result.append(QChar(cp1252ToUnicode(static_cast<unsigned char>(c))));
    }
    return result;
}

std::string toAnsi(const QString& text) {
    std::string result;
    result.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        const char byte = static_cast<char>(unicodeToCp1252(c.unicode()).value_or('?'));
        result.push_back(byte);
    }
    return result;
}

} // namespace velmarin
