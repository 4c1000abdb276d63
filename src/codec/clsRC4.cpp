/*
 * RC4 ciphering over byte vectors, strings and whole files. Key runs the key schedule into
 * m_state. EncryptByte runs the keystream on a copy of m_state, so every call starts from the same
 * freshly keyed state. The string and file methods convert to bytes, apply optional Base64 through
 * Base64.h and call EncryptByte. Files are read whole and written through a temporary that is
 * renamed over the destination.
 */
#include "codec/clsRC4.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> toBytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string toText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A file counts as existing when its length can be read.
bool lengthReadable(const std::string& path) {
    std::error_code error;
    // Only the error code matters here; the size itself is discarded.
    static_cast<void>(fs::file_size(path, error));
    return !error;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    // The size is taken before the stream opens, and either failure gives false.
    if (error || !in) {
        return false;
    }
    bytes.resize(size);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A read shorter than the recorded size, for example because the file shrank, counts as
    // failure.
    return in.gcount() == static_cast<std::streamsize>(size);
}

// Writes beside the destination and renames over it, so a failed write leaves the old
// destination in place instead of deleting it first.
bool replaceFileWith(const std::string& destination, std::string_view content) {
    const fs::path target(destination);
    fs::path temporary = target;
    // The temporary is the destination name plus ".rc4tmp", and an existing file of that name is
    // truncated.
    temporary += ".rc4tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            return false;
        }
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        // close() flushes the data, so a failed write or flush shows in the stream state only
        // after this point.
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing regular file at the target, so the old
    // destination stays in place until this step.
    fs::rename(temporary, target, error);
    if (error) {
        // The removal reuses `error`, and its own outcome does not change the false result.
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

void clsRC4::Key(const std::string& New_Value) {
    // An empty key has nothing to schedule over; it keeps the current one.
    if (New_Value.empty() || New_Value == m_key) {
        return;
    }
    m_key = New_Value;
    // The key schedule starts from the identity permutation 0 to 255 and then swaps through the
    // key bytes, repeating the key as often as needed.
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        m_state[i] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t j = 0;
    for (std::size_t i = 0; i < m_state.size(); ++i) {
        // The uint8_t cast wraps j modulo 256.
        j = static_cast<std::uint8_t>(j + m_state[i] +
                                      static_cast<unsigned char>(m_key[i % m_key.size()]));
        std::swap(m_state[i], m_state[j]);
    }
}

void clsRC4::EncryptByte(std::vector<std::uint8_t>& bytes, const std::string& key) {
    if (!key.empty()) {
        Key(key);
    }
    // Working on a copy leaves m_state keyed, so the next call produces the same keystream again.
    std::array<std::uint8_t, 256> state = m_state;
    std::uint8_t i = 0;
    std::uint8_t j = 0;

    const double count = static_cast<double>(bytes.size());
    std::size_t threshold = 0;
    std::int32_t lastRaised = -1;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        ++i;
        // i and j are uint8_t, so they wrap at 256 as the keystream generator needs.
        j = static_cast<std::uint8_t>(j + state[i]);
        std::swap(state[i], state[j]);
        bytes[k] ^= state[static_cast<std::uint8_t>(state[i] + state[j])];

        // Progress is raised only when k reaches the next threshold. For 200 bytes: k = 0 raises 0
        // and sets the threshold to nearbyint(0.01 * 200 + 1) = 3. Then k = 3 raises floor(1.5) =
        // 1 and sets it to 5.
        if (k >= threshold) {
            const double percent = std::floor(static_cast<double>(k) / count * 100.0);
            lastRaised = static_cast<std::int32_t>(percent);
            if (Progress) {
                Progress(lastRaised);
            }
            // Rounds halves to even, as the stored threshold arithmetic did.
            threshold =
                static_cast<std::size_t>(std::nearbyint((percent + 1.0) / 100.0 * count + 1.0));
        }
    }
    // After the loop, 100 is raised unless it was the last value raised. An empty array raises
    // only 100.
    if (lastRaised != 100 && Progress) {
        Progress(100);
    }
}

void clsRC4::DecryptByte(std::vector<std::uint8_t>& bytes, const std::string& key) {
    // The keystream is XORed onto the data, so applying it twice with the same key gives back the
    // original bytes.
    EncryptByte(bytes, key);
}

std::string clsRC4::EncryptString(std::string_view Text, const std::string& Key, bool OutputIn64) {
    std::vector<std::uint8_t> bytes = toBytes(Text);
    EncryptByte(bytes, Key);
    // With OutputIn64 the ciphered bytes come back as Base64 text; otherwise they come back raw in
    // a string.
    return OutputIn64 ? velmarin::EncodeArray64(bytes) : toText(bytes);
}

std::string clsRC4::DecryptString(std::string& Text, const std::string& Key, bool IsTextIn64) {
    if (IsTextIn64) {
        // The caller's own Text is overwritten with the decoded bytes before deciphering.
        Text = velmarin::Decode64(Text);
    }
    std::vector<std::uint8_t> bytes = toBytes(Text);
    DecryptByte(bytes, Key);
    return toText(bytes);
}

std::string clsRC4::DecryptString(std::string&& Text, const std::string& Key, bool IsTextIn64) {
    // Text has a name here, so it is an lvalue and this calls the lvalue overload instead of
    // recursing.
    return DecryptString(Text, Key, IsTextIn64);
}

bool clsRC4::EncryptFile(const std::string& source, const std::string& destination, bool overwrite,
                         const std::string& key, bool base64) {
    return cipherFile(Direction::Encrypt, source, destination, overwrite, key, base64);
}

bool clsRC4::DecryptFile(const std::string& source, const std::string& destination, bool overwrite,
                         const std::string& key, bool base64) {
    return cipherFile(Direction::Decrypt, source, destination, overwrite, key, base64);
}

bool clsRC4::cipherFile(Direction direction, const std::string& source,
                        const std::string& destination, bool overwrite, const std::string& key,
                        bool base64) {
    // The destination is checked only when overwriting is not allowed. Both checks use a readable
    // length as the test for existence.
    if (!lengthReadable(source) || (!overwrite && lengthReadable(destination))) {
        return false;
    }
    try {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(source, bytes)) {
            return false;
        }
        // When decrypting, Base64 applies to the source file's content; when encrypting, it
        // applies to the output.
        if (direction == Direction::Decrypt && base64) {
            bytes = velmarin::DecodeArray64(toText(bytes));
        }
        EncryptByte(bytes, key);
        if (direction == Direction::Encrypt && base64) {
            return replaceFileWith(destination, velmarin::EncodeArray64(bytes));
        }
        return replaceFileWith(destination, toText(bytes));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace velmarin
