#pragma once

#include "net/InternetTransfer.h"
#include "platform/DiskSpace.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmarin {

// What FileDownloader tells its host; any of them may be left empty.
struct FileDownloaderEvents {
    std::function<void(const std::string& message)> DownloadErrors;
    std::function<void(const std::string& message)> DownloadEvents;
    std::function<void()> DowloadComplete;
    std::function<void(const std::string& percent)> DownloadProgress;
};

// Downloads one URL into one local file in chunks of at most 1024 bytes, reporting through
// events and yielding to the host between chunks so that the host stays responsive and can
// call Cancel. A body cut short is asked for again from where it stopped (a Range request, at
// most three times). One download at a time per instance.
class FileDownloader {
public:
    // The local file is written through `files`' staged file: it appears whole or not at all.
    FileDownloader(std::unique_ptr<InternetTransfer> inet, const DiskSpace& diskSpace,
                   FileSystem& files);
    FileDownloader(const FileDownloader&) = delete;
    FileDownloader& operator=(const FileDownloader&) = delete;

    FileDownloaderEvents events;

    // What "yield" means to the host (a pass of its event loop); nothing by default.
    void setYield(std::function<void()> yield);

    // True when the received byte count equals the announced length at the end.
    bool DownloadFile(const std::string& url, const std::string& localPath,
                      const std::string& userName = "", const std::string& password = "");
    void Cancel();

    InternetTransfer& Inet() { return *m_inet; }

private:
    struct Download {
        std::int64_t received = 0;
        std::int64_t announced = 0;
        // The body began to be written (the end step's "local file exists").
        bool fileStarted = false;
    };

    std::unique_ptr<InternetTransfer> m_inet;
    const DiskSpace& m_diskSpace;
    FileSystem& m_files;
    std::function<void()> m_yield;
    bool m_cancel = false;
    bool m_readingBody = false;
    std::string m_chunk;
    std::string m_progressText;
    std::int64_t m_progressValue = -1;

    void yield();
    void raiseError(const std::string& message);
    bool request(const std::string& url, const std::string& localPath, const std::string& userName,
                 const std::string& password, Download& download);
    bool statusAllowsBody(const std::string& header);
    bool enoughFreeSpace(const std::string& localPath, std::int64_t announced);
    enum class Resume { Continues, FromTheStart, Refused };

    void createFolderOf(const std::string& localPath);
    void writeBody(const std::string& localPath, Download& download);
    void readChunks(StagedFile& file, Download& download);
    // After a cut mid-body: asks for the rest with a Range request.
    Resume askForTheRest(const Download& download);
    void reportProgress(const Download& download);
    bool endStep(const std::string& localPath, const Download& download);
};

} // namespace velmarin
