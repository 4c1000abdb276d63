/*
 * Checks that the names, destinations, versions and flags of a release description are ones the
 * manifest can carry and the launcher handles. Each check returns the problem as a reason phrase,
 * or nothing when the value passes. installFolder also turns a destination expression into the
 * "/"-separated folder below the install path.
 */
#include "publish/ReleaseRules.h"

#include "codec/NumberedError.h"
#include "codec/TextCompare.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velmarin::publish {
namespace {

using manifest::kInstallPath;

// Casting to unsigned char keeps bytes of 0x80 and above from reading as negative, so only ASCII
// controls and DEL count.
bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::vector<std::string> splitFolders(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The appended "/" flushes the last part, and empty parts are dropped, so "\\a//b" gives {"a",
    // "b"}.
    for (const char c : path + "/") {
        if (c == '/' || c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    return parts;
}

} // namespace

std::optional<std::string> nameProblem(const std::string& name) {
    if (name.empty())
        return "an empty name";
    if (name == "." || name == "..")
        return "\"" + name + "\" names a folder, not a file";
    if (name.find_first_of("/\\:") != std::string::npos)
        return "it holds a path character (\"/\", \"\\\" or \":\")";
    if (hasControlCharacter(name))
        return "it holds a control character (NUL, a line break, ...)";
    if (name.find_first_of(" #?%") != std::string::npos)
        return "it holds a blank, \"#\", \"?\" or \"%\", which change the download address "
               "the launcher builds from it";
    if (contains(name, manifest::kCompressedSuffix))
        return "it holds \".comp\", which the launcher's integrity check strips from every "
               "download name";
    if (name.front() == '[' || name.front() == '=' || name.find('=') != std::string::npos)
        return "it holds \"=\" or starts with \"[\", which the manifest cannot carry";
    // The name is lowercased before the lookup, so "Update.INI" is refused as well.
    static const std::array<std::string, 3> serverFiles{"check.dat", "update.ini", "auth.vmd"};
    if (std::find(serverFiles.begin(), serverFiles.end(), lowerCase(name)) != serverFiles.end())
        return "it is the name of one of the server's own files";
    return std::nullopt;
}

std::optional<std::string> installFolder(const std::string& destination) {
    if (!destination.starts_with(kInstallPath) || hasControlCharacter(destination))
        return std::nullopt;
    const std::string rest = destination.substr(kInstallPath.size());
    // The rest must be empty or begin with a separator, so a destination that only starts with the
    // same letters as the install path is refused.
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/')
        return std::nullopt;
    // The launcher replaces every occurrence, so a second one would splice in a whole path.
    if (rest.find(kInstallPath) != std::string::npos || rest.find(':') != std::string::npos)
        return std::nullopt;
    std::string folder;
    // ".." refuses the whole destination and "." is dropped, so "\\bin\\.\\x" gives "bin/x"; an
    // empty rest gives "", the install folder itself.
    for (const std::string& part : splitFolders(rest)) {
        if (part == "..")
            return std::nullopt;
        if (part == ".")
            continue;
        folder += (folder.empty() ? "" : "/") + part;
    }
    return folder;
}

std::optional<std::string> probeFolder(const std::string& name, Probe probe) {
    // The launcher always hands its own executable to the patcher, which puts it beside
    // itself; anywhere else the probe would never see the new copy.
    if (name == manifest::kLauncherName)
        return std::string();
    return manifest::ProbeFolder(probe);
}

std::optional<std::string> executableVersionProblem(const std::string& versionText) {
    try {
        // Runs the launcher's own version comparison only to provoke its errors. Overflow is
        // reported as an out-of-range part, and every other error as too few parts.
        manifest::ExecutableVersionCurrent(versionText, "0.0");
    } catch (const NumberedError& error) {
        if (versionText.empty())
            return "it carries no file version";
        if (error.number() == err::Overflow)
            return "its version " + versionText + " has a part outside 0 to 255";
        return "its version " + versionText + " has fewer than two parts";
    }
    return std::nullopt;
}

// Case is ignored; any other word gives nothing, so the caller can report it.
std::optional<bool> readFlag(const std::string& text) {
    const std::string word = lowerCase(text);
    if (word == "true" || word == "yes" || word == "1")
        return true;
    if (word == "false" || word == "no" || word == "0")
        return false;
    return std::nullopt;
}

} // namespace velmarin::publish
