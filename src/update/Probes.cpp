#include "update/Probes.h"

#include "codec/FileVersion.h"
#include "codec/IniClass.h"
#include "codec/MarkedValue.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"
#include "codec/cCRC32.h"
#include "codec/clsVMDReader.h"
#include "update/UpdateText.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace velmarin {

namespace {

std::string manifestVersion(const UpdateContext& ctx, const std::string& section,
                            const char* source) {
    if (!ctx.state.Manifest)
        throw NumberedError(91, source, "Object variable or With block variable not set");
    return ctx.state.Manifest->KeyData(section, "Version");
}

std::string dataFolder(const UpdateContext& ctx) {
    return joinPath(ctx.texts.InstallPath, "Data");
}

std::vector<std::string> splitAtPoints(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts; // the classic split gives no parts at all for an empty text
    std::size_t start = 0;
    for (;;) {
        const std::size_t point = text.find('.', start);
        parts.push_back(text.substr(start, point - start));
        if (point == std::string::npos)
            return parts;
        start = point + 1;
    }
}

// A version part as the classic byte conversion makes it: halves to even, 0 to 255.
std::uint8_t versionPart(const std::string& text) {
    const double value = std::nearbyint(Num(text));
    if (!(value >= 0 && value <= 255))
        throw NumberedError::runtime(err::Overflow, "ExecutableProbe");
    return static_cast<std::uint8_t>(value);
}

struct ThreeParts {
    std::uint8_t first, second, third;
    auto operator<=>(const ThreeParts&) const = default;
};

ThreeParts threeParts(const std::string& text) {
    const std::vector<std::string> parts = splitAtPoints(text);
    if (parts.size() < 2)
        throw NumberedError::runtime(err::SubscriptOutOfRange, "ExecutableProbe");
    return {versionPart(parts[0]), versionPart(parts[1]),
            parts.size() > 2 ? versionPart(parts[2]) : std::uint8_t{0}};
}

std::int16_t packedFileNumber(const std::string& name) {
    const std::string stem = replaceAll(name, ".vmd", "");
    const double value = std::nearbyint(Num(stem.size() > 2 ? stem.substr(stem.size() - 2) : stem));
    if (!(value >= -32768 && value <= 32767))
        throw NumberedError::runtime(err::Overflow, "PackedDataProbe");
    return static_cast<std::int16_t>(value);
}

} // namespace

bool ExecutableVersionCurrent(const std::string& localText, const std::string& manifestText) {
    const ThreeParts local = threeParts(localText);
    const ThreeParts offered = threeParts(manifestText);
    return local >= offered;
}

bool LauncherProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const OwnVersion own = ctx.process.ownVersion();
    const double local = Num(std::to_string(own.major) + "." + std::to_string(own.minor) + "." +
                             std::to_string(own.revision));
    return Num(manifestVersion(ctx, "Velmarin(Install).exe", "LauncherProbe")) <= local;
}

bool ExecutableProbe(UpdateContext& ctx, const std::string& name, const std::string& targetPath) {
    if (ctx.state.PatchAborted || !ctx.files.fileExists(targetPath))
        return false;
    const std::string local =
        GetFileVersionText(replaceAll(targetPath, "Radirudu-VE", ctx.texts.ClientExeName));
    return ExecutableVersionCurrent(local, manifestVersion(ctx, name, "ExecutableProbe"));
}

bool ManualProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string manual = joinPath(ctx.texts.InstallPath, "Help.chm");
    if (!ctx.files.fileExists(manual))
        return false;
    return FileCrcHex(manual) == manifestVersion(ctx, "Help.chm", "ManualProbe");
}

bool ChatTextProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string chatText = joinPath(dataFolder(ctx), "velmirc_text.xml");
    if (!ctx.files.fileExists(chatText))
        return false;
    const double local =
        Num(FindMarkedValue(ctx.files.readFile(chatText), "<version>", "</version>"));
    return Num(manifestVersion(ctx, "velmirc_text.xml", "ChatTextProbe")) <= local;
}

bool IniFileProbe(UpdateContext& ctx, const std::string& name) {
    if (ctx.state.PatchAborted)
        return false;
    const double local =
        Num(ReadIniValue(ctx.profiles, "Version", "Version", joinPath(dataFolder(ctx), name)));
    return local == Num(manifestVersion(ctx, name, "IniFileProbe"));
}

bool PackedDataProbe(UpdateContext& ctx, const std::string& name) {
    if (ctx.state.PatchAborted)
        return false;
    const std::int16_t number = packedFileNumber(name);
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
    return Num(version) == Num(manifestVersion(ctx, name, "PackedDataProbe"));
}

bool MapProbe(UpdateContext& ctx) {
    if (ctx.state.PatchAborted)
        return false;
    const std::string data = dataFolder(ctx);
    std::string local;
    if (ctx.files.folderExists(data)) {
        for (const std::string& file : ctx.files.listFiles(data)) {
            if (file.starts_with("rsmap")) {
                local = file;
                break;
            }
        }
    }
    if (local == manifestVersion(ctx, "rsmap", "MapProbe"))
        return true;
    if (!local.empty() && ctx.files.fileExists(joinPath(data, local)))
        ctx.files.deleteFile(joinPath(data, local));
    return false;
}

} // namespace velmarin
