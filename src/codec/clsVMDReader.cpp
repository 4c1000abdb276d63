/*
 * Reads numbered packed data files from the install's Data folder and serves items out of them.
 * OpenVMD or OpenVMD2 loads a whole file into one shared text buffer, which ViewVMDItem and
 * ViewVMDImage search for marked items; CloseVMD closes both streams and empties that buffer.
 * GetVMDVersion and GetVMDTotal read only the first bytes of a file through a stream of their own,
 * so they work with or without an open slot. Failures are thrown as NumberedError carrying the
 * caller's name as its source.
 */
#include "codec/clsVMDReader.h"

#include "codec/Decompression.h"
#include "codec/MarkedValue.h"
#include "codec/Num.h"
#include "codec/NumberedError.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

namespace velmarin {

namespace {

// The platform's path separator as a single char, '/' on POSIX and '\\' on Windows.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// Picks the error number from whether the parent folder exists: for "Data/x.vmd" with no Data
// folder the answer is PathNotFound, otherwise PathFileAccessError.
NumberedError openError(const std::string& path, const char* source) {
    std::error_code ignored;
    const bool folderExists =
        std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ignored);
    return NumberedError::runtime(folderExists ? err::PathFileAccessError : err::PathNotFound,
                                  source);
}

// Opens for binary reading the way the classic binary mode does: a missing file is created.
void openBinary(std::ifstream& file, const std::string& path, const char* source) {
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        const std::ofstream create(path, std::ios::binary | std::ios::app);
        if (!create)
            throw openError(path, source);
    }
    file.open(path, std::ios::binary);
    if (!file)
        throw openError(path, source);
}

// Only ASCII '0' to '9', independent of the current locale.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A 16-bit integer from text as the classic conversion makes it: blanks around a decimal
// number, halves to even; anything else is a type mismatch, too large an overflow.
std::int16_t toInteger16(const std::string& text, const char* source) {
    // An empty text gives 0, but text made only of blanks is trimmed to "" and then fails as a
    // type mismatch.
    if (text.empty())
        return 0;
    // Only spaces are trimmed; a tab or line break makes the text a type mismatch.
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    const std::string number =
        first == std::string::npos ? "" : text.substr(first, last - first + 1);
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    bool digits = false;
    bool point = false;
    // The scan stops at the first character that is not a digit or the first point, so "1e3" stops
    // at 'e', and "." has no digits; both then fail the check below.
    for (; i < number.size(); ++i) {
        if (isDigit(number[i]))
            digits = true;
        else if (number[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits || i != number.size())
        throw NumberedError::runtime(err::TypeMismatch, source);
    const double value = std::nearbyint(Num(number));
    // The range is checked on the rounded double before the cast, so 40000 throws Overflow instead
    // of wrapping.
    if (value < -32768 || value > 32767)
        throw NumberedError::runtime(err::Overflow, source);
    return static_cast<std::int16_t>(value);
}

} // namespace

clsVMDReader::clsVMDReader(std::string installPath, std::string appDataFolder)
    : m_installPath(std::move(installPath)), m_appDataFolder(std::move(appDataFolder)) {}

std::string clsVMDReader::vmdPath(std::int16_t iVmdID) const {
    return m_installPath + kSeparator + "Data" + kSeparator + vmdFileName(iVmdID);
}

// The number is appended in decimal after the fixed prefix, with no padding, so 5 and 12 give
// names of different lengths.
std::string clsVMDReader::vmdFileName(std::int16_t iVmdID) {
    return "VoduzuzeZaru00" + std::to_string(iVmdID) + ".vmd";
}

void clsVMDReader::open(std::ifstream& slot, std::int16_t iVmdID) {
    // Cleared first so that a failed open leaves no content from an earlier file.
    m_content.clear();
    if (slot.is_open())
        throw NumberedError::runtime(err::FileAlreadyOpen, "OpenVMD");
    openBinary(slot, vmdPath(iVmdID), "OpenVMD");
    // Both slots load into the single m_content, so the latest OpenVMD or OpenVMD2 decides which
    // file items are looked up in.
    std::ostringstream content;
    content << slot.rdbuf();
    m_content = std::move(content).str();
    if (slot.bad())
        throw NumberedError::runtime(err::DeviceIoError, "OpenVMD");
    // Resets the slot's state flags; the slot stays open, so the next open on it throws
    // FileAlreadyOpen until CloseVMD.
    slot.clear();
}

void clsVMDReader::OpenVMD(std::int16_t iVmdID) {
    open(m_primary, iVmdID);
}

void clsVMDReader::OpenVMD2(std::int16_t iVmdID) {
    open(m_secondary, iVmdID);
}

// A fresh stream on every call; a file shorter than `count` gives a shorter head, trimmed to the
// number of bytes actually read.
std::string clsVMDReader::readHead(std::int16_t iVmdID, std::size_t count, const char* source) {
    std::ifstream file;
    openBinary(file, vmdPath(iVmdID), source);
    std::string head(count, '\0');
    file.read(head.data(), static_cast<std::streamsize>(count));
    head.resize(static_cast<std::size_t>(file.gcount()));
    return head;
}

std::string clsVMDReader::GetVMDVersion(std::int16_t iVmdID) {
    return FindMarkedValue(readHead(iVmdID, 15, "GetVMDVersion"), "[Version=", "]");
}

std::int16_t clsVMDReader::GetVMDTotal(std::int16_t iVmdID) {
    return toInteger16(FindMarkedValue(readHead(iVmdID, 30, "GetVMDTotal"), "[Total=", "]"),
                       "GetVMDTotal");
}

// The item is looked up between markers that repeat its number on both sides, so item 1 cannot
// match the text of item 12.
std::string clsVMDReader::ViewVMDItem(std::int16_t iItemID) const {
    const std::string number = std::to_string(iItemID);
    return UncompressString(
        FindMarkedValue(m_content, "[START" + number + "=", "=" + number + "END]"));
}

std::string clsVMDReader::ViewVMDImage(std::int16_t iImageID) const {
    const std::string path = m_appDataFolder + kSeparator + "Temp Data" + kSeparator + "Temp.gif";
    const std::string image = ViewVMDItem(iImageID);
    std::error_code ignored;
    // The earlier image is removed before the write, so every call replaces the single Temp.gif.
    std::filesystem::remove(path, ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        throw openError(path, "ViewVMDImage");
    file.write(image.data(), static_cast<std::streamsize>(image.size()));
    // Closing flushes the data, so checking the stream afterwards also catches a failed final
    // write.
    file.close();
    if (!file)
        throw NumberedError::runtime(err::DeviceIoError, "ViewVMDImage");
    return path;
}

void clsVMDReader::CloseVMD() {
    if (m_primary.is_open())
        m_primary.close();
    if (m_secondary.is_open())
        m_secondary.close();
    // After this, item lookups search an empty text until a file is opened again.
    m_content.clear();
}

} // namespace velmarin
