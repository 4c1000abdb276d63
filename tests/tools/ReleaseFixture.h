/*
 * Builds a throwaway release in a scratch folder and keeps its manifest description as ordered
 * (name, lines) pairs. The constructor writes the release files and the default sections. A test
 * may then edit sections with set or remove, and must call writeDescription to put release.ini on
 * disk before the paths are handed to the publisher.
 */
#pragma once

#include "support/ScratchFolder.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmarin::test {

// A small release that the launcher takes: every kind of component once or twice, eleven
// manifest sections. The description is kept as sections so a test can change one.
struct ReleaseFixture {
    ScratchFolder root;
    // Default member initialisers run in declaration order, so these paths depend on root being
    // declared above them.
    std::string release = root.path("release");
    std::string description = root.path("release.ini");
    std::string out = root.path("out");
    // Section name -> its lines; written in this order, with [Assets] last on purpose.
    std::vector<std::pair<std::string, std::string>> sections;

    ReleaseFixture() {
        std::filesystem::create_directories(release + "/Data");
        // All three executables are copies of the same VERSIONED_EXE binary; with default options,
        // copy_file throws if a target already exists.
        for (const char* exe : {"Velmarin.exe", "ExePatcher.exe", "Radirudu-VE.exe"})
            std::filesystem::copy_file(VERSIONED_EXE, release + "/" + exe);
        root.write("release/Help.chm", std::string(5000, 'h') + "manual");
        // Each data file holds its version in a different layout: padded XML, INI with and without
        // spaces around '=', and bracketed vmd headers with a whole number and a dotted number.
        root.write("release/Data/velmirc_text.xml",
                   "<texts>\n<version>\n  2.5\n</version></texts>");
        root.write("release/Data/Settings.ini", "[Version]\r\nVersion = 3.2\r\n");
        root.write("release/Data/Icons.ini", "[Version]\r\nVersion=12\r\n");
        root.write("release/Data/VoduzuzeZaru001.vmd", "[Version=7][Total=0]");
        root.write("release/Data/VoduzuzeZaru002.vmd", "[Version=1.4][Total=0]");
        // The section for this file is named rsmap, without the date; the signing test checks that
        // rsmap's InstalledSha256 is the digest of this file.
        root.write("release/Data/rsmap-20261212.png", "map pixels");

        const std::string installed = "Destination=%INSTALLPATH%\n";
        const std::string data = "Destination=%INSTALLPATH%\\Data\n";
        // The Compressed values use the spellings true, True, false and yes, and Assets has no
        // Destination or Compressed lines.
        sections = {{"Velmarin.exe", installed + "Compressed=true\n"},
                    {"ExePatcher.exe", installed + "Compressed=false\n"},
                    {"Radirudu-VE.exe", installed + "Compressed=True\n"},
                    {"Help.chm", installed + "Compressed=true\n"},
                    {"velmirc_text.xml", data + "Compressed=false\n"},
                    {"Settings.ini", data + "Compressed=false\n"},
                    {"Icons.ini", data + "Compressed=yes\n"},
                    {"VoduzuzeZaru001.vmd", data + "Compressed=true\n"},
                    {"VoduzuzeZaru002.vmd", data + "Compressed=false\n"},
                    {"rsmap", data + "Compressed=true\n"},
                    {"Assets", "# the client is fetched only when it is missing\n"
                               "Radirudu-VE.exe = %INSTALLPATH%\n"}};
    }

    // An existing section has its lines replaced in place and keeps its position; an unknown name
    // is appended after [Assets].
    void set(const std::string& section, const std::string& lines) {
        for (auto& [name, body] : sections)
            if (name == section) {
                body = lines;
                return;
            }
        sections.emplace_back(section, lines);
    }
    void remove(const std::string& section) {
        // Drops every entry with this name; an absent name leaves sections unchanged.
        std::erase_if(sections, [&](const auto& entry) { return entry.first == section; });
    }
    // Each section is written as a header, its lines and a blank line, in vector order,
    // overwriting release.ini; the method is const because only the file changes.
    void writeDescription() const {
        std::string text = "# test release\n";
        for (const auto& [name, body] : sections)
            text += "[" + name + "]\n" + body + "\n";
        root.write("release.ini", text);
    }
};

} // namespace velmarin::test
