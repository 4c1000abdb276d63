#pragma once

#include "update/UpdateContext.h"

#include <string>

namespace velmarin {

// The manifest's version probes: each answers whether the installed copy of one component is
// current. Every probe answers false at once, touching nothing, while PatchAborted is set.
// The manifest is the window's Manifest; a probe raises NumberedError to its caller where
// the installed copy cannot be compared (see each one).

// "Velmarin(Install).exe": Num(major.minor.revision) of the running launcher's own version
// against Num(Version), so only major and minor count (minor 10 reads as .1).
bool LauncherProbe(UpdateContext& ctx);

// The executables and controls: the file version text of the file at `targetPath` (read
// under the name with "Radirudu-VE" replaced by ClientExeName) against Version, compared by
// manifest::ExecutableVersionCurrent. False when no file is at `targetPath`.
bool ExecutableProbe(UpdateContext& ctx, const std::string& name, const std::string& targetPath);

// "Help.chm": the manual's CRC-32 text equals Version exactly. False when it is missing.
bool ManualProbe(UpdateContext& ctx);

// "velmirc_text.xml": Num(Version) <= Num(the file's <version> value). False when missing.
bool ChatTextProbe(UpdateContext& ctx);

// "...ini": Num([Version] Version= of the file in the data folder) equals Num(Version); a
// missing file or value reads 0.
bool IniFileProbe(UpdateContext& ctx, const std::string& name);

// "...vmd": the packed data file's header version, read with Num, equals Num(Version). The
// file number is the name's last two characters before ".vmd". False when the file is
// missing; errors of the packed data reader reach the caller.
bool PackedDataProbe(UpdateContext& ctx, const std::string& name);

// "...rsmap...": the name of the first "rsmap*" file in the data folder equals the Version of
// the section "rsmap". An outdated local map file is deleted (read-only too) before the probe
// answers false.
bool MapProbe(UpdateContext& ctx);

} // namespace velmarin
