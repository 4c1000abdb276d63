#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace velmarin {

// Reads the toolkit's packed data files (<install>/Data/VoduzuzeZaru00<n>.vmd): the version
// and item-count headers, and items by number. Opening a missing file creates it empty.
// File errors raise NumberedError with the classic runtime numbers.
class clsVMDReader {
public:
    // `appDataFolder` is where ViewVMDImage writes "Temp Data/Temp.gif".
    explicit clsVMDReader(std::string installPath, std::string appDataFolder = {});

    // Load the whole file as the content items are looked up in; the file stays open in its
    // slot until CloseVMD (error 55 when the slot is still in use).
    void OpenVMD(std::int16_t iVmdID);
    void OpenVMD2(std::int16_t iVmdID);
    // Header reads within the first 15 (version) or 30 (count) bytes; need no OpenVMD.
    std::string GetVMDVersion(std::int16_t iVmdID);
    std::int16_t GetVMDTotal(std::int16_t iVmdID);
    // The item's text, expanded by UncompressString.
    std::string ViewVMDItem(std::int16_t iItemID) const;
    // Writes the item's bytes to the one image file and returns its path.
    std::string ViewVMDImage(std::int16_t iImageID) const;
    void CloseVMD();

    std::string vmdPath(std::int16_t iVmdID) const;
    // The file name of packed data file number `iVmdID` in the data folder.
    static std::string vmdFileName(std::int16_t iVmdID);

private:
    void open(std::ifstream& slot, std::int16_t iVmdID);
    std::string readHead(std::int16_t iVmdID, std::size_t count, const char* source);

    std::string m_installPath;
    std::string m_appDataFolder;
    std::string m_content;
    std::ifstream m_primary;
    std::ifstream m_secondary;
};

} // namespace velmarin
