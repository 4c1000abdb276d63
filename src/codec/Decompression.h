#pragma once

#include "codec/StagedFile.h"

#include <cstdint>
#include <string>

namespace velmarin {

// Expands a compressed download (4-byte little-endian expanded length N, then a zlib stream;
// bytes after the stream's end are ignored) into `targetPath`. The expansion may be at most
// ExpandCapacity(N) bytes long. The target is written through `files`' staged file, so it
// appears only when the whole stream expanded; otherwise NumberedError (source "ExpandFile")
// and an existing target stays as it was.
void ExpandFile(const std::string& sourcePath, const std::string& targetPath, FileStager& files);

// Room the expanded-length field N grants: N * 0.01 + N + 12, halves to the even neighbour.
std::uint64_t ExpandCapacity(std::int32_t expandedLength);

// Expands a packed text: the expanded length in decimal digits, one separator character,
// then the zlib stream. The result is exactly that many characters, blank-padded when the
// stream expands to fewer. zlib failures raise 0x80040000 + |code| (source
// "UncompressString").
std::string UncompressString(const std::string& compressed);

} // namespace velmarin
