/*
 * Finds the four-part file version inside an executable image held in memory, either from a PE
 * file's version resource or from a note in a little-endian ELF file, and formats it as text. The
 * parsers read only through Bytes, which throws OutOfBounds instead of reading past the image.
 * ReadFileVersion catches that and turns any such offset into no result, so the parsers can follow
 * offsets from the file without checking each one. PeImage first reads the section count and
 * section table position, then uses them to turn addresses into file offsets while it walks the
 * resource tree. ReadFileVersionOfFile loads a whole file for ReadFileVersion, and FileVersionText
 * renders the parts.
 */
#include "codec/FileVersion.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmarin {

namespace {

// Thrown by the readers below when an offset taken from the file leads outside it.
struct OutOfBounds {};

// Little-endian reads of an untrusted image; every access is bounds-checked.
class Bytes {
public:
    explicit Bytes(std::string_view data) : m_data(data) {}

    // Written as two comparisons rather than offset + count <= size, so a huge offset or count
    // taken from the file cannot wrap around. For a 10-byte image, has(8, 2) holds and has(8, 3)
    // does not.
    bool has(std::uint64_t offset, std::uint64_t count) const {
        return offset <= m_data.size() && count <= m_data.size() - offset;
    }
    std::string_view view(std::uint64_t offset, std::uint64_t count) const {
        // Every typed reader below goes through here, so a failed check anywhere aborts the whole
        // parse through OutOfBounds.
        if (!has(offset, count))
            throw OutOfBounds{};
        return m_data.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    }
    std::uint8_t u8(std::uint64_t offset) const {
        return static_cast<std::uint8_t>(view(offset, 1)[0]);
    }
    std::uint16_t u16(std::uint64_t offset) const {
        // Assembles the low byte first, so the bytes 0x34 0x12 read as 0x1234; u32 and u64 build
        // on this the same way.
        return static_cast<std::uint16_t>(u8(offset) | u8(offset + 1) << 8);
    }
    std::uint32_t u32(std::uint64_t offset) const {
        return std::uint32_t{u16(offset)} | std::uint32_t{u16(offset + 2)} << 16;
    }
    std::uint64_t u64(std::uint64_t offset) const {
        return std::uint64_t{u32(offset)} | std::uint64_t{u32(offset + 4)} << 32;
    }

private:
    std::string_view m_data;
};

// Rounds up to a multiple of a nonzero alignment: alignUp(38, 4) is 40, and alignUp(40, 4) stays
// 40.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

FileVersion fromParts(std::uint32_t mostSignificant, std::uint32_t leastSignificant) {
    auto part = [](std::uint32_t half, int shift) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(half >> shift));
    };
    return {part(mostSignificant, 16), part(mostSignificant, 0), part(leastSignificant, 16),
            part(leastSignificant, 0)};
}

// --- PE: DOS header -> PE headers -> section table -> resource tree -> VS_VERSIONINFO ---

constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::uint64_t kFixedInfoSize = 52;
constexpr std::u16string_view kVersionKey = u"VS_VERSION_INFO";

class PeImage {
public:
    explicit PeImage(const Bytes& bytes) : m_bytes(bytes) {}

    std::optional<FileVersion> version() {
        if (m_bytes.view(0, 2) != "MZ")
            return std::nullopt;
        // The DOS header's field at 0x3C holds the file offset of the PE signature.
        const std::uint64_t pe = m_bytes.u32(0x3C);
        if (m_bytes.view(pe, 4) != std::string_view("PE\0\0", 4))
            return std::nullopt;
        const std::uint64_t coff = pe + 4;
        // The COFF header follows the four signature bytes. Its section count and optional-header
        // size locate the section table, and these members must be set before fileOffset
        // translates any address.
        m_sectionCount = m_bytes.u16(coff + 2);
        const std::uint16_t optionalSize = m_bytes.u16(coff + 16);
        const std::uint64_t optional = coff + 20;
        m_sectionTable = optional + optionalSize;

        std::uint64_t directories = 0;
        // The magic at the start of the optional header decides where the data directories begin,
        // since PE32+ has wider fields before them.
        switch (m_bytes.u16(optional)) {
        case 0x10B: // PE32
            directories = optional + 96;
            break;
        case 0x20B: // PE32+
            directories = optional + 112;
            break;
        default:
            return std::nullopt;
        }
        // Each data directory entry is an 8-byte address and size, and index 2 is the resource
        // table.
        const std::uint64_t resourceEntry = directories + 2 * 8;
        // The preceding field counts the directories present, so a count of 2 or fewer has no
        // resource entry. The entry must also end before the section table, that is, inside the
        // optional header.
        if (m_bytes.u32(directories - 4) <= 2 || resourceEntry + 8 > m_sectionTable)
            return std::nullopt;
        // The 16 bytes cover the resource directory header from which entry reads its counts.
        const auto root = fileOffset(m_bytes.u32(resourceEntry), 16);
        if (!root)
            return std::nullopt;
        return versionResource(*root);
    }

private:
    // The file offset of `count` bytes at a relative virtual address, when one section's
    // raw data holds them all.
    std::optional<std::uint64_t> fileOffset(std::uint32_t rva, std::uint64_t count) const {
        for (std::uint32_t i = 0; i < m_sectionCount; ++i) {
            const std::uint64_t header = m_sectionTable + 40 * std::uint64_t{i};
            const std::uint32_t address = m_bytes.u32(header + 12);
            const std::uint32_t rawSize = m_bytes.u32(header + 16);
            const std::uint32_t rawOffset = m_bytes.u32(header + 20);
            // The three tests keep rva - address from wrapping and require all count bytes to lie
            // in this section's raw data. With address 0x2000, rawSize 0x400 and rawOffset 0x600,
            // rva 0x2010 maps to file offset 0x610.
            if (rva >= address && rva - address < rawSize && count <= rawSize - (rva - address))
                return std::uint64_t{rawOffset} + (rva - address);
        }
        return std::nullopt;
    }

    // OffsetToData of the entry with `id` in a resource directory, or of its first entry.
    std::optional<std::uint32_t> entry(std::uint64_t directory,
                                       std::optional<std::uint32_t> id) const {
        // Named entries and id entries are counted together, so the scan covers every entry of the
        // directory.
        const std::uint32_t count =
            std::uint32_t{m_bytes.u16(directory + 12)} + m_bytes.u16(directory + 14);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t at = directory + 16 + 8 * std::uint64_t{i};
            const std::uint32_t name = m_bytes.u32(at);
            // With no id the first entry wins, which is how the name and language levels make
            // their choice.
            if (!id || name == *id)
                return m_bytes.u32(at + 4);
        }
        return std::nullopt;
    }

    std::optional<FileVersion> versionResource(std::uint64_t root) const {
        // Type, then name, then language: the first two lead to directories, the last to
        // the data entry.
        std::uint64_t directory = root;
        std::optional<std::uint32_t> id = kRtVersion;
        // Because id.reset() runs in the increment, only the first level searches for the version
        // type; the second level takes the first name.
        for (int level = 0; level < 2; ++level, id.reset()) {
            const auto next = entry(directory, id);
            // At these levels the entry must lead to a subdirectory, which the high bit marks.
            if (!next || !(*next & kHighBit))
                return std::nullopt;
            // Offsets inside the resource tree count from the root directory, not from the start
            // of the file.
            directory = root + (*next & ~kHighBit);
        }
        const auto leaf = entry(directory, std::nullopt);
        // The language level must end in a data entry, so here the high bit must be clear.
        if (!leaf || (*leaf & kHighBit))
            return std::nullopt;
        const std::uint64_t dataEntry = root + *leaf;
        // A data entry holds the data's address and then its size, and the data is accepted only
        // if one section holds all of it.
        const std::uint32_t dataSize = m_bytes.u32(dataEntry + 4);
        const auto data = fileOffset(m_bytes.u32(dataEntry), dataSize);
        if (!data || !m_bytes.has(*data, dataSize))
            return std::nullopt;
        return fixedFileInfo(*data, dataSize);
    }

    // VS_VERSIONINFO: wLength, wValueLength, wType, the key, padding, VS_FIXEDFILEINFO.
    std::optional<FileVersion> fixedFileInfo(std::uint64_t at, std::uint32_t dataSize) const {
        // The block's own length is capped by the data entry's size, so a larger stated length
        // cannot widen the checks below.
        const std::uint64_t length = std::min<std::uint64_t>(m_bytes.u16(at), dataSize);
        const std::uint16_t valueLength = m_bytes.u16(at + 2);
        // The key is compared character by character, including its terminating zero.
        for (std::size_t i = 0; i <= kVersionKey.size(); ++i) {
            const char16_t expected = i < kVersionKey.size() ? kVersionKey[i] : u'\0';
            if (m_bytes.u16(at + 6 + 2 * i) != expected)
                return std::nullopt;
        }
        // The value starts after three 16-bit fields and 16 key characters, which is 38 bytes,
        // rounded up to 40.
        const std::uint64_t value = alignUp(6 + 2 * (kVersionKey.size() + 1), 4);
        // Both the stated value length and the capped block length must leave room for the whole
        // fixed block before any of its fields are read.
        if (valueLength < kFixedInfoSize || value + kFixedInfoSize > length)
            return std::nullopt;
        if (m_bytes.u32(at + value) != kFixedInfoSignature)
            return std::nullopt;
        // In the fixed block the signature is followed by a structure version, then by the two
        // file-version halves at offsets 8 and 12.
        return fromParts(m_bytes.u32(at + value + 8), m_bytes.u32(at + value + 12));
    }

    // Held by reference, so the Bytes must outlive this object; in ReadFileVersion both live
    // within one statement.
    const Bytes& m_bytes;
    // Zero until version() sets it, so fileOffset finds nothing before then.
    std::uint32_t m_sectionCount = 0;
    std::uint64_t m_sectionTable = 0;
};

// --- ELF: the version note of our own executables ---

constexpr std::uint32_t kNoteSection = 7; // SHT_NOTE
constexpr std::uint32_t kVersionNoteType = 1;
// The note name is compared with its terminating zero, nine bytes in all.
constexpr std::string_view kVersionNoteName{"Velmarin\0", 9};

std::optional<FileVersion> versionNote(const Bytes& bytes, std::uint64_t offset, std::uint64_t size,
                                       std::uint64_t alignment) {
    if (!bytes.has(offset, size))
        return std::nullopt;
    const std::uint64_t end = offset + size;
    // Each note is a 12-byte header (name size, descriptor size, type) followed by the name and
    // the descriptor, each padded to the section's alignment.
    for (std::uint64_t at = offset; at + 12 <= end;) {
        const std::uint32_t nameSize = bytes.u32(at);
        const std::uint32_t descriptorSize = bytes.u32(at + 4);
        const std::uint32_t type = bytes.u32(at + 8);
        const std::uint64_t name = at + 12;
        const std::uint64_t descriptor = name + alignUp(nameSize, alignment);
        const std::uint64_t next = descriptor + alignUp(descriptorSize, alignment);
        // A note that runs past the section ends the search of this section, and readElf then goes
        // on to the next note section.
        if (next > end)
            return std::nullopt;
        // The descriptor needs at least eight bytes for four little-endian 16-bit parts, read as
        // major, minor, build and revision.
        if (type == kVersionNoteType && descriptorSize >= 8 &&
            bytes.view(name, nameSize) == kVersionNoteName) {
            auto part = [&](int i) {
                return static_cast<std::int16_t>(
                    bytes.u16(descriptor + 2 * static_cast<std::uint64_t>(i)));
            };
            return FileVersion{part(0), part(1), part(2), part(3)};
        }
        at = next;
    }
    return std::nullopt;
}

std::optional<FileVersion> readElf(const Bytes& bytes) {
    // Bytes 4 and 5 of the ELF identification give the class (1 for 32-bit, 2 for 64-bit) and the
    // byte order (1 for little-endian).
    const std::uint8_t elfClass = bytes.u8(4);
    if (bytes.u8(5) != 1) // only little-endian images carry our note
        return std::nullopt;
    const bool wide = elfClass == 2;
    if (!wide && elfClass != 1)
        return std::nullopt;

    // The section header table's offset, entry size and count sit at different offsets in the
    // 32-bit and 64-bit headers.
    const std::uint64_t table = wide ? bytes.u64(0x28) : bytes.u32(0x20);
    const std::uint16_t entrySize = bytes.u16(wide ? 0x3A : 0x2E);
    const std::uint16_t count = bytes.u16(wide ? 0x3C : 0x30);
    // Entries smaller than a full section header would let the field reads below run into the next
    // entry.
    if (entrySize < (wide ? 64 : 40))
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t header = table + std::uint64_t{entrySize} * i;
        // Checks the table up to the end of entry i before reading it, so a table that runs past
        // the image ends the search.
        if (!bytes.has(table, std::uint64_t{entrySize} * (i + 1)))
            return std::nullopt;
        if (bytes.u32(header + 4) != kNoteSection)
            continue;
        const std::uint64_t offset = wide ? bytes.u64(header + 24) : bytes.u32(header + 16);
        const std::uint64_t size = wide ? bytes.u64(header + 32) : bytes.u32(header + 20);
        // Only an alignment of exactly 8 is used as given; any other value, including 0, pads
        // notes to 4.
        const std::uint64_t align = wide ? bytes.u64(header + 48) : bytes.u32(header + 32);
        if (auto version = versionNote(bytes, offset, size, align == 8 ? 8 : 4))
            return version;
    }
    return std::nullopt;
}

// Pads to two digits after the sign: 7 gives 07, -5 gives -05, and 123 stays 123.
std::string atLeastTwoDigits(int value) {
    const std::string digits = std::to_string(std::abs(value));
    return (value < 0 ? "-" : "") + (digits.size() < 2 ? "0" + digits : digits);
}

} // namespace

std::optional<FileVersion> ReadFileVersion(std::string_view image) {
    const Bytes bytes(image);
    try {
        // The ELF magic decides the format. Anything else is tried as PE, and an image that is
        // neither fails the PE checks.
        if (bytes.has(0, 4) && image.substr(0, 4) == "\x7f"
                                                     "ELF")
            return readElf(bytes);
        return PeImage(bytes).version();
    } catch (const OutOfBounds&) {
        return std::nullopt;
    }
}

std::optional<FileVersion> ReadFileVersionOfFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream image;
    image << file.rdbuf();
    // Only bad(), a failed read, counts as failure. An empty file leaves image empty, which
    // ReadFileVersion then rejects.
    if (file.bad())
        return std::nullopt;
    // image.view() refers to the stream's buffer, which lives until this call returns.
    return ReadFileVersion(image.view());
}

std::string FileVersionText(const FileVersion& version) {
    std::string text = std::to_string(version.major) + "." + atLeastTwoDigits(version.minor) + ".";
    // A build of 0, or one that reads as negative, is left out, giving three parts.
    if (version.build >= 1)
        text += atLeastTwoDigits(version.build) + ".";
    return text + atLeastTwoDigits(version.revision);
}

std::string GetFileVersionText(const std::string& path) {
    const auto version = ReadFileVersionOfFile(path);
    return version ? FileVersionText(*version) : std::string();
}

} // namespace velmarin
