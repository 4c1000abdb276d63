/*
 * Implements the signed-release checks. The signature, stamp and digest checks first ask
 * ReleaseIsSigned, and without a ReleaseKey they succeed without fetching or reading anything. The
 * signature and stamp checks return an empty string on success and otherwise a log line beginning
 * "Release check failed - ", while the digest checks answer bool. CheckReleaseStamp reads and
 * updates this install's highest accepted serial in the settings store under ReleaseSerialKey.
 */
#include "update/ReleaseCheck.h"

#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "codec/NumberedError.h"
#include "codec/SignedRelease.h"
#include "codec/clsMD5.h"
#include "platform/ReleaseCrypto.h"

#include <algorithm>
#include <chrono>

namespace velmarin {
namespace {

constexpr const char* kSerialSection = "Release Serials";
const std::string kRefused = "Release check failed - ";

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool ReleaseIsSigned(const UpdateContext& ctx) {
    return !ctx.deployment.ReleaseKey.empty();
}

std::string ReleaseSerialKey(const std::string& installPath) {
    // Hashing the path gives every install path its own key of fixed length, whatever characters
    // the path holds.
    return "Serial " + TextMD5(installPath);
}

std::string CheckReleaseSignature(UpdateContext& ctx, const std::string& updateFile) {
    if (!ReleaseIsSigned(ctx))
        return {};
    const auto keys = ReadReleaseKeys(ctx.deployment.ReleaseKey);
    // A ReleaseKey that yields no keys, or a missing crypto service, refuses the release instead
    // of skipping the check.
    if (!keys || keys->empty() || !ctx.crypto)
        return kRefused + "the ReleaseKey of this deployment is not one or two Base64 public keys";
    std::string text;
    try {
        // The signature is fetched from ServerBaseUrl + UpdateFileName + kSignatureSuffix, so it
        // sits beside the update file on the selected server.
        text = ctx.inetCheckPass.OpenURL(ctx.state.ServerBaseUrl + ctx.state.UpdateFileName +
                                         kSignatureSuffix);
    } catch (const NumberedError& error) {
        // A fetch error becomes a refusal text here and is not passed on to the caller.
        return kRefused + "the signature file could not be fetched: " + error.description();
    }
    const auto signature = ReadSignatureFile(text);
    if (!signature)
        return kRefused + "the signature file is missing or not a signature";
    // With two keys, a signature that verifies under either one is enough.
    const bool holds = std::any_of(keys->begin(), keys->end(), [&](const std::string& key) {
        return ctx.crypto->verifySignature(key, updateFile, *signature);
    });
    return holds ? std::string() : kRefused + "the update file is not signed by the release key";
}

std::string CheckReleaseStamp(UpdateContext& ctx, const IniClass& doc) {
    if (!ReleaseIsSigned(ctx))
        return {};
    const auto serial =
        manifest::ReadSerial(doc.KeyData(manifest::kReleaseSection, manifest::kSerial));
    const auto expires =
        manifest::ReadExpires(doc.KeyData(manifest::kReleaseSection, manifest::kExpires));
    if (!serial || !expires)
        return kRefused + "the release has no readable Serial or Expires";
    const std::string application = ctx.process.baseName();
    const std::string key = ReleaseSerialKey(ctx.texts.InstallPath);
    const auto accepted =
        manifest::ReadSerial(ctx.settings.getSetting(application, kSerialSection, key, ""));
    // Suppose the accepted serial is 12. Serial 11 is refused, 12 passes and nothing is saved, and
    // 13 passes and 13 is saved.
    if (accepted && *serial < *accepted)
        return kRefused + "serial " + std::to_string(*serial) + " is older than serial " +
               std::to_string(*accepted) + " accepted before";
    // The check compares against the current Unix time in seconds, so an Expires equal to now is
    // already refused.
    if (*expires <= secondsNow())
        return kRefused + "the release expired at " + manifest::WriteExpires(*expires);
    // The stored serial only ever rises. A failed save is logged, but the release still passes.
    if ((!accepted || *serial > *accepted) &&
        !ctx.settings.saveSetting(application, kSerialSection, key, std::to_string(*serial)))
        ctx.log.WriteLog("Could not keep the release serial " + std::to_string(*serial));
    return {};
}

bool InstalledFileMatchesRelease(UpdateContext& ctx, const std::string& section,
                                 const std::string& file) {
    const std::string expected = ctx.state.Manifest->KeyData(section, manifest::kInstalledSha256);
    // This check does not ask ReleaseIsSigned and logs nothing. An empty expected digest or a
    // missing crypto service gives false.
    return ctx.crypto && !expected.empty() && FileSha256Hex(*ctx.crypto, file) == expected;
}

bool MatchesReleaseDigest(UpdateContext& ctx, const std::string& section, const char* key,
                          const std::string& file) {
    if (!ReleaseIsSigned(ctx))
        return true;
    const std::string expected = ctx.state.Manifest->KeyData(section, key);
    // Without crypto the actual digest is nullopt, which never equals the expected text, so the
    // check fails and is logged.
    const auto actual = ctx.crypto ? FileSha256Hex(*ctx.crypto, file) : std::nullopt;
    if (!expected.empty() && actual == expected)
        return true;
    ctx.log.WriteLog(kRefused + section + " does not match its " + key);
    return false;
}

} // namespace velmarin
