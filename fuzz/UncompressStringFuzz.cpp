#include "codec/Decompression.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        const std::string output = velmarin::UncompressString(input);
        // A result is always exactly as long as its length field says.
        if (static_cast<double>(output.size()) != std::nearbyint(velmarin::Num(input)))
            std::abort();
    } catch (const velmarin::NumberedError&) {
    }
    return 0;
}
