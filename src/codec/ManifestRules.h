#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

class IniClass;

// The update manifest's rules, written once for the launcher and the release tool: its
// sections and keys, which version check a section name selects, where a component goes,
// how "Compressed" reads, how versions compare and how a download's checksum is formed. The
// rules read no files and know no window: callers hand them the texts they read.
namespace manifest {

inline constexpr const char* kAssets = "Assets";
inline constexpr const char* kDestination = "Destination";
inline constexpr const char* kCompressed = "Compressed";
inline constexpr const char* kVersion = "Version";
inline constexpr const char* kChecksum = "Checksum";

// Replaced by the install path in every destination expression (exact case).
inline constexpr std::string_view kInstallPath = "%INSTALLPATH%";
// Replaced by the client's executable name in asset targets and executable reads.
inline constexpr std::string_view kClientName = "Radirudu-VE";
// Appended to the download name of a compressed component.
inline constexpr std::string_view kCompressedSuffix = ".comp";
// The map's section; every section whose name holds it runs the map check.
inline constexpr const char* kMapSection = "rsmap";
// Every download whose name holds this is checked against the map's section.
inline constexpr std::string_view kMapFileMark = "rsmap-";

inline constexpr const char* kLauncherName = "Velmarin.exe";
inline constexpr const char* kInstallerName = "Velmarin(Install).exe";
inline constexpr const char* kManualName = "Help.chm";
inline constexpr const char* kChatTextName = "velmirc_text.xml";
// Where the probes of the data files look, below the install path.
inline constexpr const char* kDataFolder = "Data";

// One section of the manifest, its keys as the text they hold ("" when missing).
struct Entry {
    std::string name;
    std::string destination;
    std::string compressed;
    std::string version;
    std::string checksum;
};
Entry ReadEntry(const IniClass& manifest, const std::string& section);

// Keys of a signed release; old launchers read none of them. Digests are lower-case
// hexadecimal SHA-256.
inline constexpr const char* kSha256 = "Sha256";                   // the download as served
inline constexpr const char* kInstalledSha256 = "InstalledSha256"; // the file as installed
// The signed release's own section. It carries "Compressed=false" because the version loop
// reads the flag of every section; no check selects its name.
inline constexpr const char* kReleaseSection = "Release";
inline constexpr const char* kSerial = "Serial";   // grows with every release
inline constexpr const char* kExpires = "Expires"; // "YYYY-MM-DDTHH:MM:SSZ", UTC

// "Serial": a decimal integer, blanks around it ignored; nothing for any other text.
std::optional<std::uint64_t> ReadSerial(std::string_view text);
// "Expires" as seconds since 1970-01-01T00:00:00Z; nothing for any other form.
std::optional<std::int64_t> ReadExpires(std::string_view text);
std::string WriteExpires(std::int64_t secondsSinceEpoch);

// A decoded manifest holds more sections than this; fewer mean a wrong key or damage.
inline constexpr std::size_t kFewestSections = 10;
bool LooksDecoded(std::size_t sectionCount);

// The update file is Base64 of the RC4-enciphered manifest text.
std::string EncodeUpdateFile(const std::string& manifestText, const std::string& key);
std::string DecodeUpdateFile(std::string updateFile, const std::string& key);

// The version checks a section name selects.
enum class Probe { Installer, Executable, Manual, ChatText, IniFile, PackedData, Map };

// The five executables and controls that the executable check compares by file version.
bool IsExecutableName(std::string_view name);
// Every check the name selects, in the order the launcher runs them: at most one of the
// exact names (case-sensitive), then each suffix ("ini", "vmd") or content ("rsmap") rule
// on its own. Empty: the version loop never checks or fetches the section.
std::vector<Probe> ProbesFor(std::string_view name);
// The folder below the install path where a probe reads the installed file ("" for the
// install path itself); nothing for the checks that read the target path or the launcher.
std::optional<std::string> ProbeFolder(Probe probe);

// "Compressed": the words true or false in any letter case, or a number (0 is false), with
// "&H" and "&O" forms and blanks around it allowed; nothing for any other text.
std::optional<bool> ReadFlag(std::string_view text);
// As ReadFlag; any other text raises NumberedError 13 (type mismatch).
bool ManifestFlag(const std::string& text);

// Destination expression with every "%INSTALLPATH%" replaced by `installPath` and every "\"
// of the expression itself by `separator`, then `separator` and `name`.
std::string TargetPath(const std::string& expression, const std::string& name,
                       const std::string& installPath, char separator);
// `path` with every "Radirudu-VE" replaced by the client's executable name.
std::string ClientPath(const std::string& path, const std::string& clientExeName);
// Where the map is fetched: the section's target path with every "rsmap" removed, then the
// map's file name (the section's "Version").
std::string MapTargetPath(const std::string& expression, const std::string& section,
                          const std::string& mapFileName, const std::string& installPath,
                          char separator);
// A map file in the data folder: its name begins with "rsmap" (exact case).
bool IsMapFileName(std::string_view fileName);

// The name a component is fetched under: its name, with ".comp" when compressed.
std::string DownloadName(const std::string& name, bool compressed);
// The name without any ".comp", as the integrity check and the install read it.
std::string WithoutCompressedSuffix(const std::string& downloadName);
// The section whose "Checksum" proves a download: the name without ".comp", and "rsmap" for
// every map file.
std::string ChecksumSection(const std::string& downloadName);
// MD5 of the download's CRC-32 text + salt + the CRC-32 text again.
std::string ComponentChecksum(const std::string& crcHex, const std::string& salt);
// The same of a file (its CRC-32 read with FileCrcHex; its errors reach the caller).
std::string FileChecksum(const std::string& path, const std::string& salt);

// The packed data file number of a "...vmd" section: Num of the last two characters of the
// name with every ".vmd" removed, rounded half to even. Raises NumberedError 6 (overflow)
// outside a 16-bit number.
std::int16_t PackedDataNumber(const std::string& name);

// The launcher's own version (major, minor, revision joined by "." and read with Num, so a
// minor 10 reads as .1) is current when the manifest's Num(Version) is not above it.
bool LauncherVersionCurrent(int major, int minor, int revision, const std::string& version);
// True when the local file version text is at least the manifest's, compared on the first
// three "."-separated parts, each read with Num as an unsigned 8-bit number (a missing third
// part is 0). Raises NumberedError 6 (overflow) for a part outside 0 to 255 and 9 (subscript
// out of range) for a text of fewer than two parts, such as the empty text of a file without
// version information.
bool ExecutableVersionCurrent(const std::string& localText, const std::string& manifestText);
// Chat text: current when Num(manifest) <= Num(local).
bool ChatTextVersionCurrent(const std::string& localText, const std::string& manifestText);
// INI files and packed data files: current when both read as the same number.
bool SameVersionNumber(const std::string& localText, const std::string& manifestText);

} // namespace manifest
} // namespace velmarin
