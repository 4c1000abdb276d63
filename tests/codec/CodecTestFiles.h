#pragma once

#include "codec/NumberedError.h"
#include "support/ScratchFolder.h"

#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

namespace velmarin::test {

// A zlib stream made by zlib itself.
inline std::string zlibCompress(const std::string& data, int level = Z_BEST_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string stream(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                  reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                  level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    stream.resize(size);
    return stream;
}

// Bytes that deflate cannot shrink much, so streams span several input buffers.
inline std::string noise(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// The NumberedError that `action` raises; a test failure when it raises none.
inline NumberedError caught(const std::function<void()>& action) {
    try {
        action();
    } catch (const NumberedError& error) {
        return error;
    }
    ADD_FAILURE() << "no NumberedError";
    return NumberedError(0, "", "");
}

} // namespace velmarin::test
