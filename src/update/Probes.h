#pragma once

#include "codec/ManifestRules.h"
#include "platform/FileSystem.h"
#include "platform/ProcessInfo.h"
#include "platform/ProfileStrings.h"
#include "startup/ProcessTexts.h"
#include "update/UpdateJournal.h"

#include <string>

namespace velmarin {

// What the version probes read besides the manifest entry: the installed files, through the
// services that read them.
struct InstalledCopy {
    FileSystem& files;
    const ProfileStrings& profiles;
    const ProcessTexts& texts;
    // Keeps the undo of a file a probe deletes, and knows the rolled-back ones; may be null.
    UpdateJournal* journal = nullptr;
};

// The manifest's version probes: each answers whether the installed copy of one component is
// current against the entry the manifest gives for it, and raises NumberedError to its caller
// where the installed copy cannot be compared (see each one).

// "Velmarin(Install).exe": the running launcher's own version against the entry's Version,
// by manifest::LauncherVersionCurrent.
bool LauncherProbe(const OwnVersion& own, const manifest::Entry& entry);

// The executables and controls: the file version text of the file at `targetPath` (read
// under the name with "Radirudu-VE" replaced by ClientExeName) against Version, compared by
// manifest::ExecutableVersionCurrent. False when no file is at `targetPath`.
bool ExecutableProbe(const InstalledCopy& installed, const manifest::Entry& entry,
                     const std::string& targetPath);

// "Help.chm": the manual's CRC-32 text equals Version exactly. False when it is missing.
bool ManualProbe(const InstalledCopy& installed, const manifest::Entry& entry);

// "velmirc_text.xml": Num(Version) <= Num(the file's <version> value). False when missing.
bool ChatTextProbe(const InstalledCopy& installed, const manifest::Entry& entry);

// "...ini": Num([Version] Version= of the file in the data folder) equals Num(Version); a
// missing file or value reads 0.
bool IniFileProbe(const InstalledCopy& installed, const manifest::Entry& entry);

// "...vmd": the packed data file's header version, read with Num, equals Num(Version). The
// file number comes from the entry's name (manifest::PackedDataNumber). False when the file
// is missing; errors of the packed data reader reach the caller.
bool PackedDataProbe(const InstalledCopy& installed, const manifest::Entry& entry);

// "...rsmap...", given the entry of the section "rsmap": the name of the first "rsmap*" file
// in the data folder equals its Version. An outdated local map file is deleted (read-only
// too) before the probe answers false, unless the journal holds it as rolled back.
bool MapProbe(const InstalledCopy& installed, const manifest::Entry& map);

} // namespace velmarin
