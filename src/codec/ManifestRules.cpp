/*
 * Implements the manifest rules declared in ManifestRules.h on top of Num, NumberedError and the
 * RC4, MD5 and CRC-32 helpers. Helpers in the anonymous namespace do the strict parsing that Num
 * does not do: isNumber, isRadixNumber and isZero back ReadFlag, splitAtPoints and versionPart
 * back the executable version compare, and field backs the expiry parser. The public functions
 * keep no state between calls and may be called in any order; the only shared data is the constant
 * executable list. Failures show up either as an empty optional from the Read functions or as a
 * NumberedError carrying a classic runtime number.
 */
#include "codec/ManifestRules.h"

#include "codec/IniClass.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"
#include "codec/TextCompare.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "codec/clsRC4.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace velmarin::manifest {

namespace {

// IsExecutableName matches against this list exactly and case-sensitively, so a name that differs
// only in letter case selects no executable check.
constexpr std::array<std::string_view, 5> kExecutables{
    "ExePatcher.exe", "Velmarin.exe", "velmirc.ocx", "Radirudu-VE.exe", "VadovodIvidiZiv.ocx"};

// The cast to unsigned char keeps bytes above 127 from reaching isdigit as negative values, which
// is undefined behaviour.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The empty text is rejected here, so ReadSerial and ReadExpires never accept a blank field.
bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads a fixed-width decimal field; the caller has checked the digits.
int field(std::string_view text, std::size_t at, std::size_t width) {
    // For example, "0712" at position 0 with width 4 reads as 712; the loop does no range check of
    // its own.
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// A whole decimal number: sign, digits with at most one point, an optional E or D exponent.
bool isNumber(std::string_view text) {
    // Unlike Num, this is strict: blanks, embedded spaces and trailing text all fail, so "1 2" and
    // "1.2.3" are rejected while "1.", ".5" and "+3d-2" pass.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && isDigit(text[i]);)
            ++i, ++digits;
    // The count covers digits on both sides of the point, so "." or "+" alone fails while "1."
    // passes.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

// The classic hexadecimal and octal forms: "&H1F", "&O17".
bool isRadixNumber(std::string_view text) {
    // Needs at least one digit after the two-character prefix, so "&H" alone is rejected and
    // "&HFF" or "&o7" pass.
    if (text.size() < 3 || text[0] != '&')
        return false;
    const std::string_view digits = text.substr(2);
    switch (text[1]) {
    case 'H':
    case 'h':
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    case 'O':
    case 'o':
        return std::all_of(digits.begin(), digits.end(),
                           [](char c) { return c >= '0' && c <= '7'; });
    default:
        return false;
    }
}

// Expects text that isNumber has accepted. Only the mantissa digits are checked, so "0E5", "-0.0"
// and "0." are all zero, while "0.1" is not.
bool isZero(std::string_view number) {
    for (char c : number) {
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D')
            break;
        if (isDigit(c) && c != '0')
            return false;
    }
    return true;
}

// Empty parts are kept: "1..2" gives "1", "", "2", and "1." gives "1", "". On the last pass point
// is npos, so the substr count covers the rest of the text.
std::vector<std::string> splitAtPoints(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts; // the classic split gives no parts at all for an empty text
    std::size_t start = 0;
    for (;;) {
        const std::size_t point = text.find('.', start);
        parts.push_back(text.substr(start, point - start));
        if (point == std::string::npos)
            return parts;
        start = point + 1;
    }
}

// A version part as the classic byte conversion makes it: halves to even, 0 to 255.
std::uint8_t versionPart(const std::string& text) {
    // nearbyint follows the default rounding mode, round to nearest even, so "2.5" gives 2 and
    // "3.5" gives 4. An empty part reads as 0. The negated range test also rejects the infinity a
    // huge exponent produces.
    const double value = std::nearbyint(Num(text));
    if (!(value >= 0 && value <= 255))
        throw NumberedError::runtime(err::Overflow, "ExecutableProbe");
    return static_cast<std::uint8_t>(value);
}

struct ThreeParts {
    std::uint8_t first, second, third;
    // The defaulted comparison goes member by member in declaration order, so the first part
    // decides first: 1.9.0 is below 2.0.0.
    auto operator<=>(const ThreeParts&) const = default;
};

ThreeParts threeParts(const std::string& text) {
    const std::vector<std::string> parts = splitAtPoints(text);
    // A one-part text such as "5" yields a single part and raises error 9, the same as the empty
    // text.
    if (parts.size() < 2)
        throw NumberedError::runtime(err::SubscriptOutOfRange, "ExecutableProbe");
    return {versionPart(parts[0]), versionPart(parts[1]),
            parts.size() > 2 ? versionPart(parts[2]) : std::uint8_t{0}};
}

} // namespace

Entry ReadEntry(const IniClass& manifest, const std::string& section) {
    return {section, manifest.KeyData(section, kDestination),
            manifest.KeyData(section, kCompressed), manifest.KeyData(section, kVersion),
            manifest.KeyData(section, kChecksum)};
}

bool LooksDecoded(std::size_t sectionCount) {
    // The test is strictly greater, so a manifest with exactly ten sections counts as not decoded.
    return sectionCount > kFewestSections;
}

std::string EncodeUpdateFile(const std::string& manifestText, const std::string& key) {
    return clsRC4().EncryptString(manifestText, key, true);
}

std::string DecodeUpdateFile(std::string updateFile, const std::string& key) {
    return clsRC4().DecryptString(updateFile, key, true);
}

bool IsExecutableName(std::string_view name) {
    return std::find(kExecutables.begin(), kExecutables.end(), name) != kExecutables.end();
}

// The exact-name checks are tried in order and only the first match counts; the suffix and content
// checks are then added on their own. A name ending in "ini" that also holds "rsmap" gets IniFile
// followed by Map.
std::vector<Probe> ProbesFor(std::string_view name) {
    std::vector<Probe> probes;
    if (name == kInstallerName)
        probes.push_back(Probe::Installer);
    else if (IsExecutableName(name))
        probes.push_back(Probe::Executable);
    else if (name == kManualName)
        probes.push_back(Probe::Manual);
    else if (name == kChatTextName)
        probes.push_back(Probe::ChatText);
    // The suffix has no dot and is case-sensitive, so a name ending in "mini" matches while
    // "X.INI" does not.
    if (name.ends_with("ini"))
        probes.push_back(Probe::IniFile);
    if (name.ends_with("vmd"))
        probes.push_back(Probe::PackedData);
    if (contains(name, kMapSection))
        probes.push_back(Probe::Map);
    return probes;
}

// The switch has no default so that a new Probe value gets a compiler warning; the two cases that
// break fall through to nullopt.
std::optional<std::string> ProbeFolder(Probe probe) {
    switch (probe) {
    case Probe::Manual:
        return std::string();
    case Probe::ChatText:
    case Probe::IniFile:
    case Probe::PackedData:
    case Probe::Map:
        return std::string(kDataFolder);
    case Probe::Installer:
    case Probe::Executable:
        break;
    }
    return std::nullopt;
}

std::optional<bool> ReadFlag(std::string_view text) {
    // Only blanks and tabs are trimmed, so a trailing line feed makes the text fail, unlike Num.
    const std::string_view value = trimmed(text, " \t");
    const std::string lower = lowerCase(std::string(value));
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    // The radix form is tested first because isNumber would reject the '&'. Any non-zero digit
    // makes it true: "&H00" is false, while "&H0A" and "&O1" are true.
    if (isRadixNumber(value))
        return value.find_first_not_of('0', 2) != std::string_view::npos;
    // Text with extra characters, such as "1 2" or "yes", yields nothing here, even though Num
    // would read a number from it.
    if (!isNumber(value))
        return std::nullopt;
    return !isZero(value);
}

bool ManifestFlag(const std::string& text) {
    const std::optional<bool> flag = ReadFlag(text);
    if (!flag)
        throw NumberedError::runtime(err::TypeMismatch, "CheckForUpdates");
    return *flag;
}

// Example: expression "%INSTALLPATH%\Data", name "a.ini", installPath "/opt/x" and separator '/'
// give "/opt/x/Data/a.ini". An empty expression gives just "/a.ini".
std::string TargetPath(const std::string& expression, const std::string& name,
                       const std::string& installPath, char separator) {
    // The install path is this system's own and may hold a backslash as an ordinary character.
    const std::string_view placeholder = kInstallPath;
    std::string folder;
    for (std::size_t from = 0;;) {
        const std::size_t at = expression.find(placeholder, from);
        std::string piece = expression.substr(from, at == std::string::npos ? at : at - from);
        std::replace(piece.begin(), piece.end(), '\\', separator);
        folder += piece;
        if (at == std::string::npos)
            break;
        folder += installPath;
        // The search resumes in the expression rather than in the result, so a placeholder inside
        // installPath is never expanded again.
        from = at + placeholder.size();
    }
    return folder + separator + name;
}

std::string ClientPath(const std::string& path, const std::string& clientExeName) {
    return replaceAll(path, kClientName, clientExeName);
}

std::string MapTargetPath(const std::string& expression, const std::string& section,
                          const std::string& mapFileName, const std::string& installPath,
                          char separator) {
    // For the section "rsmap" the name becomes empty, so the result is the folder, a separator,
    // and then the map file name directly after it.
    return TargetPath(expression, replaceAll(section, kMapSection, ""), installPath, separator) +
           mapFileName;
}

bool IsMapFileName(std::string_view fileName) {
    return fileName.starts_with(kMapSection);
}

std::string DownloadName(const std::string& name, bool compressed) {
    return compressed ? name + std::string(kCompressedSuffix) : name;
}

std::string WithoutCompressedSuffix(const std::string& downloadName) {
    // Every ".comp" is removed, wherever it stands in the name and not only at its end.
    return replaceAll(downloadName, kCompressedSuffix, "");
}

std::string ChecksumSection(const std::string& downloadName) {
    const std::string section = WithoutCompressedSuffix(downloadName);
    // For example, "rsmap-3.dat.comp" becomes "rsmap-3.dat", which holds "rsmap-", so its checksum
    // is read from the "rsmap" section.
    return contains(section, kMapFileMark) ? kMapSection : section;
}

std::string ComponentChecksum(const std::string& crcHex, const std::string& salt) {
    // The CRC text is hashed as text, so the letter case of its hexadecimal digits changes the
    // digest. With crc "1A2B3C4D" and salt "s", the hashed text is "1A2B3C4Ds1A2B3C4D".
    return TextMD5(crcHex + salt + crcHex);
}

std::string FileChecksum(const std::string& path, const std::string& salt) {
    return ComponentChecksum(FileCrcHex(path), salt);
}

std::int16_t PackedDataNumber(const std::string& name) {
    const std::string stem = replaceAll(name, ".vmd", "");
    // "data12.vmd" gives the stem "data12", then "12", then 12. For "x7.vmd" Num stops at the 'x'
    // and reads 0.
    const double value = std::nearbyint(Num(stem.size() > 2 ? stem.substr(stem.size() - 2) : stem));
    if (!(value >= -32768 && value <= 32767))
        throw NumberedError::runtime(err::Overflow, "PackedDataProbe");
    return static_cast<std::int16_t>(value);
}

bool LauncherVersionCurrent(int major, int minor, int revision, const std::string& version) {
    // Num stops at the second point, so the revision never counts: 2, 0, 5 reads as 2.0, and a
    // manifest "2.0.7" also reads as 2.0, which is current.
    const double local =
        Num(std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision));
    return Num(version) <= local;
}

bool ExecutableVersionCurrent(const std::string& localText, const std::string& manifestText) {
    const ThreeParts local = threeParts(localText);
    const ThreeParts offered = threeParts(manifestText);
    // Local 1.2.0 against offered 1.1.9 is current because the second part decides.
    return local >= offered;
}

bool ChatTextVersionCurrent(const std::string& localText, const std::string& manifestText) {
    // Local "1.20" reads as 1.2; a manifest "1.3" reads as 1.3, which is above it, so the file is
    // not current.
    return Num(manifestText) <= Num(localText);
}

bool SameVersionNumber(const std::string& localText, const std::string& manifestText) {
    // Compared as numbers, not as text, so "1", "1.0" and "01" are all the same version.
    return Num(localText) == Num(manifestText);
}

std::optional<std::uint64_t> ReadSerial(std::string_view text) {
    text = trimmed(text, " \t");
    // Leading zeros count toward the 19 digits, and a sign fails allDigits.
    if (!allDigits(text) || text.size() > 19) // 19 digits always fit in 64 bits
        return std::nullopt;
    std::uint64_t value = 0;
    // At most 19 digits stay below 2^64, so this loop cannot wrap.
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
    // The date and time fields must be pure digits: four for the year and two for each other
    // field, so a sign or a blank inside a field is rejected.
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
    // date.ok() rejects month 13, day 31 in a 30-day month and February 29 outside a leap year; a
    // leap second of 60 is rejected too.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    const auto days = sys_days(date).time_since_epoch().count();
    // days is widened before the multiply because late years give about 2.9 million days, and that
    // product overflows 32-bit int.
    return static_cast<std::int64_t>(days) * 86400 + hours * 3600 + minutes * 60 + seconds;
}

std::string WriteExpires(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    // floor, not truncation, so negative inputs land on the day before with a positive time: -1
    // gives 23:59:59 on the previous day.
    const sys_seconds instant{seconds{secondsSinceEpoch}};
    const sys_days dayStart = floor<days>(instant);
    const year_month_day date{dayStart};
    const hh_mm_ss time{instant - dayStart};
    char text[32];
    // %04d pads years below 1000 to the four digits that ReadExpires requires.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

} // namespace velmarin::manifest
