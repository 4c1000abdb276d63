#include "net/FileDownloader.h"

#include "codec/Num.h"
#include "codec/NumberedError.h"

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
constexpr const char* kSource = "DownloadFile";

} // namespace

namespace {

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

} // namespace

FileDownloader::FileDownloader(std::unique_ptr<InternetTransfer> inet, const DiskSpace& diskSpace,
                               FileSystem& files)
    : m_inet(std::move(inet)), m_diskSpace(diskSpace), m_files(files) {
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

void FileDownloader::createFolderOf(const std::string& localPath) {
    const std::size_t cut = localPath.find_last_of(std::string(1, m_files.separator()) + "/");
    if (cut == std::string::npos || cut == 0)
        return;
    const std::string folder = localPath.substr(0, cut);
    if (!m_files.folderExists(folder))
        m_files.createFolder(folder);
}

void FileDownloader::writeBody(const std::string& localPath, Download& download) {
    yield();
    download.received = 0;
    try {
        createFolderOf(localPath);
        // The file appears under its name only once the whole body is in; until then it is a
        // temporary beside it, which goes on every other way out.
        std::unique_ptr<StagedFile> file = m_files.stageFile(localPath);
        download.fileStarted = true;
        m_readingBody = true;
        for (int resumes = 0;; ++resumes) {
            readChunks(*file, download);
            // A server that is merely slow has had its time; only a cut is resumed.
            if (m_cancel || download.received >= download.announced || resumes == kMostResumes ||
                m_inet->TimedOut())
                break;
            const Resume resume = askForTheRest(download);
            if (resume == Resume::Refused)
                break;
            if (resume == Resume::FromTheStart) {
                file.reset();
                file = m_files.stageFile(localPath);
                download.received = 0;
            }
        }
        m_readingBody = false;
        if (!m_cancel && download.received == download.announced)
            file->commit();
    } catch (const NumberedError& error) {
        m_readingBody = false;
        raiseError("Cannot write file to disk.\r\rError " + std::to_string(error.number()) + ": " +
                   error.description());
        m_cancel = true;
    }
}

void FileDownloader::readChunks(StagedFile& file, Download& download) {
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
    // A body that was being written counts as the local file, though only its temporary
    // existed and is gone by now.
    const bool exists = download.fileStarted || m_files.fileExists(localPath);
    if (!exists)
        m_cancel = true;
    else if (!m_cancel)
        raiseError("The connection with the server was reset.");
    try {
        if (m_files.fileExists(localPath))
            m_files.deleteFile(localPath);
    } catch (const NumberedError&) {
        // The download has failed either way; what is left is emptied at the next start.
    }
    return false;
}

} // namespace velmarin
