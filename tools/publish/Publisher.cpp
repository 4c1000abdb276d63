/*
 * Builds, inspects and re-signs the folder tree an update server serves. readRelease turns a
 * release description and its folder into components, checking them against what the launcher
 * expects and adding padding sections. build then writes each download into a ".partial" staging
 * folder, computes checksums and optional SHA-256 digests, encodes the manifest into Update.ini
 * beside check.dat and an optional signature, copies these into the mirror and staff folders, and
 * renames the staging folder onto the output. decode and verify read an Update.ini back through
 * decodeInto, and verify rechecks each download; resign renews Expires and the signature of every
 * identical copy of Update.ini. Problems are collected as text in lists instead of being thrown.
 */
#include "publish/Publisher.h"

#include "codec/Decompression.h"
#include "codec/FileVersion.h"
#include "codec/IniClass.h"
#include "codec/MarkedValue.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"
#include "codec/SignedRelease.h"
#include "codec/TextCompare.h"
#include "codec/cCRC32.h"
#include "codec/clsMD5.h"
#include "codec/clsVMDReader.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/PosixProfileStrings.h"
#include "platform/posix/PosixReleaseCrypto.h"
#include "publish/CompressedFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace velmarin::publish {
namespace {

using manifest::kAssets;

std::string trimmed(const std::string& text) {
    return std::string(velmarin::trimmed(text, " \t"));
}

// Reads a file's bytes in binary mode. A file that cannot be opened yields an empty string, which
// callers then compare with the content they expect.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file the tool writes goes through the platform's staged file, so a failed write never
// leaves a part of a file under its final name.
PosixFileSystem& files() {
    // One shared instance serves all staging and copying in this file.
    static PosixFileSystem posix;
    return posix;
}

// Returns true only after the commit, so a false result leaves no file under `path`.
bool writeWhole(const std::string& path, const std::string& bytes) {
    try {
        const std::unique_ptr<StagedFile> file = files().stageFile(path);
        file->write(bytes);
        file->commit();
        return true;
    } catch (const NumberedError&) {
        return false;
    }
}

// "" or why the copy failed.
std::string copyWhole(const std::string& from, const std::string& to) {
    try {
        files().copyFile(from, to);
        return {};
    } catch (const NumberedError& error) {
        return error.description();
    }
}

// An empty folder, as for something installed at the install root, leaves the name bare instead of
// giving it a leading "/".
std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

// Keys of a description section with blanks around names and values removed, in order.
std::vector<std::pair<std::string, std::string>> sectionKeys(const IniClass& ini,
                                                             const std::string& section) {
    std::vector<std::pair<std::string, std::string>> keys;
    for (const std::string& key : ini.GetSection(section))
        keys.emplace_back(trimmed(key), trimmed(ini.KeyData(section, key)));
    return keys;
}

// The single map file of the release's folder, named as the launcher's probe finds one.
std::optional<std::string> mapFile(const std::string& folder, std::vector<std::string>& problems) {
    std::vector<std::string> found;
    std::error_code ec;
    // A folder that cannot be read leaves `found` empty, and this is reported as holding 0 files.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (manifest::IsMapFileName(entry.path().filename().string()))
            found.push_back(entry.path().filename().string());
    if (found.size() != 1) {
        problems.push_back("rsmap: " + folder + " must hold exactly one file whose name begins " +
                           "with \"rsmap\" (the launcher installs only the first it lists); " +
                           "it holds " + std::to_string(found.size()));
        return std::nullopt;
    }
    // The name must do more than pass IsMapFileName: it must also contain kMapFileMark.
    if (!contains(found.front(), manifest::kMapFileMark)) {
        problems.push_back("rsmap: the map file " + found.front() + " must contain \"rsmap-\", " +
                           "or the launcher's integrity check cannot find its section");
        return std::nullopt;
    }
    return found.front();
}

// The chat text's version in a form a manifest line keeps intact and that reads as the same
// number: the launcher's number reading skips blanks, tabs and LFs and stops at a CR, while
// the manifest reader would drop a CR and so change the number.
std::string chatTextVersion(const std::string& file) {
    std::string version = FindMarkedValue(readWhole(file), "<version>", "</version>");
    // For example, " 4.1\t\r\n" is cut at the CR to " 4.1\t", and then the blanks and tabs are
    // erased, leaving "4.1".
    version = version.substr(0, version.find('\r'));
    std::erase_if(version, [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    return version;
}

std::optional<std::string> probedVersion(Probe probe, const Component& component,
                                         const std::string& releaseFolder, std::string& problem) {
    // The component's probe kind decides how its version is read: from the file-version resource,
    // the version text, the file's CRC, the chat text's marked value, an INI key, the packed data
    // reader, or, for a map, the file's own name.
    switch (probe) {
    case Probe::Installer: {
        // Only three fields are joined; a version of 2.5.17 gives "2.5.17".
        const auto version = ReadFileVersionOfFile(component.source);
        if (!version) {
            problem = "it carries no file version; give its \"Version\" in the description";
            return std::nullopt;
        }
        return std::to_string(version->major) + "." + std::to_string(version->minor) + "." +
               std::to_string(version->revision);
    }
    case Probe::Executable: {
        std::string version = GetFileVersionText(component.source);
        if (auto wrong = executableVersionProblem(version)) {
            problem = *wrong + ", and the launcher's version check would stop at it";
            return std::nullopt;
        }
        return version;
    }
    case Probe::Manual:
        return FileCrcHex(component.source);
    case Probe::ChatText:
        return chatTextVersion(component.source);
    case Probe::IniFile:
        return PosixProfileStrings().getString("Version", "Version", "", component.source, 255);
    case Probe::PackedData: {
        // The number comes from the component's name, and the name must equal the one vmdFileName
        // derives back from that number.
        const std::int16_t number = manifest::PackedDataNumber(component.name);
        const std::string read = clsVMDReader::vmdFileName(number);
        if (component.name != read) {
            problem = "the launcher reads the version of this packed data file from " + read +
                      "; name it " + read + " or drop it";
            return std::nullopt;
        }
        return clsVMDReader(releaseFolder).GetVMDVersion(number);
    }
    case Probe::Map:
        return fs::path(component.source).filename().string();
    }
    // Reached only for a Probe value outside the listed cases.
    return std::nullopt;
}

void checkName(const std::string& kind, const std::string& name,
               std::vector<std::string>& problems) {
    if (auto wrong = nameProblem(name))
        problems.push_back(kind + " \"" + name + "\": " + *wrong);
}

// Fills a component from its description section and appends problems as they are found. Unknown
// keys and a bad "Compressed" value are reported while reading goes on, but the first problem that
// would make the later steps meaningless returns early, with the fields set after that step left
// empty.
Component readComponent(const IniClass& ini, const std::string& name,
                        const std::string& releaseFolder, std::vector<std::string>& problems) {
    Component component;
    component.name = name;
    const std::string where = "[" + name + "]: ";
    std::optional<std::string> givenVersion;
    bool haveCompressed = false;
    for (const auto& [key, value] : sectionKeys(ini, name)) {
        if (key == manifest::kDestination) {
            component.destination = value;
        } else if (key == manifest::kCompressed) {
            const auto flag = readFlag(value);
            if (!flag)
                problems.push_back(where + "\"Compressed\" must be true or false, not \"" + value +
                                   "\"");
            // An unreadable flag counts as false so that later checks still run; the problem has
            // already been recorded.
            component.compressed = flag.value_or(false);
            haveCompressed = true;
        } else if (key == manifest::kVersion) {
            givenVersion = value;
        } else {
            problems.push_back(where + "unknown key \"" + key + "\"");
        }
    }
    if (!haveCompressed)
        problems.push_back(where + "\"Compressed\" is missing; the launcher stops its check at "
                                   "a component without one");

    checkName("component", name, problems);
    const auto folder = installFolder(component.destination);
    if (!folder) {
        problems.push_back(where + "the destination \"" + component.destination +
                           "\" must be \"%INSTALLPATH%\" or a folder below it");
        return component;
    }
    component.folder = *folder;

    // A name that matches more than one probe, or that merely contains "rsmap", is refused before
    // anything else is read for it.
    component.probes = manifest::ProbesFor(name);
    if (component.probes.size() > 1 ||
        (contains(name, manifest::kMapSection) && name != manifest::kMapSection)) {
        problems.push_back(where + "only the section \"rsmap\" may hold \"rsmap\"; the launcher "
                                   "would run the map check for it too");
        return component;
    }
    const bool probed = !component.probes.empty();
    // Executable is only a placeholder for unprobed components; each later use of `probe` is
    // guarded by `probed`.
    const Probe probe = probed ? component.probes.front() : Probe::Executable;
    if (probed) {
        const auto expected = probeFolder(name, probe);
        // A nullopt means this probe fixes no folder, so any valid destination is accepted.
        if (expected && *expected != component.folder) {
            problems.push_back(where + "the launcher looks for this file in %INSTALLPATH%" +
                               (expected->empty() ? "" : "\\" + *expected) +
                               ", so its destination must be that folder");
            return component;
        }
    }

    const std::string folderPath = joined(releaseFolder, component.folder);
    std::string fileName = name;
    // For the map, the file found in the folder replaces the section name as the file to serve.
    if (probed && probe == Probe::Map) {
        const auto map = mapFile(folderPath, problems);
        if (!map)
            return component;
        fileName = *map;
        checkName("map file", fileName, problems);
    }
    component.source = joined(folderPath, fileName);
    std::error_code ec;
    if (!fs::is_regular_file(component.source, ec)) {
        problems.push_back(where + "missing file " + component.source);
        return component;
    }
    // The size limit applies only to compressed downloads; an uncompressed file is copied whatever
    // its size.
    if (component.compressed && fs::file_size(component.source, ec) > kMaxExpandedLength) {
        problems.push_back(where + "larger than 2 GiB; a compressed download cannot carry it "
                                   "(give it \"Compressed=false\")");
        return component;
    }
    component.servedName = manifest::DownloadName(fileName, component.compressed);

    // A given "Version" is accepted for Installer components and for unprobed names; an unprobed
    // component without one gets no version at all.
    if (givenVersion && probed && probe != Probe::Installer) {
        problems.push_back(where + "\"Version\" is read from the file for this kind of "
                                   "component; leave it out");
    } else if (givenVersion) {
        component.version = givenVersion;
    } else if (probed) {
        std::string problem;
        // A NumberedError from a reader becomes this component's problem, so one unreadable file
        // doesn't stop the reading of the others.
        try {
            component.version = probedVersion(probe, component, releaseFolder, problem);
        } catch (const NumberedError& error) {
            problem = "cannot read its version: " + error.description();
        }
        if (!problem.empty())
            problems.push_back(where + problem);
    }
    return component;
}

// Only UpdateKey is required here; an empty string means no problem.
std::string deploymentProblem(const Deployment& deployment) {
    if (deployment.UpdateKey.empty())
        return "the deployment's UpdateKey is empty";
    return {};
}

// What the INI reader would pass over without a word, each with its line number: a header
// without its "]" (its keys would join the section before), a section or a key given twice, a
// line without "=", a key before any section.
void checkDescriptionLines(const std::string& text, std::vector<std::string>& problems) {
    std::map<std::string, std::size_t> sectionLines; // folded name -> first line
    std::map<std::string, std::size_t> keyLines;     // key of the current section -> line
    std::string section;
    bool inSection = false;
    std::istringstream lines(text);
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Removing CRs lets CRLF files be checked like LF files.
        std::erase(line, '\r');
        const std::string content = trimmed(line);
        // Only a "#" in the very first column makes a comment; "  # x" is checked as a key line
        // and reported for lacking "=".
        if (content.empty() || line.front() == '#')
            continue;
        if (content.front() == '[') {
            if (content.back() != ']') {
                problems.push_back(where + "the section header " + content +
                                   " has no closing \"]\"");
            } else if (content != line) {
                problems.push_back(where + "the section header " + content +
                                   " must stand alone on its line, without blanks around it");
            } else if (content == "[]") {
                problems.push_back(where + "the description has a section without a name");
            } else {
                section = content.substr(1, content.size() - 2);
                inSection = true;
                keyLines.clear();
                // Names are folded to lower case, so "[Foo]" after "[foo]" is reported, with the
                // line where the first one stood.
                const auto [first, added] = sectionLines.emplace(lowerCase(section), number);
                if (!added)
                    problems.push_back(where + "the section [" + section +
                                       "] is given twice (first on line " +
                                       std::to_string(first->second) +
                                       "); the launcher would merge them, also in another "
                                       "letter case");
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            problems.push_back(where + "\"" + content + "\" has no \"=\"");
            continue;
        }
        if (!inSection) {
            problems.push_back(where + "\"" + content + "\" stands before any section");
            continue;
        }
        // Keys keep their letter case here, so "Version" and "version" in one section are not
        // reported as the same key.
        const std::string key = trimmed(line.substr(0, equals));
        const auto [first, added] = keyLines.emplace(key, number);
        if (!added)
            problems.push_back(where + "\"" + key + "\" is given twice in [" + section +
                               "] (first on line " + std::to_string(first->second) + ")");
    }
}

// Sections that no check reads, so that a release of few components still makes a manifest
// of more than kFewestSections sections, which the launcher takes as decoded.
std::vector<std::string> paddingSections(const Release& release) {
    std::set<std::string> taken;
    for (const Component& component : release.components)
        taken.insert(lowerCase(component.name));
    for (const Asset& asset : release.assets)
        taken.insert(lowerCase(asset.name));
    std::vector<std::string> names;
    // The 1 counts the Assets section. With 3 components, names are added while 3 + 1 + n <=
    // kFewestSections, so n ends at kFewestSections - 3 and the manifest reaches kFewestSections +
    // 1 sections. An index whose name is already taken is skipped: if a component is named
    // "padding2", the names are Padding1, Padding3, and so on.
    for (int i = 1; release.components.size() + 1 + names.size() <= manifest::kFewestSections;
         ++i) {
        const std::string name = "Padding" + std::to_string(i);
        if (!taken.contains(lowerCase(name)))
            names.push_back(name);
    }
    return names;
}

// Decodes an update file into its text and `doc` (section names without regard to case, as
// the launcher reads them); the problem when it is no manifest the launcher takes.
std::optional<std::string> decodeInto(const std::string& updateFile, const Deployment& deployment,
                                      std::string& text, IniClass& doc) {
    std::ifstream in(updateFile, std::ios::binary);
    if (!in)
        return "cannot read " + updateFile;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The decoded text is kept for the caller, then parsed without regard to letter case, since
    // the section count below must match what the launcher sees.
    text = manifest::DecodeUpdateFile(bytes.str(), deployment.UpdateKey);
    doc.CaseSensitive(false);
    doc.InputINI(text, true);
    const std::size_t sections = doc.SectionNames().size();
    // Only the number of sections decides whether the text counts as decoded; a wrong key gives
    // text with too few sections.
    if (manifest::LooksDecoded(sections))
        return std::nullopt;
    return fs::path(updateFile).filename().string() + " decodes to " + std::to_string(sections) +
           " sections, not to a manifest: the launcher needs " +
           std::to_string(manifest::kFewestSections + 1) + " or more (wrong UpdateKey?)";
}

std::string signatureName() {
    return std::string("Update.ini") + kSignatureSuffix;
}

bool writeSignature(const std::string& folder, const std::string& updateFile,
                    const SigningKey& key) {
    // An empty signature counts as a failure, and no signature file is written for it.
    const std::string signature = key.sign(updateFile);
    return !signature.empty() &&
           writeWhole(joined(folder, signatureName()), WriteSignatureFile(signature));
}

// Every "Update.ini" below the root, the root's own first.
std::vector<std::string> updateFileFolders(const std::string& root) {
    std::vector<std::string> folders{root};
    std::error_code ec;
    std::vector<std::string> below;
    // The error_code overload doesn't throw; an error ends the walk with the folders found so far.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == "Update.ini" && it->path().parent_path() != fs::path(root))
            below.push_back(it->path().parent_path().string());
    std::sort(below.begin(), below.end());
    folders.insert(folders.end(), below.begin(), below.end());
    return folders;
}

// Sha256 of the download as served and InstalledSha256 of what it installs as.
void checkDigests(const IniClass& doc, const std::string& name, const std::string& path,
                  bool compressed, std::vector<std::string>& problems) {
    const PosixReleaseCrypto crypto;
    const std::string where = "[" + name + "]: ";
    // FileSha256Hex yields nothing for an unreadable file, and that compares unequal, so it is
    // reported as a mismatch.
    if (FileSha256Hex(crypto, path) != doc.KeyData(name, manifest::kSha256))
        problems.push_back(where + "the download does not match its Sha256");
    std::string installed = path;
    if (compressed) {
        // The process id and the section name make the temporary path distinct for each run and
        // each download.
        installed = (fs::temp_directory_path() /
                     ("velmarin-verify-" + std::to_string(::getpid()) + "-" + name))
                        .string();
        try {
            ExpandFile(path, installed, files());
        } catch (const NumberedError& error) {
            problems.push_back(where + "the download does not expand: " + error.description());
            return;
        }
    }
    if (FileSha256Hex(crypto, installed) != doc.KeyData(name, manifest::kInstalledSha256))
        problems.push_back(where + "the installed file would not match its InstalledSha256");
    if (compressed) {
        std::error_code ec;
        // The expanded copy only served the digest; an error while removing it is ignored.
        fs::remove(installed, ec);
    }
}

// The signature of every copy of the update file, and the section "Release".
void checkSignatures(const std::string& root, const IniClass& doc,
                     const std::vector<std::string>& publicKeys,
                     std::vector<std::string>& problems) {
    const PosixReleaseCrypto crypto;
    for (const std::string& folder : updateFileFolders(root)) {
        const std::string file = joined(folder, signatureName());
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            problems.push_back(file + " is missing");
            continue;
        }
        const auto signature = ReadSignatureFile(readWhole(file));
        const std::string updateFile = readWhole(joined(folder, "Update.ini"));
        // A copy passes when any one of the given keys verifies it, so a root signed under either
        // of two listed keys is accepted.
        const bool good =
            signature && std::any_of(publicKeys.begin(), publicKeys.end(), [&](const auto& key) {
                return crypto.verifySignature(key, updateFile, *signature);
            });
        if (!good)
            problems.push_back(file + (signature ? " is not a signature of its Update.ini by the "
                                                   "public key"
                                                 : " is not one line of Base64 of 64 bytes"));
    }
    if (!manifest::ReadSerial(doc.KeyData(manifest::kReleaseSection, manifest::kSerial)))
        problems.push_back("[Release]: \"Serial\" is missing or not a decimal number");
    const auto expires =
        manifest::ReadExpires(doc.KeyData(manifest::kReleaseSection, manifest::kExpires));
    if (!expires)
        problems.push_back("[Release]: \"Expires\" is missing or not YYYY-MM-DDTHH:MM:SSZ");
    else if (*expires <= static_cast<std::int64_t>(defaultSerial()))
        problems.push_back("[Release]: the release expired at " + manifest::WriteExpires(*expires) +
                           "; renew it with resign");
}

bool copyServerFiles(const std::string& from, const std::string& to,
                     const std::vector<std::string>& names, std::string& problem) {
    std::error_code ec;
    // A failure here isn't reported on its own; the first copy then fails and names the file.
    fs::create_directories(to, ec);
    for (const std::string& name : names) {
        if (const std::string failure = copyWhole(joined(from, name), joined(to, name));
            !failure.empty()) {
            problem = "cannot write " + joined(to, name) + ": " + failure;
            return false;
        }
    }
    return true;
}

} // namespace

Release readRelease(const std::string& releaseFolder, const std::string& descriptionFile,
                    std::vector<std::string>& problems) {
    Release release;
    std::error_code ec;
    if (!fs::is_directory(releaseFolder, ec)) {
        problems.push_back("the release folder " + releaseFolder + " does not exist");
        return release;
    }
    if (!fs::is_regular_file(descriptionFile, ec)) {
        problems.push_back("the release description " + descriptionFile + " does not exist");
        return release;
    }
    const std::string text = readWhole(descriptionFile);
    checkDescriptionLines(text, problems);
    IniClass ini;
    // Case-sensitive here, so that two sections the launcher would merge are kept apart (the
    // line check has refused them).
    ini.CaseSensitive(true);
    ini.InputINI(text, true);

    std::set<std::string> seen;
    // A section whose name differs from an earlier one only in letter case is skipped, because the
    // line check has already reported it.
    for (const std::string& name : ini.SectionNames()) {
        if (!seen.insert(lowerCase(name)).second)
            continue;
        // In Assets, each key is an asset's name and its value is the asset's destination.
        if (lowerCase(name) == lowerCase(kAssets)) {
            for (const auto& [key, value] : sectionKeys(ini, name)) {
                checkName("asset", key, problems);
                if (key.starts_with('#'))
                    problems.push_back("asset \"" + key +
                                       "\": a name starting with \"#\" reads "
                                       "as a comment");
                if (!installFolder(value))
                    problems.push_back("asset \"" + key + "\": the destination \"" + value +
                                       "\" must be \"%INSTALLPATH%\" or a folder below it");
                release.assets.push_back({key, value});
            }
            continue;
        }
        release.components.push_back(readComponent(ini, name, releaseFolder, problems));
    }

    for (const Component& component : release.components) {
        const bool isAsset =
            std::any_of(release.assets.begin(), release.assets.end(), [&](const Asset& asset) {
                return lowerCase(asset.name) == lowerCase(component.name);
            });
        // A component is fetched only if some probe checks its version or it is listed as an
        // asset; anything else is reported as never fetched.
        if (component.probes.empty() && !isAsset)
            problems.push_back("[" + component.name +
                               "]: the launcher checks no version for "
                               "this name and it is not an asset, so it would never fetch it");
    }
    std::set<std::string> served;
    // Download names are compared in lower case, so "A.exe" and "a.exe" count as a clash.
    for (const Component& component : release.components)
        if (!component.servedName.empty() && !served.insert(lowerCase(component.servedName)).second)
            problems.push_back("two components are served as " + component.servedName);
    release.padding = paddingSections(release);
    return release;
}

std::string manifestText(const Release& release) {
    IniClass doc;
    // Assets is created first, even when empty, so that it is the manifest's first section, which
    // verify requires.
    doc.SectionExists(kAssets, true);
    for (const Asset& asset : release.assets)
        doc.WriteKey(kAssets, asset.name, asset.destination);
    for (const Component& component : release.components) {
        doc.WriteKey(component.name, manifest::kDestination, component.destination);
        doc.WriteKey(component.name, manifest::kCompressed,
                     component.compressed ? "true" : "false");
        if (component.version)
            doc.WriteKey(component.name, manifest::kVersion, *component.version);
        // The checksum is always written; the SHA-256 pair only when build computed it, which
        // happens for signed builds.
        doc.WriteKey(component.name, manifest::kChecksum, component.checksum);
        if (!component.sha256.empty()) {
            doc.WriteKey(component.name, manifest::kSha256, component.sha256);
            doc.WriteKey(component.name, manifest::kInstalledSha256, component.installedSha256);
        }
    }
    for (const std::string& name : release.padding) {
        // Padding sections get a destination and a readable "Compressed" flag, so the launcher's
        // read of every section's flag succeeds on them.
        doc.WriteKey(name, manifest::kDestination, std::string(manifest::kInstallPath));
        doc.WriteKey(name, manifest::kCompressed, "false");
    }
    if (release.stamp) {
        // Inert for every launcher: no check selects the name, and the version loop reads
        // "Compressed" of every section.
        doc.WriteKey(manifest::kReleaseSection, manifest::kCompressed, "false");
        doc.WriteKey(manifest::kReleaseSection, manifest::kSerial,
                     std::to_string(release.stamp->serial));
        doc.WriteKey(manifest::kReleaseSection, manifest::kExpires,
                     manifest::WriteExpires(release.stamp->expires));
    }
    return doc.OutputINI();
}

std::string serverFolder(const std::string& url, const std::string& mainServer,
                         const std::string& fallback) {
    // For example, with mainServer "S" and url "S/m1//", the folder becomes "m1". A url outside
    // the main server, or a folder that installFolder refuses, falls back.
    const std::string base = mainServer + "/";
    if (!url.starts_with(base))
        return fallback;
    std::string folder = url.substr(base.size());
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const auto inside = installFolder("%INSTALLPATH%/" + folder);
    return inside ? *inside : fallback;
}

BuildResult build(const BuildOptions& options) {
    BuildResult result;
    if (const std::string problem = deploymentProblem(options.deployment); !problem.empty())
        result.problems.push_back(problem);
    std::error_code ec;
    // The output must be missing or an empty folder; anything else is reported before any file is
    // written.
    if (fs::exists(options.outFolder, ec) &&
        (!fs::is_directory(options.outFolder, ec) || !fs::is_empty(options.outFolder, ec)))
        result.problems.push_back("the output folder " + options.outFolder +
                                  " must be missing or empty");
    // Folders of the other servers' copies, each below the output folder.
    auto copyFolder = [&](const std::string& given, const std::string& url,
                          const std::string& fallback) {
        if (given.empty())
            return serverFolder(url, options.deployment.MainServer, fallback);
        const auto inside = installFolder("%INSTALLPATH%/" + given);
        if (!inside)
            result.problems.push_back("the folder " + given + " must lie below the output");
        return inside.value_or(fallback);
    };
    std::vector<std::string> mirrorFolders;
    // Folders pair with mirrors by position. With 3 mirrors and one --mirror-folder, mirrors 2 and
    // 3 take their url's folder or "mirror2" and "mirror3".
    for (std::size_t i = 0; i < options.deployment.Mirrors.size(); ++i)
        mirrorFolders.push_back(
            copyFolder(i < options.mirrorFolders.size() ? options.mirrorFolders[i] : std::string(),
                       options.deployment.Mirrors[i], "mirror" + std::to_string(i + 1)));
    const std::string staffFolder =
        copyFolder(options.staffFolder, options.deployment.StaffServer, "staff");

    Release release = readRelease(options.releaseFolder, options.descriptionFile, result.problems);
    // Any problem so far, including the deployment and output checks above, stops the build before
    // anything is written.
    if (!result.ok())
        return result;

    // Written beside the output and renamed into place, so a failure leaves no half server.
    fs::path outPath = fs::path(options.outFolder).lexically_normal();
    // "out/" normalizes to a path with an empty filename, so the parent is taken and the staging
    // folder becomes "out.partial" instead of "out/.partial".
    if (!outPath.has_filename()) // "out/"
        outPath = outPath.parent_path();
    const std::string out = outPath.string();
    const std::string staging = out + ".partial";
    // Any existing staging folder of that name is cleared first, so only this build's files end up
    // in it.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    // Every failure after this point removes the staging folder along with the files already
    // written.
    auto fail = [&](const std::string& problem) {
        result.problems.push_back(problem);
        fs::remove_all(staging, ec);
        return result;
    };
    if (ec)
        return fail("cannot create " + staging + ": " + ec.message());

    std::vector<std::string> downloads;
    for (Component& component : release.components) {
        const std::string served = joined(staging, component.servedName);
        if (component.compressed) {
            if (auto problem = writeCompressedFile(component.source, served))
                return fail(*problem);
        } else {
            if (const std::string failure = copyWhole(component.source, served); !failure.empty())
                return fail("cannot write " + served + ": " + failure);
        }
        try {
            // The checksum covers the file as served, so a compressed download is checksummed in
            // its compressed form.
            component.checksum = manifest::FileChecksum(served, options.deployment.ChecksumSalt);
        } catch (const NumberedError& error) {
            return fail("cannot read " + served + ": " + error.description());
        }
        if (options.signingKey) {
            const PosixReleaseCrypto crypto;
            const auto servedDigest = FileSha256Hex(crypto, served);
            // InstalledSha256 is taken from the source file, which is what the download expands
            // to.
            const auto installedDigest = FileSha256Hex(crypto, component.source);
            if (!servedDigest || !installedDigest)
                return fail("cannot read " + served + " or " + component.source);
            component.sha256 = *servedDigest;
            component.installedSha256 = *installedDigest;
        }
        downloads.push_back(component.servedName);
    }
    // The stamp is used only together with a signing key; otherwise the manifest has no [Release]
    // section.
    if (options.signingKey)
        release.stamp = options.stamp;
    result.manifest = manifestText(release);
    const std::string updateFile =
        manifest::EncodeUpdateFile(result.manifest, options.deployment.UpdateKey);
    // verify expects check.dat to hold exactly "Pass".
    if (!writeWhole(joined(staging, "check.dat"), "Pass") ||
        !writeWhole(joined(staging, "Update.ini"), updateFile) ||
        (options.signingKey && !writeSignature(staging, updateFile, *options.signingKey)))
        return fail("cannot write the update file into " + staging);
    if (!release.padding.empty())
        result.summary.push_back(
            "the release has " + std::to_string(release.components.size()) +
            " components; the manifest is padded with " + std::to_string(release.padding.size()) +
            " sections that no check reads (" + release.padding.front() + " to " +
            release.padding.back() + "), because the launcher takes a manifest of " +
            std::to_string(manifest::kFewestSections) + " sections or fewer for a damaged one");
    result.summary.push_back("main server (" + options.deployment.MainServer + "): " + out);

    std::string problem;
    // Mirrors get only these server files, while the staff copy further down also gets every
    // download.
    std::vector<std::string> copyNames{"check.dat", "Update.ini"};
    if (options.signingKey)
        copyNames.push_back(signatureName());
    for (std::size_t i = 0; i < mirrorFolders.size(); ++i) {
        // An empty folder name means this server shares the main root, so nothing is copied for
        // it.
        if (!mirrorFolders[i].empty() &&
            !copyServerFiles(staging, joined(staging, mirrorFolders[i]), copyNames, problem))
            return fail(problem);
        result.summary.push_back("mirror " + std::to_string(i + 1) + " (" +
                                 options.deployment.Mirrors[i] +
                                 "): " + joined(out, mirrorFolders[i]));
    }
    if (options.staffPassword) {
        std::vector<std::string> names = copyNames;
        names.insert(names.end(), downloads.begin(), downloads.end());
        const std::string staff = joined(staging, staffFolder);
        if (!staffFolder.empty() && !copyServerFiles(staging, staff, names, problem))
            return fail(problem);
        // auth.vmd holds the MD5 text of the password followed by StaffSalt.
        if (!writeWhole(joined(staff, "auth.vmd"),
                        TextMD5(*options.staffPassword + options.deployment.StaffSalt)))
            return fail("cannot write " + joined(staff, "auth.vmd"));
        result.summary.push_back("staff server (" + options.deployment.StaffServer +
                                 "): " + joined(out, staffFolder));
    }

    // This only succeeds for an empty folder, and the check above allowed nothing else; rename
    // then sets `ec` anew.
    fs::remove(out, ec); // an empty folder given as the output
    fs::rename(staging, out, ec);
    if (ec)
        return fail("cannot move " + staging + " to " + out + ": " + ec.message());
    return result;
}

// The decoded text is returned even when it isn't a manifest, so it can be inspected.
DecodeResult decode(const std::string& updateFile, const Deployment& deployment) {
    DecodeResult result;
    IniClass doc;
    if (auto problem = decodeInto(updateFile, deployment, result.manifest, doc))
        result.problems.push_back(*problem);
    return result;
}

VerifyResult verify(const std::string& root, const Deployment& deployment,
                    const std::vector<std::string>& publicKeys) {
    VerifyResult result;
    auto& problems = result.problems;
    std::error_code ec;
    if (readWhole(joined(root, "check.dat")) != "Pass")
        problems.push_back("check.dat must hold exactly \"Pass\"");
    const std::string updateFile = joined(root, "Update.ini");
    if (!fs::is_regular_file(updateFile, ec)) {
        problems.push_back("Update.ini is missing");
        return result;
    }
    std::string text;
    IniClass doc;
    if (auto problem = decodeInto(updateFile, deployment, text, doc)) {
        problems.push_back(*problem);
        return result;
    }
    const std::vector<std::string> sections = doc.SectionNames();
    // The first section is never checked by the launcher, so here it must be Assets.
    if (lowerCase(sections.front()) != lowerCase(kAssets))
        problems.push_back("the first section is \"" + sections.front() +
                           "\"; the launcher never checks it, so it should be \"Assets\"");
    // Starts at 1 because section 0, Assets, names no download of its own.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        const std::string& name = sections[i];
        // The launcher reads the flag of every section, also of one it never fetches.
        const std::optional<bool> compressed =
            manifest::ReadFlag(doc.KeyData(name, manifest::kCompressed));
        if (!compressed) {
            problems.push_back("[" + name +
                               "]: \"Compressed\" is missing or unreadable; the "
                               "launcher stops its check here");
            continue;
        }
        const std::vector<Probe> probes = manifest::ProbesFor(name);
        // Padding, Release and any other section that no probe reads and that Assets doesn't list
        // have no download to check.
        if (probes.empty() && !doc.KeyExists(kAssets, name))
            continue;
        // A map section is fetched under the file name its version gives.
        const bool map = std::find(probes.begin(), probes.end(), Probe::Map) != probes.end();
        // build stores the map's file name as its Version, so the download is looked up under that
        // name.
        const std::string stored = map ? doc.KeyData(name, manifest::kVersion) : name;
        if (auto wrong = nameProblem(stored)) {
            problems.push_back("[" + name + "]: the download name " + stored +
                               " is unusable: " + *wrong);
            continue;
        }
        const std::string file = manifest::DownloadName(stored, *compressed);
        const std::string path = joined(root, file);
        if (!fs::is_regular_file(path, ec)) {
            problems.push_back("[" + name + "]: the download " + file + " is missing");
            continue;
        }
        ++result.downloadsChecked;
        // The checksum is read from the section ChecksumSection derives from the download's file
        // name.
        if (manifest::FileChecksum(path, deployment.ChecksumSalt) !=
            doc.KeyData(manifest::ChecksumSection(file), manifest::kChecksum))
            problems.push_back("[" + name + "]: the checksum of " + file +
                               " does not match the manifest");
        // Digests are checked only when public keys were given, because only signed builds write
        // them.
        if (!publicKeys.empty())
            checkDigests(doc, manifest::ChecksumSection(file), path, *compressed, problems);
    }
    if (!publicKeys.empty())
        checkSignatures(root, doc, publicKeys, problems);
    return result;
}

// Only Expires is replaced; the Serial and every other key are written back as read. A manifest
// without a readable Serial is refused, since only signed builds have one.
std::vector<std::string> resign(const std::string& root, const Deployment& deployment,
                                const SigningKey& key, std::int64_t expires) {
    std::vector<std::string> problems;
    const std::string original = readWhole(joined(root, "Update.ini"));
    IniClass doc;
    doc.CaseSensitive(false);
    doc.InputINI(manifest::DecodeUpdateFile(original, deployment.UpdateKey), true);
    if (!manifest::ReadSerial(doc.KeyData(manifest::kReleaseSection, manifest::kSerial))) {
        problems.push_back(root + "/Update.ini is not a signed release (no [Release] with a "
                                  "Serial; wrong UpdateKey?); build it with --signing-key");
        return problems;
    }
    doc.WriteKey(manifest::kReleaseSection, manifest::kExpires, manifest::WriteExpires(expires));
    const std::string updateFile =
        manifest::EncodeUpdateFile(doc.OutputINI(), deployment.UpdateKey);
    // Every copy of the same update file gets the new one; each is replaced in one rename.
    for (const std::string& folder : updateFileFolders(root)) {
        // Copies whose bytes differ from the root's Update.ini are left untouched.
        if (readWhole(joined(folder, "Update.ini")) != original)
            continue;
        const std::string target = joined(folder, "Update.ini");
        const std::string signatureFile = joined(folder, signatureName());
        // Each copy gets its own signature call, over the same bytes; an empty signature skips
        // that folder and is reported.
        const std::string signature = key.sign(updateFile);
        if (signature.empty()) {
            problems.push_back("cannot sign the update file of " + folder);
            continue;
        }
        // Both are written whole before either takes its place.
        try {
            const std::unique_ptr<StagedFile> updateStaged = files().stageFile(target);
            const std::unique_ptr<StagedFile> signatureStaged = files().stageFile(signatureFile);
            updateStaged->write(updateFile);
            signatureStaged->write(WriteSignatureFile(signature));
            // The update file is committed before its signature, and a failure in one folder
            // doesn't stop the others.
            updateStaged->commit();
            signatureStaged->commit();
        } catch (const NumberedError& error) {
            problems.push_back("cannot replace " + target + ": " + error.description());
        }
    }
    return problems;
}

} // namespace velmarin::publish
