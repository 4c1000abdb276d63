#pragma once

#include "codec/Base64.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

// RC4 over byte arrays, texts and files, plus the Base64 codec of Base64.h. Every cipher call
// starts from the freshly keyed state, so enciphering and deciphering are one operation and
// no keystream carries over between calls.
class clsRC4 {
public:
    // Raised during EncryptByte/DecryptByte with the percentage done: 0 at the first byte,
    // about once per percent, and always a final 100 (also for an empty array).
    std::function<void(std::int32_t)> Progress;

    // Runs the key schedule only when the text differs from the current key. The empty text
    // is the initial key and is never scheduled: setting it keeps the current key.
    void Key(const std::string& New_Value);

    // An empty key keeps the current one.
    void EncryptByte(std::vector<std::uint8_t>& bytes, const std::string& key = {});
    void DecryptByte(std::vector<std::uint8_t>& bytes, const std::string& key = {});

    std::string EncryptString(std::string_view Text, const std::string& Key = {},
                              bool OutputIn64 = false);
    // With IsTextIn64, a Text variable of the caller receives the Base64-decoded text too.
    std::string DecryptString(std::string& Text, const std::string& Key = {},
                              bool IsTextIn64 = false);
    std::string DecryptString(std::string&& Text, const std::string& Key = {},
                              bool IsTextIn64 = false);

    // False when the source is missing, the destination exists and may not be overwritten,
    // or anything fails; the destination is replaced only once the new content is written.
    bool EncryptFile(const std::string& source, const std::string& destination, bool overwrite,
                     const std::string& key = {}, bool base64 = false);
    bool DecryptFile(const std::string& source, const std::string& destination, bool overwrite,
                     const std::string& key = {}, bool base64 = false);

    std::string Encode64(std::string_view sInput) const { return velmarin::Encode64(sInput); }
    std::string EncodeArray64(std::span<const std::uint8_t> bytes) const {
        return velmarin::EncodeArray64(bytes);
    }
    std::string Decode64(std::string_view sInput) const { return velmarin::Decode64(sInput); }
    std::vector<std::uint8_t> DecodeArray64(std::string_view sInput) const {
        return velmarin::DecodeArray64(sInput);
    }

private:
    enum class Direction { Encrypt, Decrypt };
    bool cipherFile(Direction direction, const std::string& source, const std::string& destination,
                    bool overwrite, const std::string& key, bool base64);

    std::string m_key;
    std::array<std::uint8_t, 256> m_state{};
};

} // namespace velmarin
