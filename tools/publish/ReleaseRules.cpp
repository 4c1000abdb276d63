#include "publish/ReleaseRules.h"

#include "codec/Num.h"
#include "codec/TextCompare.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace velmarin::publish {
namespace {

constexpr std::string_view kInstallPath = "%INSTALLPATH%";

bool hasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

std::vector<std::string> splitFolders(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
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

std::string foldCase(std::string text) {
    return lowerCase(std::move(text));
}

std::vector<Probe> probesFor(const std::string& name) {
    static const std::array<std::string, 5> executables{
        "ExePatcher.exe", "Velmarin.exe", "velmirc.ocx", "Radirudu-VE.exe", "VadovodIvidiZiv.ocx"};
    std::vector<Probe> probes;
    if (name == "Velmarin(Install).exe")
        probes.push_back(Probe::Installer);
    else if (std::find(executables.begin(), executables.end(), name) != executables.end())
        probes.push_back(Probe::Executable);
    else if (name == "Help.chm")
        probes.push_back(Probe::Manual);
    else if (name == "velmirc_text.xml")
        probes.push_back(Probe::ChatText);
    if (name.ends_with("ini"))
        probes.push_back(Probe::IniFile);
    if (name.ends_with("vmd"))
        probes.push_back(Probe::PackedData);
    if (name.find("rsmap") != std::string::npos)
        probes.push_back(Probe::Map);
    return probes;
}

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
    if (name.find(".comp") != std::string::npos)
        return "it holds \".comp\", which the launcher's integrity check strips from every "
               "download name";
    if (name.front() == '[' || name.front() == '=' || name.find('=') != std::string::npos)
        return "it holds \"=\" or starts with \"[\", which the manifest cannot carry";
    static const std::array<std::string, 3> serverFiles{"check.dat", "update.ini", "auth.vmd"};
    if (std::find(serverFiles.begin(), serverFiles.end(), foldCase(name)) != serverFiles.end())
        return "it is the name of one of the server's own files";
    return std::nullopt;
}

std::optional<std::string> installFolder(const std::string& destination) {
    if (!destination.starts_with(kInstallPath) || hasControlCharacter(destination))
        return std::nullopt;
    const std::string rest = destination.substr(kInstallPath.size());
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/')
        return std::nullopt;
    // The launcher replaces every occurrence, so a second one would splice in a whole path.
    if (rest.find(kInstallPath) != std::string::npos || rest.find(':') != std::string::npos)
        return std::nullopt;
    std::string folder;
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
    if (name == "Velmarin.exe")
        return std::string();
    switch (probe) {
    case Probe::Manual:
        return std::string();
    case Probe::ChatText:
    case Probe::IniFile:
    case Probe::PackedData:
    case Probe::Map:
        return std::string("Data");
    case Probe::Installer:
    case Probe::Executable:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> executableVersionProblem(const std::string& versionText) {
    if (versionText.empty())
        return "it carries no file version";
    const std::vector<std::string> parts = [&] {
        std::vector<std::string> out(1);
        for (const char c : versionText) {
            if (c == '.')
                out.emplace_back();
            else
                out.back().push_back(c);
        }
        return out;
    }();
    // The probe compares the first three parts as numbers from 0 to 255.
    for (std::size_t i = 0; i < parts.size() && i < 3; ++i) {
        const double part = Num(parts[i]);
        if (part < 0 || part > 255)
            return "its version " + versionText + " has a part outside 0 to 255";
    }
    return std::nullopt;
}

int packedDataNumber(const std::string& name) {
    std::string stem = name;
    for (std::size_t at; (at = stem.find(".vmd")) != std::string::npos;)
        stem.erase(at, 4);
    const std::string lastTwo = stem.size() > 2 ? stem.substr(stem.size() - 2) : stem;
    return static_cast<int>(std::nearbyint(Num(lastTwo)));
}

std::string packedDataFileName(int number) {
    return "VoduzuzeZaru00" + std::to_string(number) + ".vmd";
}

std::optional<bool> readFlag(const std::string& text) {
    const std::string word = foldCase(text);
    if (word == "true" || word == "yes" || word == "1")
        return true;
    if (word == "false" || word == "no" || word == "0")
        return false;
    return std::nullopt;
}

} // namespace velmarin::publish
