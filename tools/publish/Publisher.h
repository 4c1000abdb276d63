#pragma once

#include "publish/ReleaseRules.h"
#include "publish/ReleaseSigning.h"
#include "startup/Deployment.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmarin::publish {

// One manifest section that stands for a file of the release.
struct Component {
    std::string name;        // section name = file name in the install
    std::string destination; // folder expression as the manifest carries it
    std::string folder;      // the same folder below the install path, "/"-separated
    bool compressed = false;
    std::vector<Probe> probes;
    std::string source;     // the file in the release folder
    std::string servedName; // download name on the server (".comp" appended when compressed)
    std::optional<std::string> version;
    std::string checksum;
    std::string sha256;          // signed releases: of the download as served
    std::string installedSha256; // signed releases: of the file as installed
};

struct Asset {
    std::string name;
    std::string destination;
};

// The inert section "Release" of a signed release.
struct ReleaseStamp {
    std::uint64_t serial = 0;
    std::int64_t expires = 0; // seconds since 1970, UTC
};

struct Release {
    std::vector<Asset> assets;
    std::vector<Component> components;
    // Sections that no check reads, added when the components alone would make a manifest
    // the launcher takes for a damaged one.
    std::vector<std::string> padding;
    std::optional<ReleaseStamp> stamp;
};

// Reads the release description, finds every file in the release folder and fills in the
// versions. Every reason the launcher would reject or mishandle the release is added to
// `problems`; the release is usable only when none was added.
Release readRelease(const std::string& releaseFolder, const std::string& descriptionFile,
                    std::vector<std::string>& problems);

// The manifest text: "Assets" first, then the components in description order, then the
// padding.
std::string manifestText(const Release& release);

struct BuildOptions {
    std::string releaseFolder;
    std::string descriptionFile;
    std::string outFolder;
    Deployment deployment;
    // Folders below outFolder for the mirrors' copies; empty: derived from the deployment.
    std::vector<std::string> mirrorFolders;
    // With a password, a complete copy for the staff server (with auth.vmd) goes into
    // staffFolder below outFolder (empty: derived from the deployment).
    std::optional<std::string> staffPassword;
    std::string staffFolder;
    // With a key: digests in the manifest, the section "Release" and an "Update.ini.sig"
    // beside every copy of "Update.ini".
    const SigningKey* signingKey = nullptr;
    ReleaseStamp stamp{};
};

struct BuildResult {
    std::vector<std::string> problems;
    std::vector<std::string> summary; // one line per server folder written
    std::string manifest;
    bool ok() const { return problems.empty(); }
};

// Writes the server root into outFolder, which must be missing or empty. Nothing is written
// when the release has a problem; the folder appears whole or not at all.
BuildResult build(const BuildOptions& options);

// The folder below the main server's root where `url` lives, or `fallback` when it lies
// elsewhere.
std::string serverFolder(const std::string& url, const std::string& mainServer,
                         const std::string& fallback);

struct DecodeResult {
    std::vector<std::string> problems;
    std::string manifest;
    bool ok() const { return problems.empty(); }
};

// The manifest text of an update file, as the launcher decodes it; a problem when it does not
// decode to a manifest the launcher takes (wrong key, not an update file).
DecodeResult decode(const std::string& updateFile, const Deployment& deployment);

struct VerifyResult {
    std::vector<std::string> problems;
    int downloadsChecked = 0;
    bool ok() const { return problems.empty(); }
};

// Checks a server root: "check.dat", the update file (decodes, enough sections, "Assets"
// first), and every download the launcher may fetch (present, checksum right). With public
// keys (the ReleaseKey form), also every copy's signature, the section "Release" and every
// component's digests.
VerifyResult verify(const std::string& root, const Deployment& deployment,
                    const std::vector<std::string>& publicKeys = {});

// Renews "Expires" of a signed server root and signs again every copy of its "Update.ini";
// the components stay as they are.
std::vector<std::string> resign(const std::string& root, const Deployment& deployment,
                                const SigningKey& key, std::int64_t expires);

} // namespace velmarin::publish
