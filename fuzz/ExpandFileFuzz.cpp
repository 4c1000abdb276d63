#include "FuzzFolder.h"
#include "codec/Decompression.h"
#include "codec/NumberedError.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = (velmarin::fuzz::fuzzFolder() / "input.comp").string();
    const auto target = (velmarin::fuzz::fuzzFolder() / "input").string();
    std::ofstream(source, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        velmarin::ExpandFile(source, target);
        // Success never writes more than the length field grants.
        std::int32_t length = 0;
        std::memcpy(&length, data, sizeof length); // success implies a whole header
        if (std::filesystem::file_size(target) > velmarin::ExpandCapacity(length))
            std::abort();
        std::filesystem::remove(target);
    } catch (const velmarin::NumberedError&) {
        // Failure leaves nothing behind.
        if (std::filesystem::exists(target) || std::filesystem::exists(target + ".expanding"))
            std::abort();
    }
    return 0;
}
