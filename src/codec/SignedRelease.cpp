#include "codec/SignedRelease.h"

#include "codec/Base64.h"
#include "codec/TextCompare.h"

#include <chrono>
#include <cstdio>

namespace velmarin {
namespace {

constexpr std::size_t kPublicKeySize = 65;
constexpr std::size_t kSignatureSize = 64;
constexpr std::size_t kMaxReleaseKeys = 2;
constexpr std::string_view kBlanks = " \t\r\n";

bool isBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads a fixed-width decimal field; the caller has checked the digits.
int field(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

} // namespace

std::optional<std::string> DecodeExactBase64(std::string_view text, std::size_t size) {
    const std::size_t length = (size + 2) / 3 * 4;
    const std::size_t padding = (3 - size % 3) % 3;
    if (text.size() != length)
        return std::nullopt;
    for (std::size_t i = 0; i < length; ++i) {
        const bool pad = i >= length - padding;
        if (pad ? text[i] != '=' : !isBase64Letter(text[i]))
            return std::nullopt;
    }
    std::string bytes = Decode64(text);
    // Unused low bits of the last letter must be zero, so that bytes have one spelling.
    if (bytes.size() != size || EncodeOneLineBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

std::string EncodeOneLineBase64(std::string_view bytes) {
    std::string text = Encode64(bytes);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::optional<std::string> ReadSignatureFile(std::string_view text) {
    return DecodeExactBase64(trimmed(text, kBlanks), kSignatureSize);
}

std::string WriteSignatureFile(std::string_view signature) {
    return EncodeOneLineBase64(signature);
}

std::optional<std::vector<std::string>> ReadReleaseKeys(std::string_view text) {
    std::vector<std::string> keys;
    if (trimmed(text, kBlanks).empty())
        return keys;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto key = DecodeExactBase64(trimmed(text.substr(0, comma), kBlanks), kPublicKeySize);
        if (!key || keys.size() == kMaxReleaseKeys)
            return std::nullopt;
        keys.push_back(*key);
        if (comma == std::string_view::npos)
            return keys;
        text.remove_prefix(comma + 1);
    }
}

std::optional<std::uint64_t> ReadSerial(std::string_view text) {
    text = trimmed(text, " \t");
    if (!allDigits(text) || text.size() > 19) // 19 digits always fit in 64 bits
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

std::optional<std::int64_t> ReadExpires(std::string_view text) {
    text = trimmed(text, " \t");
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    for (const std::size_t at : {0u, 5u, 8u, 11u, 14u, 17u})
        if (!allDigits(text.substr(at, at == 0 ? 4 : 2)))
            return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{year{field(text, 0, 4)},
                              month{static_cast<unsigned>(field(text, 5, 2))},
                              day{static_cast<unsigned>(field(text, 8, 2))}};
    const int hours = field(text, 11, 2);
    const int minutes = field(text, 14, 2);
    const int seconds = field(text, 17, 2);
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    const auto days = sys_days(date).time_since_epoch().count();
    return static_cast<std::int64_t>(days) * 86400 + hours * 3600 + minutes * 60 + seconds;
}

std::string WriteExpires(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    const sys_seconds instant{seconds{secondsSinceEpoch}};
    const sys_days dayStart = floor<days>(instant);
    const year_month_day date{dayStart};
    const hh_mm_ss time{instant - dayStart};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace velmarin
