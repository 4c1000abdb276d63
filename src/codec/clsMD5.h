#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmarin {

// MD5 as published in RFC 1321. One instance computes one digest per call; the state is
// reset at the start of every call.
class clsMD5 {
public:
    // The digest of the text's bytes as 32 lower-case hexadecimal digits, in digest order.
    std::string CalculateMD5(std::string_view strMessage);

private:
    void transform(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_state{};
    std::array<std::uint8_t, 64> m_block{};
    std::uint64_t m_byteCount = 0;
};

// A fresh clsMD5's CalculateMD5 of the text.
std::string TextMD5(std::string_view text);

} // namespace velmarin
