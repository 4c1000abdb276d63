// Base64 decoding and the update file's decipher path on arbitrary text, plus the
// encode/decode round trip on the same bytes.
#include "codec/Base64.h"
#include "codec/clsRC4.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::uint8_t> decoded = velmarin::DecodeArray64(text);
    if (decoded.size() > size) {
        std::abort();
    }

    const std::vector<std::uint8_t> bytes(data, data + size);
    if (velmarin::DecodeArray64(velmarin::EncodeArray64(bytes)) != bytes) {
        std::abort();
    }

    // The first bytes serve as key, the rest as the Base64 update file.
    const std::size_t keyLength = size == 0 ? 0 : data[0] % 17;
    if (keyLength + 1 <= size) {
        const std::string key = text.substr(1, keyLength);
        std::string file = text.substr(1 + keyLength);
        velmarin::clsRC4 rc4;
        const std::string plain = rc4.DecryptString(file, key, true);
        if (plain.size() != file.size()) {
            std::abort();
        }
        if (!key.empty() && rc4.EncryptString(plain, key) != file) {
            std::abort();
        }
    }
    return 0;
}
