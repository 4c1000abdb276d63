#pragma once

#include "platform/ProfileStrings.h"

#include <array>
#include <string>

namespace velmarin {

// Hosts, mirrors and secrets of one deployment of the update service.
struct Deployment {
    std::string KillSwitchHost; // kill-switch address = this + "/check.dat"
    std::string WebHost;        // patch notes = this + "/client/patchnotes/patchnotes.xml"
    std::string MainServer;     // ServerBaseUrl of the main server, no trailing "/"
    std::string StaffServer;    // ServerBaseUrl of the staff server, contains "/client/beta"
    std::array<std::string, 4> Mirrors; // checksum mirrors, each ending in "/"
    std::string UpdateKey;              // RC4 key of the update file
    std::string ChecksumSalt;           // salt of the component checksum
    std::string StaffSalt;              // salt of the staff digest
    // Base64 public key(s) of the publisher, comma-separated; empty: releases are unsigned.
    std::string ReleaseKey{};
};

// The values built in at configure time.
Deployment builtInDeployment();

// The built-in values, each replaced by a non-empty value of the same key in the section
// [Deployment] of `overrideFile`. An empty file name means no override; a named file that
// does not exist raises NumberedError 53 (File not found), and one that cannot be read, has
// no [Deployment] section or an unknown key there raises an application error that names
// the file and the problem.
Deployment readDeployment(const ProfileStrings& profiles, const std::string& overrideFile);

// readDeployment with the file named by the environment variable VELMARIN_DEPLOYMENT.
Deployment deploymentFromEnvironment(const ProfileStrings& profiles);

} // namespace velmarin
