#include "update/Probes.h"

#include "codec/FileVersion.h"
#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "codec/MarkedValue.h"
#include "codec/NumberedError.h"
#include "codec/cCRC32.h"
#include "codec/clsVMDReader.h"
#include "update/UpdateText.h"

#include <cstdint>

namespace velmarin {

namespace {

std::string manifestVersion(const UpdateContext& ctx, const std::string& section,
                            const char* source) {
    if (!ctx.state.Manifest)
        throw NumberedError(91, source, "Object variable or With block variable not set");
    return ctx.state.Manifest->KeyData(section, manifest::kVersion);
}

// The folder where a probe reads the installed file.
std::string probedFolder(const UpdateContext& ctx, manifest::Probe probe) {
    const std::string folder = manifest::ProbeFolder(probe).value_or("");
    return folder.empty() ? ctx.texts.InstallPath : joinPath(ctx.texts.InstallPath, folder);
}

} // namespace

bool LauncherProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const OwnVersion own = ctx.process.ownVersion();
    return manifest::LauncherVersionCurrent(
        own.major, own.minor, own.revision,
        manifestVersion(ctx, manifest::kInstallerName, "LauncherProbe"));
}

bool ExecutableProbe(UpdateContext& ctx, const std::string& name, const std::string& targetPath) {
    if (ctx.state.PatchAborted || !ctx.files.fileExists(targetPath))
        return false;
    const std::string local =
        GetFileVersionText(manifest::ClientPath(targetPath, ctx.texts.ClientExeName));
    return manifest::ExecutableVersionCurrent(local, manifestVersion(ctx, name, "ExecutableProbe"));
}

bool ManualProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string manual =
        joinPath(probedFolder(ctx, manifest::Probe::Manual), manifest::kManualName);
    if (!ctx.files.fileExists(manual))
        return false;
    return FileCrcHex(manual) == manifestVersion(ctx, manifest::kManualName, "ManualProbe");
}

bool ChatTextProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string chatText =
        joinPath(probedFolder(ctx, manifest::Probe::ChatText), manifest::kChatTextName);
    if (!ctx.files.fileExists(chatText))
        return false;
    return manifest::ChatTextVersionCurrent(
        FindMarkedValue(ctx.files.readFile(chatText), "<version>", "</version>"),
        manifestVersion(ctx, manifest::kChatTextName, "ChatTextProbe"));
}

bool IniFileProbe(UpdateContext& ctx, const std::string& name) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string local =
        ReadIniValue(ctx.profiles, "Version", "Version",
                     joinPath(probedFolder(ctx, manifest::Probe::IniFile), name));
    return manifest::SameVersionNumber(local, manifestVersion(ctx, name, "IniFileProbe"));
}

bool PackedDataProbe(UpdateContext& ctx, const std::string& name) {
    if (ctx.state.PatchAborted)
        return false;
    const std::int16_t number = manifest::PackedDataNumber(name);
    clsVMDReader reader(ctx.texts.InstallPath, ctx.texts.AppDataFolder);
    // Opening a missing packed file would create it empty, and an empty file could then pass
    // for an installed one.
    if (!ctx.files.fileExists(reader.vmdPath(number)))
        return false;
    std::string version;
    try {
        reader.OpenVMD(number);
        version = reader.GetVMDVersion(number);
    } catch (...) {
        reader.CloseVMD();
        throw;
    }
    reader.CloseVMD();
    return manifest::SameVersionNumber(version, manifestVersion(ctx, name, "PackedDataProbe"));
}

bool MapProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string data = probedFolder(ctx, manifest::Probe::Map);
    std::string local;
    if (ctx.files.folderExists(data)) {
        for (const std::string& file : ctx.files.listFiles(data)) {
            if (manifest::IsMapFileName(file)) {
                local = file;
                break;
            }
        }
    }
    if (local == manifestVersion(ctx, manifest::kMapSection, "MapProbe"))
        return true;
    if (!local.empty() && ctx.files.fileExists(joinPath(data, local)))
        ctx.files.deleteFile(joinPath(data, local));
    return false;
}

} // namespace velmarin
