// The signed release's texts from an untrusted server or deployment: the signature file, the
// ReleaseKey value, and the manifest's "Serial" and "Expires" as the launcher reads them out of
// a manifest. Whatever is accepted must write back to the same text.
#include "codec/IniClass.h"
#include "codec/ManifestRules.h"
#include "codec/SignedRelease.h"
#include "codec/TextCompare.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velmarin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (const auto signature = ReadSignatureFile(text)) {
        if (signature->size() != 64 || WriteSignatureFile(*signature) != trimmed(text, " \t\r\n"))
            std::abort();
    }
    if (const auto keys = ReadReleaseKeys(text)) {
        if (keys->size() > 2)
            std::abort();
        for (const std::string& key : *keys)
            if (key.size() != 65)
                std::abort();
    }

    IniClass manifest;
    manifest.CaseSensitive(false);
    manifest.InputINI(text, true);
    const std::string serialText = manifest.KeyData(manifest::kReleaseSection, "Serial");
    if (const auto serial = manifest::ReadSerial(serialText)) {
        if (std::to_string(*serial).size() > trimmed(serialText, " \t").size())
            std::abort();
    }
    for (const std::string& expiresText :
         {manifest.KeyData(manifest::kReleaseSection, "Expires"), text}) {
        if (const auto expires = manifest::ReadExpires(expiresText)) {
            if (manifest::WriteExpires(*expires) != trimmed(expiresText, " \t"))
                std::abort();
        }
    }
    return 0;
}
