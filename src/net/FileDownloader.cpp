#include "net/FileDownloader.h"

#include "codec/Num.h"
#include "codec/NumberedError.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

namespace velmarin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunkSize = 1024;
// Range requests after a cut mid-body, before the reset is reported.
constexpr int kMostResumes = 3;
// Chunks are small; the file is written in large blocks underneath them.
constexpr std::size_t kFileBufferSize = 256 * 1024;
constexpr const char* kSource = "DownloadFile";

std::int32_t numberForOpenError(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return err::PathNotFound;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
        error == std::errc::read_only_file_system)
        return err::PermissionDenied;
    if (error == std::errc::no_space_on_device)
        return err::DiskFull;
    return err::PathFileAccessError;
}

std::int32_t numberForWriteError(int errorNumber) {
    return errorNumber == ENOSPC ? err::DiskFull : err::DeviceIoError;
}

} // namespace

// The open local file of one download, closed on every way out.
class ChunkFile {
public:
    explicit ChunkFile(std::vector<char>& buffer) : m_buffer(buffer) {}
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;
    ~ChunkFile() {
        if (m_file)
            std::fclose(m_file);
    }

    void open(const std::string& path) {
        m_path = path;
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file)
            throw NumberedError::runtime(
                numberForOpenError(std::error_code(errno, std::generic_category())), kSource);
        if (m_buffer.size() != kFileBufferSize)
            m_buffer.resize(kFileBufferSize);
        std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    }

    void write(const std::string& bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
            throw NumberedError::runtime(numberForWriteError(errno), kSource);
    }

    // Empties the file to write it again from its first byte.
    void restart() {
        close();
        open(m_path);
    }

    // Buffered bytes reach the disk here, so a full disk may first show now.
    void close() {
        std::FILE* file = m_file;
        m_file = nullptr;
        if (file && std::fclose(file) != 0)
            throw NumberedError::runtime(numberForWriteError(errno), kSource);
    }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    std::vector<char>& m_buffer;
};

namespace {

void createFolderOf(const std::string& localPath) {
    const fs::path folder = fs::path(localPath).parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error))
        return;
    if (!fs::create_directory(folder, error) && error)
        throw NumberedError::runtime(numberForOpenError(error), kSource);
}

// The folder whose volume the free-space query asks about, or nothing for paths that are not
// local and absolute (network paths, relative paths).
std::optional<std::string> freeSpaceRoot(const std::string& localPath) {
    if (localPath.size() >= 3 && localPath[1] == ':' && localPath[2] == '\\')
        return localPath.substr(0, 3);
    if (localPath.empty() || localPath[0] != '/')
        return std::nullopt;
    // The target folder may not exist yet; its volume is that of its nearest existing parent.
    fs::path folder = fs::path(localPath).parent_path();
    std::error_code error;
    while (folder.has_relative_path() && !fs::is_directory(folder, error))
        folder = folder.parent_path();
    return folder.string();
}

// Whether "bytes <first>-<last>/<length>" continues a file of `received` bytes out of
// `announced`.
bool rangeContinues(const std::string& contentRange, std::int64_t received,
                    std::int64_t announced) {
    unsigned long long first = 0, last = 0, length = 0;
    char end = 0;
    if (std::sscanf(contentRange.c_str(), "bytes %llu-%llu/%llu%c", &first, &last, &length, &end) !=
        3)
        return false;
    return static_cast<std::int64_t>(first) == received && first <= last &&
           static_cast<std::int64_t>(length) == announced &&
           static_cast<std::int64_t>(last) < announced;
}

bool fileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

FileDownloader::FileDownloader(std::unique_ptr<InternetTransfer> inet, const DiskSpace& diskSpace)
    : m_inet(std::move(inet)), m_diskSpace(diskSpace) {
    m_chunk.reserve(kChunkSize);
    m_inet->setYield([this] { yield(); });
}

void FileDownloader::setYield(std::function<void()> yield) {
    m_yield = std::move(yield);
}

void FileDownloader::Cancel() {
    m_cancel = true;
    // GetChunk waits for a full chunk; ending the transfer lets it return now, so a stalled
    // server cannot hold the Abort button up for the whole time-out.
    if (m_readingBody)
        m_inet->Cancel();
}

void FileDownloader::yield() {
    if (m_yield)
        m_yield();
}

void FileDownloader::raiseError(const std::string& message) {
    if (events.DownloadErrors)
        events.DownloadErrors(message);
}

bool FileDownloader::DownloadFile(const std::string& url, const std::string& localPath,
                                  const std::string& userName, const std::string& password) {
    m_cancel = false;
    Download download;
    if (request(url, localPath, userName, password, download))
        writeBody(localPath, download);
    const bool complete = endStep(localPath, download);
    m_inet->Cancel();
    return complete;
}

// Steps up to the free-space check. False when the download ends here.
bool FileDownloader::request(const std::string& url, const std::string& localPath,
                             const std::string& userName, const std::string& password,
                             Download& download) {
    // Any failure while asking is reported and ends the download, except "subscript out of
    // range", which the request steps have always let pass.
    const auto attempt = [this](const auto& statement) {
        try {
            statement();
            return true;
        } catch (const NumberedError& error) {
            if (error.number() == err::SubscriptOutOfRange)
                return true;
            raiseError("Error: " + error.description() + " occurred.");
            return false;
        }
    };

    if (events.DownloadEvents)
        events.DownloadEvents("Getting file information");
    yield();
    if (!attempt([&] {
            m_inet->setURL(url);
            m_inet->setUserName(userName);
            m_inet->setPassword(password);
            m_inet->Execute("GET", "",
                            "Range: bytes=" + std::to_string(download.received) + "-\r\n");
        }))
        return false;

    bool executing = true;
    while (executing) {
        if (!attempt([&] { executing = m_inet->StillExecuting(); }))
            return false;
        if (!executing)
            break;
        yield();
        if (m_cancel)
            return false;
    }

    std::string header;
    if (!attempt([&] { header = m_inet->GetHeader(); }) || !statusAllowsBody(header))
        return false;

    std::string lengthText;
    if (!attempt([&] { lengthText = m_inet->GetHeader("Content-Length"); }))
        return false;
    const double length = std::nearbyint(Num(lengthText));
    if (length > std::numeric_limits<std::int32_t>::max() ||
        length < std::numeric_limits<std::int32_t>::min()) {
        // A length beyond 2 GiB cannot be counted; refuse it rather than report success.
        raiseError("Error: " + runtimeErrorDescription(err::Overflow) + " occurred.");
        m_cancel = true;
        download.announced = -1;
        return false;
    }
    download.announced = static_cast<std::int64_t>(length);
    if (download.announced == 0)
        return false;
    return enoughFreeSpace(localPath, download.announced);
}

bool FileDownloader::statusAllowsBody(const std::string& header) {
    const std::string status = header.size() > 9 ? header.substr(9, 3) : std::string();
    if (status == "200" || status == "206")
        return true;
    if (status == "204") {
        raiseError("Nothing to download!");
    } else if (status == "401") {
        raiseError("Authorization failed!");
    } else if (status == "404") {
        raiseError("The file, \"" + m_inet->URL() + "\" was not found!");
    } else if (status == "\r\n") {
        raiseError("Cannot establish connection.");
    } else {
        const auto cr = header.find('\r');
        const std::string line =
            cr == std::string::npos ? std::string("<nothing>") : header.substr(0, cr + 1);
        raiseError("The server returned the following response:\r\r" + line);
    }
    m_cancel = true;
    return false;
}

bool FileDownloader::enoughFreeSpace(const std::string& localPath, std::int64_t announced) {
    const auto root = freeSpaceRoot(localPath);
    if (!root || m_diskSpace.freeBytes(*root) >= static_cast<double>(announced))
        return true;
    raiseError("There is not enough free space on disk for this file.");
    return false;
}

void FileDownloader::writeBody(const std::string& localPath, Download& download) {
    yield();
    download.received = 0;
    ChunkFile file(m_fileBuffer);
    try {
        createFolderOf(localPath);
        file.open(localPath);
        m_readingBody = true;
        for (int resumes = 0;; ++resumes) {
            readChunks(file, download);
            // A server that is merely slow has had its time; only a cut is resumed.
            if (m_cancel || download.received >= download.announced || resumes == kMostResumes ||
                m_inet->TimedOut())
                break;
            const Resume resume = askForTheRest(download);
            if (resume == Resume::Refused)
                break;
            if (resume == Resume::FromTheStart) {
                file.restart();
                download.received = 0;
            }
        }
        m_readingBody = false;
        file.close();
    } catch (const NumberedError& error) {
        m_readingBody = false;
        raiseError("Cannot write file to disk.\r\rError " + std::to_string(error.number()) + ": " +
                   error.description());
        m_cancel = true;
    }
}

void FileDownloader::readChunks(ChunkFile& file, Download& download) {
    do {
        m_inet->GetChunk(kChunkSize, m_chunk);
        const auto length = static_cast<std::int64_t>(m_chunk.size());
        if (download.received + length > download.announced) {
            // More than announced is never written: count it so the end step refuses the
            // download.
            download.received += length;
            return;
        }
        file.write(m_chunk);
        if (m_cancel)
            return;
        download.received += length;
        reportProgress(download);
        yield();
    } while (m_chunk.size() > 1);
}

FileDownloader::Resume FileDownloader::askForTheRest(const Download& download) {
    try {
        m_inet->Execute("GET", "", "Range: bytes=" + std::to_string(download.received) + "-\r\n");
        while (m_inet->StillExecuting()) {
            yield();
            if (m_cancel)
                return Resume::Refused;
        }
        const std::string header = m_inet->GetHeader();
        const std::string status = header.size() > 9 ? header.substr(9, 3) : std::string();
        if (status == "206")
            return rangeContinues(m_inet->GetHeader("Content-Range"), download.received,
                                  download.announced)
                       ? Resume::Continues
                       : Resume::Refused;
        // The server ignored the range: the whole file again, if it is still the same length.
        if (status == "200" && std::nearbyint(Num(m_inet->GetHeader("Content-Length"))) ==
                                   static_cast<double>(download.announced))
            return Resume::FromTheStart;
    } catch (const NumberedError&) {
        // No answer to the resume: the cut is reported as it stands.
    }
    return Resume::Refused;
}

void FileDownloader::reportProgress(const Download& download) {
    std::int64_t percent = 0;
    if (download.announced >= 1000)
        percent = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(download.received) /
                                                           static_cast<double>(download.announced) *
                                                           100.0));
    // The text is made only when the number changes: this runs once per kilobyte.
    if (percent != m_progressValue) {
        m_progressValue = percent;
        m_progressText = std::to_string(percent);
    }
    if (events.DownloadProgress)
        events.DownloadProgress(m_progressText);
}

bool FileDownloader::endStep(const std::string& localPath, const Download& download) {
    if (download.received == download.announced) {
        if (!m_cancel && events.DowloadComplete)
            events.DowloadComplete();
        return true;
    }
    const bool exists = fileExists(localPath);
    if (!exists)
        m_cancel = true;
    else if (!m_cancel)
        raiseError("The connection with the server was reset.");
    if (exists) {
        std::error_code ignored;
        fs::remove(localPath, ignored);
    }
    return false;
}

} // namespace velmarin
