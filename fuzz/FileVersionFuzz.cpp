/*
 * Feeds arbitrary bytes to the file-version reader and formats any version it accepts back as
 * text.
 */
#include "codec/FileVersion.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto version =
        velmarin::ReadFileVersion(std::string_view(reinterpret_cast<const char*>(data), size));
    if (version)
        velmarin::FileVersionText(*version);
    return 0;
}
