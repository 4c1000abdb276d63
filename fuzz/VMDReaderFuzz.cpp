/*
 * Writes arbitrary bytes as packed data file 1 in the shared fuzz folder, then reads its version
 * and total and opens it to view one item, tolerating numbered errors, before closing it and
 * searching the raw bytes for a marked version value.
 */
#include "FuzzFolder.h"
#include "codec/MarkedValue.h"
#include "codec/NumberedError.h"
#include "codec/clsVMDReader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// The file's bytes are the input; the first byte picks the item to look up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = velmarin::fuzz::fuzzFolder();
    // Both subfolders exist before the reader is built; create_directories does nothing when they
    // already exist.
    std::filesystem::create_directories(folder / "Data");
    std::filesystem::create_directories(folder / "Temp Data");
    velmarin::clsVMDReader reader(folder.string(), folder.string());
    const std::string content(reinterpret_cast<const char*>(data), size);
    std::ofstream(reader.vmdPath(1), std::ios::binary | std::ios::trunc) << content;

    // The item ranges from 0 to 15; an empty input picks 0.
    const auto item = static_cast<std::int16_t>(size > 0 ? data[0] % 16 : 0);
    try {
        reader.GetVMDVersion(1);
        reader.GetVMDTotal(1);
    } catch (const velmarin::NumberedError&) {
    }
    try {
        reader.OpenVMD(1);
        reader.ViewVMDImage(item);
    } catch (const velmarin::NumberedError&) {
    }
    reader.CloseVMD();
    velmarin::FindMarkedValue(content, "<version>", "</version>");
    return 0;
}
