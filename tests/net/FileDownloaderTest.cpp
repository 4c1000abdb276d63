/*
 * Tests FileDownloader against a loopback HTTP server that can misbehave on demand, a fake
 * disk-space query and a file system whose writes can be made to fail. DownloadFile reports
 * through callbacks, which the fixture logs as "kind:text" lines, and then returns a result. The
 * tests compare that log, the result, the requests the server saw and what is left on disk.
 * Parameterised tables cover status codes, progress per chunk, resuming cut bodies and header
 * blocks from a scripted transfer. Single tests cover cancelling, timeouts, free space and write
 * failures.
 */
#include "net/FileDownloader.h"

#include "codec/NumberedError.h"
#include "net/NativeTransfer.h"
#include "support/FailingWrites.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "support/StubTransfer.h"
#include "support/TestHttpServer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace velmarin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Misbehaviour;
using test::patternBytes;
using test::TestHttpServer;
using test::TestReply;

// Disk-space stub that reports a settable free byte count and records each path it is asked about,
// so tests can check which volume was queried.
class FakeDiskSpace : public DiskSpace {
public:
    // One terabyte by default, enough for any body served here; tests lower it to force the
    // not-enough-space path.
    double bytes = 1e12;
    // Mutable because freeBytes is const yet must still record each query.
    mutable std::vector<std::string> asked;
    double freeBytes(const std::string& path) const override {
        asked.push_back(path);
        return bytes;
    }
};

// A downloader wired to the loopback server, a temporary folder and a fake disk; events are
// logged as "kind:text" lines, progress apart from the rest.
class FileDownloaderTest : public testing::Test {
protected:
    // Exempts the loopback address from proxy environment settings, on platforms other than
    // Windows, so requests go straight to the test server.
    FileDownloaderTest() {
#ifndef _WIN32
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
#endif
        // Errors, events and completions share one ordered log. Progress goes to a separate list
        // because its length depends on how the body is chunked.
        downloader.events.DownloadErrors = [this](const std::string& m) {
            log.push_back("error:" + m);
        };
        downloader.events.DownloadEvents = [this](const std::string& m) {
            log.push_back("event:" + m);
        };
        downloader.events.DowloadComplete = [this] {
            log.push_back("complete");
        };
        downloader.events.DownloadProgress = [this](const std::string& p) {
            progress.push_back(p);
        };
    }

    TestHttpServer server;
    FakeDiskSpace disk;
    test::FailingWritesFileSystem<> files;
    // The downloader takes ownership of its transfer but only refers to disk and files. These are
    // declared before it, so they are built before the downloader and destroyed after it.
    FileDownloader downloader{std::make_unique<NativeTransfer>(), disk, files};
    test::ScratchFolder scratch;
    // Declared after scratch so that the scratch folder exists when its path is copied.
    const fs::path folder{scratch.path()};
    std::vector<std::string> log;
    std::vector<std::string> progress;
};

// One status-table row: the reply to serve, which URL to request, the log lines expected after the
// first event, the return value and how many leading body bytes the file should hold.
struct StatusRow {
    std::string name;
    TestReply reply;
    std::string url;              // "" for the served route, "refused", or a literal URL
    std::vector<std::string> log; // after "event:Getting file information"; {url} = the URL
    bool result;
    std::size_t fileSize; // 0: no file remains
    friend std::ostream& operator<<(std::ostream& out, const StatusRow& row) {
        return out << row.name;
    }
};

// Returns a copy of the reply with ignoreRange set, so a ranged request is answered with the whole
// body, as in the WholeContent200 row.
TestReply withReply(TestReply reply, bool ignoreRange) {
    reply.ignoreRange = ignoreRange;
    return reply;
}

// Reply whose Content-Length header states claimed while the body holds bodySize bytes; for
// example, lying(2000, 5000) announces 5000 bytes and sends 2000.
TestReply lying(std::size_t bodySize, std::size_t claimed) {
    TestReply reply(200, patternBytes(bodySize), Misbehaviour::LyingContentLength);
    reply.claimedLength = claimed;
    return reply;
}

// Runs the status table, each row against a fresh fixture with its own server and scratch folder.
class FileDownloaderStatus : public FileDownloaderTest,
                             public testing::WithParamInterface<StatusRow> {};

TEST_P(FileDownloaderStatus, EventsResultAndFile) {
    const StatusRow& row = GetParam();
    server.serve("/file.bin", row.reply);
    // An empty url uses the served route, "refused" a URL with no listener, and anything else is
    // passed as written, such as the malformed "nowhere".
    const std::string url = row.url.empty()        ? server.url("/file.bin")
                            : row.url == "refused" ? TestHttpServer::refusedUrl("/file.bin")
                                                   : row.url;
    // The target folder does not exist yet: the download makes it.
    const fs::path target = folder / "Temp Data" / "file.bin";

    const bool result = downloader.DownloadFile(url, target.string());

    // Every row's log begins with this event, so the rows list only what follows it.
    std::vector<std::string> expected{"event:Getting file information"};
    // A "{url}" in a row is replaced with the real URL, whose port is only known once the server
    // is running.
    for (std::string line : row.log) {
        if (const auto at = line.find("{url}"); at != std::string::npos)
            line.replace(at, 5, url);
        expected.push_back(line);
    }
    // Texts from the HTTP engine vary; a row fixes their beginning, ending it with "*".
    for (std::size_t i = 0; i < std::min(log.size(), expected.size()); ++i) {
        const std::string& want = expected[i];
        // When a line starts with the row's text before the "*", it is overwritten with the row's
        // text so the two compare equal. For example, "error:Error: Transfer failed*" matches any
        // line beginning "error:Error: Transfer failed" whatever the engine adds after it.
        if (!want.empty() && want.back() == '*' &&
            log[i].compare(0, want.size() - 1, want, 0, want.size() - 1) == 0)
            log[i] = want;
    }
    // Compared after the rewrite, so the number and order of lines must still match exactly.
    EXPECT_EQ(log, expected);
    EXPECT_EQ(result, row.result);
    // A fileSize of 0 means no file may remain; otherwise the file must hold exactly the first
    // fileSize bytes of the body.
    if (row.fileSize == 0) {
        EXPECT_FALSE(fs::exists(target));
    } else {
        EXPECT_EQ(test::readBytes(target.string()), row.reply.body.substr(0, row.fileSize));
    }
}

// HTTP error statuses (204, 401, 404, 500 and 599) return true and leave no file. Only failures
// while the body arrives (a reset, a short body or a length beyond 2 GiB) return false. Refused
// connections, bad URLs and a status line with nothing after it are reported and then still
// followed by a completion.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileDownloaderStatus,
    testing::Values(
        StatusRow{
            "PartialContent206", TestReply(200, patternBytes(5000)), "", {"complete"}, true, 5000},
        StatusRow{"WholeContent200",
                  withReply(TestReply(200, patternBytes(3000)), true),
                  "",
                  {"complete"},
                  true,
                  3000},
        StatusRow{"NoContent204", TestReply(204), "", {"error:Nothing to download!"}, true, 0},
        StatusRow{"Unauthorized401",
                  TestReply(401, "who?"),
                  "",
                  {"error:Authorization failed!"},
                  true,
                  0},
        StatusRow{"NotFound404",
                  TestReply(404, "gone"),
                  "",
                  {"error:The file, \"{url}\" was not found!"},
                  true,
                  0},
        StatusRow{"ServerError500",
                  TestReply(500, "oops"),
                  "",
                  {"error:The server returned the following response:\r\rHTTP/1.1 500 Internal "
                   "Server Error\r"},
                  true,
                  0},
        StatusRow{"UnknownStatus",
                  TestReply(599, "odd"),
                  "",
                  {"error:The server returned the following response:\r\rHTTP/1.1 599 Unknown\r"},
                  true,
                  0},
        StatusRow{"NoContentLength",
                  TestReply(200, patternBytes(2000), Misbehaviour::NoContentLength),
                  "",
                  {"complete"},
                  true,
                  0},
        StatusRow{"ContentLengthZero", lying(0, 0), "", {"complete"}, true, 0},
        StatusRow{"ResetMidBody",
                  TestReply(200, patternBytes(20000), Misbehaviour::ResetMidBody),
                  "",
                  {"error:The connection with the server was reset."},
                  false,
                  0},
        StatusRow{"BodyShorterThanAnnounced",
                  lying(2000, 5000),
                  "",
                  {"error:The connection with the server was reset."},
                  false,
                  0},
        StatusRow{"LengthBeyond2GiB",
                  lying(10, 3000000000u),
                  "",
                  {"error:Error: Overflow occurred."},
                  false,
                  0},
        StatusRow{"StatusLineOnly",
                  TestReply(200, "", Misbehaviour::StatusLineOnly),
                  "",
                  {"error:Error: Transfer failed*", "complete"},
                  true,
                  0},
        StatusRow{"ConnectionRefused",
                  TestReply(),
                  "refused",
                  {"error:Error: Unable to connect to remote host occurred.", "complete"},
                  true,
                  0},
        StatusRow{"BadUrl",
                  TestReply(),
                  "nowhere",
                  {"error:Error: URL is malformed occurred.", "complete"},
                  true,
                  0}),
    test::ParamName());

// Progress row: the body size and the texts DownloadProgress should receive, one per chunk plus
// one for the final empty chunk.
struct ProgressRow {
    std::string name;
    std::size_t size;
    std::vector<std::string> progress;
    friend std::ostream& operator<<(std::ostream& out, const ProgressRow& row) {
        return out << row.name;
    }
};

class FileDownloaderProgress : public FileDownloaderTest,
                               public testing::WithParamInterface<ProgressRow> {};

TEST_P(FileDownloaderProgress, OneReportPerChunkAndOneForTheEmptyChunk) {
    server.serve("/file.bin", TestReply(200, patternBytes(GetParam().size)));
    EXPECT_TRUE(downloader.DownloadFile(server.url("/file.bin"), (folder / "f").string()));
    EXPECT_EQ(progress, GetParam().progress);
}

// The rows show 1024-byte chunks with percentages rounded half to even. For 8192 bytes, 1/8 is
// 12.5 and gives "12", 3/8 is 37.5 and gives "38", and 5/8 is 62.5 and gives "62". For 1536 bytes,
// 1024/1536 is 66.7 and gives "67". Under 1000 bytes the figure stays "0".
INSTANTIATE_TEST_SUITE_P(
    Rows, FileDownloaderProgress,
    testing::Values(ProgressRow{"Below1000BytesAlwaysZero", 999, {"0", "0"}},
                    ProgressRow{"At1000BytesAPercentage", 1000, {"100", "100"}},
                    ProgressRow{"HalvesGoToEven",
                                8192,
                                {"12", "25", "38", "50", "62", "75", "88", "100", "100"}},
                    ProgressRow{"OneChunkAndAHalf", 1536, {"67", "100", "100"}}),
    test::ParamName());

// The single request must carry an open Range from byte 0 and a Basic Authorization header built
// from the user name and password passed in.
TEST_F(FileDownloaderTest, SendsAnOpenRangeAndTheCredentials) {
    server.serve("/file.bin", TestReply(200, "abc"));
    downloader.DownloadFile(server.url("/file.bin"), (folder / "f").string(), "staff", "secret");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Range"), "bytes=0-");
    EXPECT_EQ(requests[0].header("Authorization"), "Basic c3RhZmY6c2VjcmV0");
}

// The server never answers, so DownloadFile keeps calling the yield hook while it waits.
// Cancelling on the fifth call must end the download with true, with no error logged and no file
// made.
TEST_F(FileDownloaderTest, CancelWhileWaitingEndsQuietly) {
    server.serve("/file.bin", TestReply(200, "", Misbehaviour::NeverAnswer));
    int yields = 0;
    downloader.setYield([&] {
        if (++yields == 5)
            downloader.Cancel();
    });
    const fs::path target = folder / "f";
    EXPECT_TRUE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_EQ(log, std::vector<std::string>{"event:Getting file information"});
    EXPECT_FALSE(fs::exists(target));
}

// Cancelling from the first progress report stops the chunk loop; the result is false and the part
// already written is deleted.
TEST_F(FileDownloaderTest, CancelDuringTheChunkLoopDeletesThePartialFile) {
    server.serve("/file.bin", TestReply(200, patternBytes(50000)));
    downloader.events.DownloadProgress = [this](const std::string&) {
        downloader.Cancel();
    };
    const fs::path target = folder / "f";
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_EQ(log, std::vector<std::string>{"event:Getting file information"});
    EXPECT_FALSE(fs::exists(target));
}

// Each 512-byte piece arrives 10 s after the one before, so the run stays under 5 s only if a
// cancel takes effect while a chunk is still awaited.
TEST_F(FileDownloaderTest, CancelWhileAChunkIsAwaitedTakesEffectAtOnce) {
    TestReply stalling(200, patternBytes(4096), Misbehaviour::Trickle);
    stalling.tricklePiece = 512;
    stalling.trickleDelay = 10s;
    server.serve("/file.bin", stalling);
    int yields = 0;
    downloader.setYield([&] {
        if (++yields == 20)
            downloader.Cancel();
    });
    const fs::path target = folder / "f";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(log, std::vector<std::string>{"event:Getting file information"});
    EXPECT_FALSE(fs::exists(target));
}

// 1500-byte pieces arrive 10 s apart. The 300 ms request timeout must cut the wait short, be
// reported as a reset and leave no partial file.
TEST_F(FileDownloaderTest, ABodyThatStallsEndsAfterTheTimeOut) {
    TestReply stalling(200, patternBytes(4096), Misbehaviour::Trickle);
    stalling.tricklePiece = 1500;
    stalling.trickleDelay = 10s;
    server.serve("/file.bin", stalling);
    downloader.Inet().setRequestTimeout(300ms);
    const fs::path target = folder / "f";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(log, (std::vector<std::string>{"event:Getting file information",
                                             "error:The connection with the server was reset."}));
    EXPECT_FALSE(fs::exists(target));
}

// Resume row: how many times the server cuts the body, whether it ignores or misplaces the
// requested range, whether the download should finish and how many requests the server should see.
struct ResumeRow {
    std::string name;
    int cuts;
    bool ignoreRange;
    bool misplacedRange;
    bool complete;
    std::size_t requests;
    friend std::ostream& operator<<(std::ostream& out, const ResumeRow& row) {
        return out << row.name;
    }
};

class FileDownloaderResume : public FileDownloaderTest,
                             public testing::WithParamInterface<ResumeRow> {};

// From the table, up to three cuts are resumed and a fourth is reported as a failure after four
// requests. A server that ignores the range still yields the whole file, but a range answered from
// a different start fails.
TEST_P(FileDownloaderResume, ACutBodyIsAskedForAgainFromWhereItStopped) {
    const ResumeRow& row = GetParam();
    TestReply reply(200, patternBytes(20000), Misbehaviour::ResetMidBody);
    reply.cuts = row.cuts;
    reply.ignoreRange = row.ignoreRange;
    reply.misplacedRange = row.misplacedRange;
    server.serve("/file.bin", reply);
    const fs::path target = folder / "file.bin";

    EXPECT_EQ(downloader.DownloadFile(server.url("/file.bin"), target.string()), row.complete);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), row.requests);
    if (row.complete) {
        EXPECT_EQ(log.back(), "complete");
        EXPECT_TRUE(test::readBytes(target.string()) == patternBytes(20000));
    } else {
        EXPECT_EQ(log.back(), "error:The connection with the server was reset.");
        EXPECT_FALSE(fs::exists(target));
    }
    // Every resume asks from the end of what is on disk: the half of what the cut answer sent.
    if (!row.ignoreRange && !row.misplacedRange) {
        std::size_t received = 0;
        for (std::size_t i = 1; i < requests.size(); ++i) {
            // Each cut answer sends half of what is still missing. Starting from 20000 bytes, the
            // total received goes to 10000, then 15000, then 17500, so the second request asks for
            // "bytes=10000-" and the third for "bytes=15000-".
            received += (20000 - received) / 2;
            EXPECT_EQ(requests[i].header("Range"), "bytes=" + std::to_string(received) + "-");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, FileDownloaderResume,
    testing::Values(ResumeRow{"OneCut", 1, false, false, true, 2},
                    ResumeRow{"ThreeCuts", 3, false, false, true, 4},
                    ResumeRow{"FourCutsAreReported", 4, false, false, false, 4},
                    ResumeRow{"ServerIgnoresTheRange", 1, true, false, true, 2},
                    ResumeRow{"RangeStartsElsewhere", 1, false, true, false, 2}),
    test::ParamName());

// 1999 free bytes for a 2000-byte body is refused, and the folder "new" is never made.
TEST_F(FileDownloaderTest, NotEnoughFreeSpace) {
    server.serve("/file.bin", TestReply(200, patternBytes(2000)));
    disk.bytes = 1999;
    const fs::path target = folder / "new" / "f";
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "event:Getting file information",
                       "error:There is not enough free space on disk for this file."}));
    // The folder to be made does not exist yet; its volume is asked through its parent, or
    // through its drive's root where it has a drive letter.
    const std::string volume = folder.string();
    // When the second character of the path is ':', the expected query is the first three
    // characters, as in "C:\"; otherwise it is the scratch folder itself, which is the parent of
    // "new".
    EXPECT_EQ(disk.asked, std::vector<std::string>{volume[1] == ':' ? volume.substr(0, 3) : volume});
    EXPECT_FALSE(fs::exists(target));
}

// When space is short, an older file at the target is deleted, and the run logs a reset after the
// free-space error.
TEST_F(FileDownloaderTest, NotEnoughFreeSpaceDeletesAnOlderFileOfThatName) {
    server.serve("/file.bin", TestReply(200, patternBytes(2000)));
    disk.bytes = 10;
    const fs::path target = folder / "f";
    test::writeBytes(target.string(), "old");
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_EQ(log, (std::vector<std::string>{
                       "event:Getting file information",
                       "error:There is not enough free space on disk for this file.",
                       "error:The connection with the server was reset."}));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileDownloaderTest, AFolderThatCannotBeMade) {
    server.serve("/file.bin", TestReply(200, patternBytes(2000)));
    // A file where a folder should be stops even root from making the folder.
    test::writeBytes((folder / "plain").string(), "x");
    const fs::path target = folder / "plain" / "sub" / "f";
    EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    // The only error after the first event is Error 76, Path not found, for the folder that cannot
    // be made.
    EXPECT_EQ(log, (std::vector<std::string>{"event:Getting file information",
                                             "error:Cannot write file to disk.\r\rError 76: "
                                             "Path not found"}));
}

// A 1500-byte download over an existing 5000-byte file must leave exactly the new bytes, with none
// of the old tail.
TEST_F(FileDownloaderTest, ALongerOlderFileIsReplacedWhole) {
    server.serve("/file.bin", TestReply(200, patternBytes(1500)));
    const fs::path target = folder / "f";
    test::writeBytes(target.string(), std::string(5000, 'x'));
    EXPECT_TRUE(downloader.DownloadFile(server.url("/file.bin"), target.string()));
    EXPECT_EQ(test::readBytes(target.string()), patternBytes(1500));
}

// A Cancel before the first download and a 404 between two downloads must not carry over: both
// downloads of /a complete.
TEST_F(FileDownloaderTest, ASecondDownloadOnTheSameInstanceStartsClean) {
    server.serve("/a", TestReply(200, patternBytes(1536)));
    server.serve("/b", TestReply(404));
    downloader.Cancel();
    EXPECT_TRUE(downloader.DownloadFile(server.url("/a"), (folder / "a").string()));
    EXPECT_TRUE(downloader.DownloadFile(server.url("/b"), (folder / "b").string()));
    EXPECT_TRUE(downloader.DownloadFile(server.url("/a"), (folder / "c").string()));
    EXPECT_EQ(std::count(log.begin(), log.end(), "complete"), 2);
}

// A disk that fills up at the first byte, in the middle or at the last byte of the body: one
// error with the table's number for a full disk, no completion, nothing left behind.
TEST_F(FileDownloaderTest, AFullDiskIsAWriteErrorAndLeavesNoFile) {
    server.serve("/file.bin", TestReply(200, patternBytes(3000)));
    const fs::path target = folder / "f";
    // Limits of 0, 1500 and 2999 make the write fail at the first byte, mid-body and at the last
    // byte of the 3000-byte body.
    for (const std::size_t limit : {std::size_t{0}, std::size_t{1500}, std::size_t{2999}}) {
        log.clear();
        files.failAfter = limit;
        // Only writes to the target path fail.
        files.fails = [&](const std::string& path) {
            return path == target.string();
        };
        EXPECT_FALSE(downloader.DownloadFile(server.url("/file.bin"), target.string())) << limit;
        EXPECT_EQ(log, (std::vector<std::string>{"event:Getting file information",
                                                 "error:Cannot write file to disk.\r\rError 61: "
                                                 "Disk full"}))
            << limit;
        // is_empty checks that nothing at all remains in the scratch folder, neither the target
        // nor any other file.
        EXPECT_TRUE(fs::is_empty(folder)) << "the file or its temporary was left";
    }
}

// Header blocks no HTTP server sends, and errors raised by the transfer, through a scripted
// transfer.
class ScriptedTransfer : public test::StubTransfer {
public:
    std::string header;
    std::int32_t contentLengthError = 0;
    std::string contentLength;
    std::string body;

    // The whole status block comes from the header field.
    std::string GetHeader() override { return header; }
    // The named-header lookup either throws the scripted error number, tagged "GetHeader", or
    // returns contentLength; the name asked for is ignored.
    std::string GetHeader(const std::string&) override {
        if (contentLengthError != 0)
            throw NumberedError::runtime(contentLengthError, "GetHeader");
        return contentLength;
    }
    // Hands out body in order from m_at. Once the body is used up, each call yields an empty
    // chunk.
    void GetChunk(std::size_t size, std::string& chunk) override {
        chunk = body.substr(std::min(m_at, body.size()), size);
        m_at += chunk.size();
    }

private:
    std::size_t m_at = 0;
};

// Scripted row: the header block, the error number thrown by the length lookup (0 for none) and
// the expected log.
struct ScriptedRow {
    std::string name;
    std::string header;
    std::int32_t contentLengthError;
    std::vector<std::string> log;
    friend std::ostream& operator<<(std::ostream& out, const ScriptedRow& row) {
        return out << row.name;
    }
};

class FileDownloaderScripted : public testing::TestWithParam<ScriptedRow> {};

// Uses no server and no fixture: the transfer is scripted and the target is a relative name.
TEST_P(FileDownloaderScripted, Events) {
    auto transfer = std::make_unique<ScriptedTransfer>();
    transfer->header = GetParam().header;
    transfer->contentLengthError = GetParam().contentLengthError;
    FakeDiskSpace disk;
    test::NativeFileSystem files;
    FileDownloader downloader(std::move(transfer), disk, files);
    std::vector<std::string> log;
    downloader.events.DownloadErrors = [&](const std::string& m) {
        log.push_back("error:" + m);
    };
    downloader.events.DowloadComplete = [&] {
        log.push_back("complete");
    };
    // Every row returns true.
    EXPECT_TRUE(downloader.DownloadFile("http://h/f", "relative-never-written"));
    EXPECT_EQ(log, GetParam().log);
    // No row gets as far as asking about free space.
    EXPECT_TRUE(disk.asked.empty());
}

TEST(FileDownloaderScriptedTest, MoreBytesThanAnnouncedAreRefused) {
    auto transfer = std::make_unique<ScriptedTransfer>();
    transfer->header = "HTTP/1.1 200 OK\r\n";
    // Announces 1500 bytes while the body holds 2500.
    transfer->contentLength = "1500";
    transfer->body = patternBytes(2500);
    FakeDiskSpace disk;
    test::NativeFileSystem files;
    FileDownloader downloader(std::move(transfer), disk, files);
    std::vector<std::string> log;
    downloader.events.DownloadErrors = [&](const std::string& m) {
        log.push_back(m);
    };
    const test::ScratchFolder scratch;
    const fs::path target = fs::path(scratch.path()) / "long";
    EXPECT_FALSE(downloader.DownloadFile("http://h/f", target.string()));
    // The extra bytes are refused as a reset, the result is false and the file is removed.
    EXPECT_EQ(log, std::vector<std::string>{"The connection with the server was reset."});
    EXPECT_FALSE(fs::exists(target));
}

// A line break right after "HTTP/1.1 " reads as no connection. An empty block, or one with no
// carriage return, is shown as "<nothing>". A SubscriptOutOfRange error from the length lookup
// passes silently, while any other error number is reported before the completion.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileDownloaderScripted,
    testing::Values(ScriptedRow{"LineBreakAfterTheNinthCharacter",
                                "HTTP/1.1 \r\n",
                                0,
                                {"error:Cannot establish connection."}},
                    ScriptedRow{"EmptyBlock",
                                "",
                                0,
                                {"error:The server returned the following response:\r\r<nothing>"}},
                    ScriptedRow{"NoCarriageReturn",
                                "HTTP/1.1 302 Found",
                                0,
                                {"error:The server returned the following response:\r\r<nothing>"}},
                    ScriptedRow{"SubscriptErrorPassesUnreported",
                                "HTTP/1.1 200 OK\r\n",
                                err::SubscriptOutOfRange,
                                {"complete"}},
                    ScriptedRow{"OtherErrorReported",
                                "HTTP/1.1 200 OK\r\n",
                                err::TypeMismatch,
                                {"error:Error: Type mismatch occurred.", "complete"}}),
    test::ParamName());

} // namespace
} // namespace velmarin
