/*
 * Carries HTTP requests on one libcurl easy handle that is reused across requests, driven through
 * a multi handle that only advances when pump() runs. start() resets the per-request state, checks
 * the URL, sets the easy handle's options and attaches it to the multi handle. pump() is then
 * called by OpenURL's loop, by StillExecuting and by GetChunk. The callbacks onHeader and onBody
 * build the final header block and route the body into one of two places. OpenURL collects it
 * whole in m_whole; Execute passes it through the bounded ring, pausing libcurl when the ring is
 * full and resuming once the reader has drained half of it. finish() and detach() end a transfer,
 * and raise() turns libcurl's result into a NumberedError.
 */
#include "net/CurlTransfer.h"

#include "codec/NumberedError.h"
#include "codec/TextCompare.h"
#include "net/HeaderBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include <curl/curl.h>

namespace velmarin {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl hands over at most this much at once, so resuming needs at least this much room.
constexpr std::size_t kLargestDelivery = CURL_MAX_WRITE_SIZE;
// Large socket reads keep libcurl's per-byte overhead low.
constexpr long kReceiveBufferSize = 128 * 1024;
// Connections kept open: the launcher talks to a kill switch, an update server and four
// mirrors, and libcurl's default keeps four per transfer.
constexpr long kMostKeptConnections = 16;
// OpenURL answers are small texts; anything beyond this is not an answer we can use.
constexpr std::size_t kMaxOpenUrlBody = 64 * 1024 * 1024;
// How long one wait on the sockets lasts when a yield callback or a reader must get control back
// soon.
constexpr auto kPollSlice = std::chrono::milliseconds(10);

// These deleters let unique_ptr release libcurl objects with the matching libcurl cleanup
// function.
struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlText {
    void operator()(char* text) const { curl_free(text); }
};

void initialiseCurlOnce() {
    // The function-local static runs curl_global_init only once, and C++ makes that first
    // initialisation thread-safe; a failed result is kept, so every later call throws again
    // instead of retrying.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
        throw NumberedError::runtime(err::OutOfMemory, "CurlTransfer");
}

std::string_view trimBlanks(std::string_view text) {
    return trimmed(text, " \t");
}

std::string_view withoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The three-digit code of a header block's status line, 0 when there is none.
int statusOf(std::string_view header) {
    int code = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (i >= header.size() || !std::isdigit(static_cast<unsigned char>(header[i])))
            return 0;
        code = code * 10 + (header[i] - '0');
    }
    return code;
}

// True when `url` is an absolute http or https URL that libcurl can parse.
bool isHttpUrl(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* rawScheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlText> scheme(rawScheme);
    // Any other scheme, such as ftp, makes start report a malformed URL before libcurl is asked to
    // fetch anything.
    return equalIgnoringCase(scheme.get(), "http") || equalIgnoringCase(scheme.get(), "https");
}

// Fixed-size ring of body bytes between libcurl and the reader.
class ByteRing {
public:
    explicit ByteRing(std::size_t capacity) : m_bytes(capacity) {}

    std::size_t capacity() const { return m_bytes.size(); }
    std::size_t size() const { return m_size; }
    std::size_t room() const { return m_bytes.size() - m_size; }
    void clear() { m_head = m_size = 0; }

    // Needs n <= room().
    void push(const char* data, std::size_t n) {
        // Worked example with capacity 8, head 6 and size 1: the tail is at 7, and pushing 3 bytes
        // puts 1 byte at index 7 and 2 bytes at indexes 0 and 1, making the size 4.
        const std::size_t tail = (m_head + m_size) % m_bytes.size();
        const std::size_t first = std::min(n, m_bytes.size() - tail);
        std::memcpy(m_bytes.data() + tail, data, first);
        std::memcpy(m_bytes.data(), data + first, n - first);
        m_size += n;
    }

    // Needs n <= size().
    void pop(std::size_t n, std::string& out) {
        // Popping 3 bytes from head 6 in a ring of 8 takes indexes 6 and 7, then index 0, and the
        // head moves to 9 % 8 = 1. The capacity must be nonzero for these modulo steps.
        const std::size_t first = std::min(n, m_bytes.size() - m_head);
        out.append(m_bytes.data() + m_head, first);
        out.append(m_bytes.data(), n - first);
        m_head = (m_head + n) % m_bytes.size();
        m_size -= n;
    }

private:
    std::vector<char> m_bytes;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace

CurlConnections::CurlConnections() {
    initialiseCurlOnce();
    m_share = curl_share_init();
    // Only the connection cache is shared, so cookies, DNS entries and TLS sessions stay separate
    // for each transfer.
    if (!m_share || curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
        // The share is freed here because a constructor that throws never reaches its destructor.
        curl_share_cleanup(m_share);
        throw NumberedError::runtime(err::OutOfMemory, "CurlConnections");
    }
}

CurlConnections::~CurlConnections() {
    curl_share_cleanup(m_share);
}

class CurlTransfer::Impl {
public:
    Impl(std::chrono::milliseconds timeout, std::size_t bufferCapacity, CURLSH* share)
        : m_timeout(timeout), m_share(share),
          m_ring(std::max(bufferCapacity, 2 * kLargestDelivery)) {
        initialiseCurlOnce();
        m_multi.reset(curl_multi_init());
        m_easy.reset(curl_easy_init());
        if (!m_multi || !m_easy)
            throw NumberedError::runtime(err::OutOfMemory, "CurlTransfer");
        // Sets the size of the multi handle's connection cache, which keeps connections open for
        // reuse.
        curl_multi_setopt(m_multi.get(), CURLMOPT_MAXCONNECTS, kMostKeptConnections);
    }
    ~Impl() { detach(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::string url;
    std::string userName;
    std::string password;
    std::string certificateAuthorities;
    std::function<void()> yield;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setLowSpeedLimit(std::size_t bytesPerSecond, std::chrono::milliseconds time) {
        m_lowSpeedBytesPerSecond = bytesPerSecond;
        m_lowSpeedTime = time;
    }
    int responseCode() const { return m_responseCode; }
    bool timedOut() const { return m_result == CURLE_OPERATION_TIMEDOUT; }

    std::string openUrl() {
        start("GET", "", "", true, "OpenURL");
        // The guard keeps m_openUrlRunning set for the whole wait and clears it even when yield or
        // raise throws.
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(m_openUrlRunning);
        // finish() detaches the handle, and that ends the loop. If the yield callback calls
        // Cancel, the loop also ends and the aborted result is raised below.
        while (m_attached) {
            waitForSocket(yield ? kPollSlice : std::chrono::milliseconds(100));
            pump();
            if (m_attached && yield)
                yield();
        }
        if (m_result != CURLE_OK)
            raise("OpenURL");
        // On success the collected body is handed over by move.
        return std::move(m_whole);
    }

    void execute(const std::string& operation, const std::string& data,
                 const std::string& headers) {
        // Returns after the first pump; the caller then polls StillExecuting and reads with
        // GetHeader and GetChunk.
        start(operation, data, headers, false, "Execute");
    }

    // Reports only the header phase: it turns false once the final header block is complete, even
    // while body bytes are still arriving.
    bool stillExecuting() {
        // Asked from the window while OpenURL waits (the window's unload rule).
        if (m_openUrlRunning)
            return true;
        pump();
        if (executing()) {
            waitForSocket(kPollSlice);
            pump();
        }
        return executing();
    }

    const std::string& header() const {
        // Raises only once the transfer has ended without a complete header; while the transfer is
        // still running, the partial block is returned.
        if (!m_headerComplete && m_done)
            raise("GetHeader");
        return m_header;
    }

    std::string header(const std::string& name) const { return headerValue(m_header, name); }

    void chunk(std::size_t size, std::string& out) {
        out.clear();
        // Half the ring is what the resume rule below guarantees can fill up.
        size = std::min(size, m_ring.capacity() / 2);
        // Pumps and waits until enough bytes are buffered or the transfer has ended. At the end a
        // shorter chunk, possibly an empty one, is returned.
        while (m_ring.size() < size && m_attached) {
            pump();
            if (m_ring.size() >= size || !m_attached)
                break;
            waitForSocket(kPollSlice);
            if (yield)
                yield();
        }
        m_ring.pop(std::min(size, m_ring.size()), out);
        // Resumes libcurl only once at least half the ring is free. The clocks restart so that
        // time spent waiting for the reader does not count as server silence or as slow speed.
        if (m_paused && m_ring.room() >= m_ring.capacity() / 2) {
            m_paused = false;
            restartClocks();
            // May deliver held-back bytes into the ring at once.
            curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
        }
    }

    void cancel() {
        // Only an OpenURL in progress gets an aborted result, so that its loop raises; an Execute
        // is just detached and keeps its earlier result.
        if (m_openUrlRunning && m_attached)
            m_result = CURLE_ABORTED_BY_CALLBACK;
        detach();
        m_ring.clear();
    }

private:
    std::chrono::milliseconds m_timeout;
    CURLSH* m_share;
    std::size_t m_lowSpeedBytesPerSecond = inet_low_speed::BytesPerSecond;
    std::chrono::milliseconds m_lowSpeedTime = inet_low_speed::Time;
    std::unique_ptr<CURLM, MultiDeleter> m_multi;
    std::unique_ptr<CURL, EasyDeleter> m_easy;
    std::unique_ptr<curl_slist, SlistDeleter> m_requestHeaders;
    // libcurl writes its message here through CURLOPT_ERRORBUFFER; finish and acceptScheme also
    // write their own text here.
    char m_error[CURL_ERROR_SIZE] = {};

    // m_attached means the easy handle is in the multi handle. m_done means finish ran or start
    // failed. m_paused means onBody returned a pause and is waiting for chunk().
    bool m_attached = false;
    bool m_done = false;
    bool m_paused = false;
    bool m_collectAll = false;
    bool m_tooLarge = false;
    bool m_openUrlRunning = false;
    CURLcode m_result = CURLE_OK;
    Clock::time_point m_lastActivity;
    // OpenURL's time-out counts from its start; other requests have none in total.
    Clock::time_point m_deadline;
    // Bytes received since m_speedWindowStart, for the low-speed limit.
    Clock::time_point m_speedWindowStart;
    std::size_t m_speedWindowBytes = 0;

    std::string m_header;
    bool m_headerComplete = false;
    // The current header block has ended with its blank line.
    bool m_blockEnded = false;
    bool m_locationSeen = false;
    bool m_httpsSeen = false;
    int m_responseCode = 0;
    ByteRing m_ring;
    std::string m_whole;

    bool executing() const { return m_attached && !m_headerComplete; }

    void start(const std::string& operation, const std::string& data, const std::string& headers,
               bool collectAll, const char* source) {
        // Detaching first lets the easy handle be reset and added to the multi handle again.
        detach();
        m_done = false;
        m_paused = false;
        m_tooLarge = false;
        m_result = CURLE_OK;
        m_error[0] = '\0';
        m_header.clear();
        m_headerComplete = false;
        m_blockEnded = false;
        m_locationSeen = false;
        m_httpsSeen = false;
        m_responseCode = 0;
        m_ring.clear();
        m_whole.clear();
        m_collectAll = collectAll;
        // The URL is checked before the handle is touched. m_done is set so that header() raises
        // for this failed request as well.
        if (!isHttpUrl(url)) {
            m_done = true;
            m_result = CURLE_URL_MALFORMAT;
            raise(source);
        }

        CURL* easy = m_easy.get();
        // The reset clears every option of the previous request, while libcurl keeps the
        // connections the handle has open.
        curl_easy_reset(easy);
        if (m_share)
            curl_easy_setopt(easy, CURLOPT_SHARE, m_share);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMostRedirects));
        // Once on https, never back to http; a longer chain is checked as its answers arrive.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR,
                         startsWithIgnoringCase(url, "https:") ? "https" : "http,https");
        // onHeader rewrites the status line's version anyway, so the status position holds
        // whatever version the server actually answers with.
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Keeps libcurl from using signals, such as those for name-resolve time-outs, which are
        // unsafe in a program with threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_error);
        // The request time-out also bounds how long connecting may take.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
        // Response headers from a proxy's CONNECT never reach onHeader, so they cannot start a
        // header block of their own.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        if (!certificateAuthorities.empty())
            curl_easy_setopt(easy, CURLOPT_CAINFO, certificateAuthorities.c_str());
        if (!userName.empty() || !password.empty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, userName.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
        }

        // The caller's header text is split at '\n' with any '\r' removed, and blank lines are
        // skipped. For example, "A: 1\r\nB: 2" gives two entries. libcurl does not copy this list,
        // so m_requestHeaders keeps it alive until the next start.
        curl_slist* list = nullptr;
        std::string_view rest(headers);
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            const std::string line(withoutLineEnd(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.empty())
                list = curl_slist_append(list, line.c_str());
        }
        m_requestHeaders.reset(list);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);

        if (operation.empty() || equalIgnoringCase(operation, "GET")) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (equalIgnoringCase(operation, "HEAD")) {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            // The size is set before the copy so that COPYPOSTFIELDS copies exactly data.size()
            // bytes, zero bytes included, and the caller's string may then go away.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(data.size()));
            curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, data.c_str());
            // Any other verb, such as "PUT", sends the data with that method.
            if (!equalIgnoringCase(operation, "POST"))
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, operation.c_str());
        }

        if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK) {
            m_done = true;
            m_result = CURLE_FAILED_INIT;
            raise(source);
        }
        m_attached = true;
        restartClocks();
        // Only OpenURL gets an overall deadline; Execute is bounded only by silence and the
        // low-speed limit.
        m_deadline = collectAll ? m_lastActivity + m_timeout : Clock::time_point::max();
        // Pumping once at once gets the connection under way before control returns to the caller.
        pump();
    }

    void restartClocks() {
        m_lastActivity = m_speedWindowStart = Clock::now();
        m_speedWindowBytes = 0;
    }

    // The time-out (silence, or OpenURL's whole time) and the low-speed limit. A paused
    // transfer waits for the reader, which is no fault of the server.
    bool overTime() {
        const auto now = Clock::now();
        // Silence is measured from the last callback of either kind, so headers count as activity
        // as well as body bytes.
        if (now - m_lastActivity > m_timeout || now > m_deadline)
            return true;
        if (now - m_speedWindowStart < m_lowSpeedTime)
            return false;
        // Example: a limit of 1000 bytes per second over 10 s expects 10000 bytes. A window that
        // ends with 8000 bytes times the transfer out; one with 12000 bytes starts a new window. A
        // limit of 0 never fails.
        const double expected = static_cast<double>(m_lowSpeedBytesPerSecond) *
                                std::chrono::duration<double>(m_lowSpeedTime).count();
        if (static_cast<double>(m_speedWindowBytes) < expected)
            return true;
        m_speedWindowStart = now;
        m_speedWindowBytes = 0;
        return false;
    }

    void pump() {
        if (!m_attached)
            return;
        int running = 0;
        // Does whatever socket work is ready without blocking, and runs the callbacks.
        curl_multi_perform(m_multi.get(), &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE)
                finish(message->data.result);
        }
        // The time check is skipped while paused, because libcurl is then waiting on the reader
        // and not on the server.
        if (m_attached && !m_paused && overTime())
            finish(CURLE_OPERATION_TIMEDOUT);
    }

    void waitForSocket(std::chrono::milliseconds longest) {
        // curl_multi_poll returns early when a socket has activity, so `longest` only caps the
        // wait.
        curl_multi_poll(m_multi.get(), nullptr, 0, static_cast<int>(longest.count()), nullptr);
    }

    void finish(CURLcode result) {
        m_result = result;
        // A redirect that libcurl did not follow after all is the answer.
        if (result == CURLE_OK && !m_headerComplete && m_blockEnded)
            m_headerComplete = true;
        if (result == CURLE_OK && !m_headerComplete) {
            // A closed connection may look like a clean end to libcurl even mid-header.
            m_result = CURLE_WEIRD_SERVER_REPLY;
            std::snprintf(m_error, sizeof m_error, "%s", "the answer ended inside its header");
        }
        m_done = true;
        // Detaching leaves the easy handle and its connections intact, so the next start can reuse
        // them.
        detach();
    }

    void detach() {
        if (m_attached) {
            curl_multi_remove_handle(m_multi.get(), m_easy.get());
            m_attached = false;
        }
        m_paused = false;
    }

    [[noreturn]] void raise(const char* source) const {
        switch (m_result) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            throw NumberedError(inet_err::ConnectFailed, source,
                                "Unable to connect to remote host");
        case CURLE_OPERATION_TIMEDOUT:
            throw NumberedError(inet_err::TimedOut, source, "Request timed out");
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            throw NumberedError(inet_err::BadUrl, source, "URL is malformed");
        default:
            break;
        }
        // A 0 returned from onBody reaches this point as a libcurl write error, so the size cap is
        // recognised from the flag and not from the result code.
        if (m_tooLarge)
            throw NumberedError(inet_err::AnswerTooLarge, source, "The answer is too large");
        const std::string detail = m_error[0] != '\0' ? m_error : curl_easy_strerror(m_result);
        throw NumberedError(inet_err::TransferFailed, source, "Transfer failed: " + detail);
    }

    // One allocation for an OpenURL answer of announced length, instead of a string that
    // grows and is copied as the pieces come (a manifest copy is fetched per component).
    void reserveAnnouncedLength() {
        curl_off_t length = -1;
        // A length of -1 means no length was announced. An announced length above the cap is not
        // reserved, and the body then fails at the cap anyway.
        if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                CURLE_OK &&
            length > 0 && static_cast<std::size_t>(length) <= kMaxOpenUrlBody)
            m_whole.reserve(static_cast<std::size_t>(length));
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        Impl& impl = *static_cast<Impl*>(self);
        // libcurl always passes a size of 1, so n is the byte count; onHeader computes its count
        // the same way.
        const std::size_t n = size * count;
        impl.m_lastActivity = Clock::now();
        impl.m_speedWindowBytes += n;
        if (impl.m_collectAll) {
            // Example: 10 bytes short of the cap, a delivery of 16 bytes sets m_tooLarge, and
            // returning 0 makes libcurl abort the transfer.
            if (impl.m_whole.size() + n > kMaxOpenUrlBody) {
                impl.m_tooLarge = true;
                return 0;
            }
            if (impl.m_whole.empty())
                impl.reserveAnnouncedLength();
            impl.m_whole.append(data, n);
            return n;
        }
        // A delivery that does not fit whole pauses libcurl instead of being split; libcurl hands
        // the same bytes over again after the unpause in chunk().
        if (n > impl.m_ring.room()) {
            impl.m_paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        impl.m_ring.push(data, n);
        return n;
    }

    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        Impl& impl = *static_cast<Impl*>(self);
        const std::size_t n = size * count;
        impl.m_lastActivity = Clock::now();
        impl.m_speedWindowBytes += n;
        const std::string_view line = withoutLineEnd(std::string_view(data, n));
        // A status line starts a new block. For example, "HTTP/2 200" is stored as "HTTP/1.1
        // 200\r\n" with the response code 200.
        if (line.substr(0, 5) == "HTTP/") {
            if (!impl.acceptScheme())
                return 0;
            // A new response (after an interim one or a redirect) starts the block again. The
            // version is rewritten so that the status code always stands at characters 10 to 12.
            impl.m_header = "HTTP/1.1";
            const auto space = line.find(' ');
            if (space != std::string_view::npos)
                impl.m_header.append(line.substr(space));
            impl.m_header.append("\r\n");
            impl.m_headerComplete = false;
            impl.m_blockEnded = false;
            impl.m_locationSeen = false;
            impl.m_responseCode = statusOf(impl.m_header);
        } else if (line.empty()) {
            impl.m_blockEnded = true;
            const int code = impl.m_responseCode;
            const bool interim = code >= 100 && code < 200;
            // libcurl goes on to the redirect's target; that answer is the one to read.
            const bool followed = code >= 300 && code < 400 && code != 304 && impl.m_locationSeen;
            // 1xx answers and followed redirects leave the header incomplete for the answer that
            // comes next; 304 has no target, so it counts as the final answer.
            if (!interim && !followed)
                impl.m_headerComplete = true;
        } else {
            const auto colon = line.find(':');
            if (colon != std::string_view::npos &&
                equalIgnoringCase(trimBlanks(line.substr(0, colon)), "Location"))
                impl.m_locationSeen = true;
            // Every other line is kept with a CRLF ending, the final status line included.
            impl.m_header.append(line).append("\r\n");
        }
        return n;
    }

    // Refuses an answer over http once the request has been on https.
    bool acceptScheme() {
        char* effective = nullptr;
        // The effective URL is the one the current answer came from, after any redirects so far.
        curl_easy_getinfo(m_easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
        const bool https = effective && startsWithIgnoringCase(effective, "https:");
        if (m_httpsSeen && !https) {
            // Returning false makes onHeader return 0, and libcurl aborts the transfer; this text
            // then describes the failure.
            std::snprintf(m_error, sizeof m_error, "%s", "a redirect from https to http");
            return false;
        }
        m_httpsSeen = m_httpsSeen || https;
        return true;
    }
};

CurlTransfer::CurlTransfer(std::chrono::milliseconds requestTimeout, std::size_t bufferCapacity)
    : m_impl(std::make_unique<Impl>(requestTimeout, bufferCapacity, nullptr)) {}

CurlTransfer::CurlTransfer(CurlConnections& connections, std::chrono::milliseconds requestTimeout)
    : m_impl(std::make_unique<Impl>(requestTimeout, kBufferCapacity, connections.m_share)) {}

CurlTransfer::~CurlTransfer() = default;

void CurlTransfer::setCertificateAuthorities(const std::string& pemFile) {
    m_impl->certificateAuthorities = pemFile;
}

void CurlTransfer::setURL(const std::string& url) {
    m_impl->url = url;
}
std::string CurlTransfer::URL() const {
    return m_impl->url;
}
void CurlTransfer::setUserName(const std::string& userName) {
    m_impl->userName = userName;
}
void CurlTransfer::setPassword(const std::string& password) {
    m_impl->password = password;
}
void CurlTransfer::setRequestTimeout(std::chrono::milliseconds timeout) {
    m_impl->setTimeout(timeout);
}
void CurlTransfer::setLowSpeedLimit(std::size_t bytesPerSecond, std::chrono::milliseconds time) {
    m_impl->setLowSpeedLimit(bytesPerSecond, time);
}
void CurlTransfer::setYield(std::function<void()> yield) {
    m_impl->yield = std::move(yield);
}

std::string CurlTransfer::OpenURL(const std::string& url) {
    // The URL is stored as well, so URL() and a later Execute both use it.
    m_impl->url = url;
    return m_impl->openUrl();
}
int CurlTransfer::ResponseCode() const {
    return m_impl->responseCode();
}
bool CurlTransfer::TimedOut() const {
    return m_impl->timedOut();
}

void CurlTransfer::Execute(const std::string& operation, const std::string& data,
                           const std::string& headers) {
    m_impl->execute(operation, data, headers);
}

bool CurlTransfer::StillExecuting() {
    return m_impl->stillExecuting();
}
std::string CurlTransfer::GetHeader() {
    return m_impl->header();
}
std::string CurlTransfer::GetHeader(const std::string& name) {
    return m_impl->header(name);
}
void CurlTransfer::GetChunk(std::size_t size, std::string& chunk) {
    m_impl->chunk(size, chunk);
}
void CurlTransfer::Cancel() {
    m_impl->cancel();
}

} // namespace velmarin
