#include "net/WinInetTransfer.h"

#include "codec/NumberedError.h"
#include "codec/SignedRelease.h"
#include "codec/TextCompare.h"
#include "net/HeaderBlock.h"
#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include <windows.h>
#include <wininet.h>

namespace velmarin {
namespace {

using Clock = std::chrono::steady_clock;

// OpenURL answers are small texts; anything beyond this is not an answer we can use.
constexpr std::size_t kMaxOpenUrlBody = 64 * 1024 * 1024;
constexpr DWORD kLargestRead = 64 * 1024;
constexpr auto kPollSlice = std::chrono::milliseconds(10);
// Winsock's own numbers, which Wine's WinINet passes on where Windows gives its 120xx ones.
constexpr DWORD kSocketTimedOut = 10060;
constexpr DWORD kSocketRefused = 10061;

struct InternetHandleCloser {
    void operator()(void* handle) const { ::InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

enum class Failure { None, ConnectFailed, TimedOut, BadUrl, TransferFailed, TooLarge, Cancelled };

struct Outcome {
    Failure failure = Failure::None;
    std::string detail;
};

// What one request's thread and the caller share. The caller only waits on it; the thread
// alone touches WinINet, and closes its own handles before it says it is done, so a kept-alive
// connection is back in WinINet's pool by then.
struct Job {
    std::mutex mutex;
    std::condition_variable changed;
    // The caller has given the request up (cancelled or timed out); the thread ends on its
    // next return from WinINet.
    bool abandoned = false;
    bool cancelled = false;
    bool headerReady = false;
    bool done = false;
    // The buffer is full: the thread waits for the reader, which is no fault of the server.
    bool waitingForRoom = false;
    int status = 0;
    std::string header;
    std::string body; // bytes from `taken` on are not read yet
    std::size_t taken = 0;
    Outcome outcome;
    Clock::time_point lastActivity = Clock::now();
    // Bytes since windowStart, for the low-speed limit.
    Clock::time_point windowStart = lastActivity;
    std::size_t windowBytes = 0;

    bool finished() const { return done || abandoned; }
    std::size_t pending() const { return body.size() - taken; }
    void received(std::size_t n) {
        lastActivity = Clock::now();
        windowBytes += n;
    }
    void restartClocks() {
        lastActivity = windowStart = Clock::now();
        windowBytes = 0;
    }
    // Moves up to `n` unread bytes to the end of `out`.
    void take(std::size_t n, std::string& out) {
        n = std::min(n, pending());
        out.append(body, taken, n);
        taken += n;
        if (taken == body.size()) {
            body.clear();
            taken = 0;
        } else if (taken >= kLargestRead && taken * 2 >= body.size()) {
            // Keeps the buffer bounded when the reader never quite catches up.
            body.erase(0, taken);
            taken = 0;
        }
        changed.notify_all();
    }
};

struct Request {
    std::shared_ptr<void> session;
    std::string url;
    std::string operation;
    std::string data;
    std::wstring headers;
    std::chrono::milliseconds timeout;
    std::size_t capacity;
};

struct Target {
    bool https = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object; // path and query
};

// An absolute http or https URL taken apart; nothing for anything else.
bool crack(const std::string& url, Target& target) {
    const std::wstring wide = wideText(url);
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength =
        parts.dwExtraInfoLength = 1;
    if (wide.empty() ||
        !::InternetCrackUrlW(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) ||
        parts.dwHostNameLength == 0)
        return false;
    target.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    target.port = parts.nPort;
    target.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    if (target.object.empty())
        target.object = L"/";
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // A fragment is the browser's, never the server's.
    extra.erase(std::min(extra.find(L'#'), extra.size()));
    target.object += extra;
    return true;
}

std::string describe(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        ::GetModuleHandleW(L"wininet.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0,
        nullptr);
    std::string message = length > 0 && text ? ansiText(text) : std::string();
    ::LocalFree(text);
    message = std::string(trimmed(message, " \t\r\n."));
    return "error " + std::to_string(code) + (message.empty() ? "" : " (" + message + ")");
}

// WinINet's error numbers as the transfer's failures. Wine reports an expired receive
// time-out as an aborted connection; the silence tells it from a real one.
Outcome outcomeOf(DWORD code, bool silentForTheTimeout) {
    switch (code) {
    case ERROR_INTERNET_TIMEOUT:
    case kSocketTimedOut:
        return {Failure::TimedOut, {}};
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_DISCONNECTED:
    case kSocketRefused:
        return {Failure::ConnectFailed, {}};
    case ERROR_INTERNET_INVALID_URL:
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
        return {Failure::BadUrl, {}};
    case ERROR_INTERNET_CONNECTION_ABORTED:
        if (silentForTheTimeout)
            return {Failure::TimedOut, {}};
        break;
    default:
        break;
    }
    return {Failure::TransferFailed, describe(code)};
}

// The failure of the WinINet call that just failed on the job's request.
Outcome lastFailure(Job& job, const Request& params) {
    const DWORD code = ::GetLastError();
    std::lock_guard lock(job.mutex);
    return outcomeOf(code, Clock::now() - job.lastActivity >= params.timeout * 9 / 10);
}

std::wstring queryText(HINTERNET request, DWORD info) {
    DWORD size = 0;
    if (::HttpQueryInfoW(request, info, nullptr, &size, nullptr) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!::HttpQueryInfoW(request, info, text.data(), &size, nullptr))
        return {};
    text.resize(size / sizeof(wchar_t));
    return text;
}

// The header block as the libcurl adapter gives it: "HTTP/1.1 NNN reason" whatever the
// server spoke (so the code stands at characters 10 to 12), each line ended by CR LF, no
// blank line at the end.
std::string headerBlock(HINTERNET request) {
    std::string block = ansiText(queryText(request, HTTP_QUERY_RAW_HEADERS_CRLF));
    while (block.size() >= 4 && block.compare(block.size() - 4, 4, "\r\n\r\n") == 0)
        block.resize(block.size() - 2);
    if (block.compare(0, 5, "HTTP/") == 0)
        block.replace(0, std::min(block.find(' '), block.size()), "HTTP/1.1");
    return block;
}

std::string combineUrl(const std::string& base, const std::string& location) {
    const std::wstring wideBase = wideText(base);
    const std::wstring wideLocation = wideText(location);
    std::wstring combined(2048, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = static_cast<DWORD>(combined.size());
        if (::InternetCombineUrlW(wideBase.c_str(), wideLocation.c_str(), combined.data(),
                                  &length, ICU_NO_ENCODE)) {
            combined.resize(length);
            return ansiText(combined);
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        combined.assign(static_cast<std::size_t>(length) + 1, L'\0');
    }
    return location;
}

bool isFollowedRedirect(int status) {
    return status >= 300 && status < 400 && status != 304;
}

void setTimeouts(HINTERNET request, std::chrono::milliseconds timeout) {
    // Only the request handle's time-outs count everywhere; Wine ignores the session's.
    DWORD ms = static_cast<DWORD>(
        std::clamp<long long>(timeout.count(), 1, std::numeric_limits<DWORD>::max()));
    for (int option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT})
        ::InternetSetOptionW(request, static_cast<DWORD>(option), &ms, sizeof ms);
}

// Reads the body into the job's buffer as it arrives, never more than the room left.
Outcome readBody(Job& job, HINTERNET request, const Request& params) {
    std::vector<char> piece(kLargestRead);
    for (;;) {
        std::size_t room = 0;
        {
            std::unique_lock lock(job.mutex);
            if (job.pending() >= params.capacity) {
                job.waitingForRoom = true;
                job.changed.wait(lock,
                                 [&] { return job.abandoned || job.pending() < params.capacity; });
                job.waitingForRoom = false;
                job.restartClocks();
            }
            if (job.abandoned)
                return {};
            room = params.capacity - job.pending();
        }
        // Waits for what the server sends next, rather than for a full buffer.
        DWORD available = 0;
        if (!::InternetQueryDataAvailable(request, &available, 0, 0))
            return lastFailure(job, params);
        if (available == 0)
            return {};
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(
            {static_cast<std::size_t>(available), room, piece.size()}));
        if (!::InternetReadFile(request, piece.data(), wanted, &got))
            return lastFailure(job, params);
        if (got == 0)
            return {};
        std::lock_guard lock(job.mutex);
        job.body.append(piece.data(), got);
        job.received(got);
        job.changed.notify_all();
    }
}

void publishHeader(Job& job, std::string header) {
    std::lock_guard lock(job.mutex);
    job.header = std::move(header);
    job.headerReady = true;
    job.changed.notify_all();
}

// WinINet takes a connection closed after the status line for a complete answer without
// headers or body; that is an answer cut short.
bool endedInsideItsHeader(HINTERNET request, const std::string& header) {
    const auto firstLineEnd = header.find("\r\n");
    if (firstLineEnd != std::string::npos && firstLineEnd + 2 < header.size())
        return false;
    DWORD available = 0;
    return !::InternetQueryDataAvailable(request, &available, 0, 0) || available == 0;
}

// One request, its redirects followed: at most kMostRedirects, and never from https to http.
Outcome transfer(Job& job, Request params) {
    bool httpsSeen = false;
    for (int redirects = 0;; ++redirects) {
        Target target;
        if (!crack(params.url, target))
            return {Failure::BadUrl, {}};
        if (httpsSeen && !target.https)
            return {Failure::TransferFailed, "a redirect from https to http"};
        httpsSeen = httpsSeen || target.https;

        const InternetHandle connection(
            ::InternetConnectW(static_cast<HINTERNET>(params.session.get()), target.host.c_str(),
                               target.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
        if (!connection)
            return lastFailure(job, params);
        const DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD |
                            INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                            INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                            INTERNET_FLAG_NO_AUTH | (target.https ? INTERNET_FLAG_SECURE : 0);
        const std::wstring verb = wideText(params.operation);
        const InternetHandle request(::HttpOpenRequestW(connection.get(), verb.c_str(),
                                                        target.object.c_str(), L"HTTP/1.1",
                                                        nullptr, nullptr, flags, 0));
        if (!request)
            return lastFailure(job, params);
        setTimeouts(request.get(), params.timeout);

        const bool sent = ::HttpSendRequestW(
            request.get(), params.headers.empty() ? nullptr : params.headers.c_str(),
            static_cast<DWORD>(params.headers.size()),
            params.data.empty() ? nullptr : params.data.data(),
            static_cast<DWORD>(params.data.size()));
        if (!sent)
            return lastFailure(job, params);

        DWORD status = 0;
        DWORD size = sizeof status;
        ::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                         &size, nullptr);
        std::string header = headerBlock(request.get());
        const std::string location = headerValue(header, "Location");
        {
            std::lock_guard lock(job.mutex);
            if (job.abandoned)
                return {};
            job.status = static_cast<int>(status);
            job.received(header.size());
        }
        if (!isFollowedRedirect(static_cast<int>(status)) || location.empty()) {
            if (endedInsideItsHeader(request.get(), header))
                return {Failure::TransferFailed, "the answer ended inside its header"};
            publishHeader(job, std::move(header));
            return readBody(job, request.get(), params);
        }

        if (redirects == kMostRedirects)
            return {Failure::TransferFailed, "more than " + std::to_string(kMostRedirects) +
                                                 " redirects"};
        params.url = combineUrl(params.url, location);
        // As browsers do: a POST that is moved (not by 307 or 308) becomes a GET.
        if (status != 307 && status != 308 && !equalIgnoringCase(params.operation, "HEAD")) {
            params.operation = "GET";
            params.data.clear();
        }
    }
}

// A session with the system's proxy settings.
std::shared_ptr<void> openSession() {
    HINTERNET session =
        ::InternetOpenW(L"Velmarin", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!session)
        throw NumberedError::runtime(err::OutOfMemory, "WinInetTransfer");
    return std::shared_ptr<void>(session, InternetHandleCloser());
}

bool isHttpUrl(const std::string& url) {
    Target target;
    return crack(url, target);
}

// The threads that requests run on, kept for the next request rather than ended with each:
// under Wine, a request's thread that started while the one before it ended sometimes never
// reached its first WinINet call, and the request hung until its time-out. A thread is added
// only when every one is busy (a request given up may hold its thread until WinINet returns),
// so there are never more than the most requests running at once.
class RequestThreads {
public:
    // Never destroyed: at exit its threads may still be blocked in WinINet.
    static RequestThreads& shared() {
        static RequestThreads* const threads = new RequestThreads;
        return *threads;
    }

    void run(std::function<void()> task) {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (m_idle < m_tasks.size())
            std::thread([this] { serve(); }).detach();
        else
            m_wake.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    std::size_t m_idle = 0; // threads waiting for a task, counting those just woken

    void serve() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return !m_tasks.empty(); });
            --m_idle;
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }
};

} // namespace

class WinInetTransfer::Impl {
public:
    // Requests still ending after the instance is gone keep `session` open until then.
    Impl(std::shared_ptr<void> session, std::chrono::milliseconds timeout,
         std::size_t bufferCapacity)
        : m_timeout(timeout), m_capacity(std::max<std::size_t>(bufferCapacity, 1)),
          m_session(std::move(session)) {}
    ~Impl() { cancel(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::string url;
    std::string userName;
    std::string password;
    std::function<void()> yield;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setLowSpeedLimit(std::size_t bytesPerSecond, std::chrono::milliseconds time) {
        m_lowSpeedBytesPerSecond = bytesPerSecond;
        m_lowSpeedTime = time;
    }

    int responseCode() const {
        if (!m_job)
            return 0;
        std::lock_guard lock(m_job->mutex);
        return m_job->status;
    }

    bool timedOut() const {
        if (!m_job)
            return false;
        std::lock_guard lock(m_job->mutex);
        return m_job->outcome.failure == Failure::TimedOut;
    }

    std::string openUrl() {
        start("GET", "", "", "OpenURL", true);
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(m_openUrlRunning);
        // Held here, as the yield may start over (a misuse, but no reason to crash).
        const std::shared_ptr<Job> held = m_job;
        Job& job = *held;
        std::string whole;
        for (;;) {
            {
                std::unique_lock lock(job.mutex);
                if (whole.size() + job.pending() > kMaxOpenUrlBody) {
                    endRequest(job, Failure::TooLarge);
                } else {
                    job.take(job.pending(), whole);
                    if (!job.finished() && !endWhenOverTime(job))
                        job.changed.wait_for(lock, yield ? kPollSlice : 10 * kPollSlice);
                    job.take(job.pending(), whole);
                }
                if (job.finished())
                    break;
            }
            if (yield)
                yield();
        }
        std::lock_guard lock(job.mutex);
        if (job.outcome.failure != Failure::None)
            raise(job, "OpenURL");
        return whole;
    }

    void execute(const std::string& operation, const std::string& data,
                 const std::string& headers) {
        start(operation.empty() ? "GET" : operation, data, headers, "Execute", false);
    }

    bool stillExecuting() {
        // Asked from the window while OpenURL waits (the window's unload rule).
        if (m_openUrlRunning)
            return true;
        if (!m_job)
            return false;
        Job& job = *m_job;
        std::unique_lock lock(job.mutex);
        if (executing(job) && !endWhenOverTime(job))
            job.changed.wait_for(lock, kPollSlice, [&] { return !executing(job); });
        return executing(job);
    }

    // Raises when the request ended without an answer, if `raising`.
    std::string header(bool raising) const {
        if (!m_job)
            return {};
        std::lock_guard lock(m_job->mutex);
        if (raising && !m_job->headerReady && m_job->finished() && !m_job->cancelled)
            raise(*m_job, "GetHeader");
        return m_job->header;
    }

    void chunk(std::size_t size, std::string& out) {
        out.clear();
        if (!m_job)
            return;
        const std::shared_ptr<Job> held = m_job;
        Job& job = *held;
        size = std::min(size, m_capacity);
        for (;;) {
            {
                std::unique_lock lock(job.mutex);
                if (job.pending() < size && !job.finished() && !endWhenOverTime(job))
                    job.changed.wait_for(lock, kPollSlice,
                                         [&] { return job.pending() >= size || job.finished(); });
                if (job.cancelled)
                    return;
                if (job.pending() >= size || job.finished()) {
                    job.take(size, out);
                    return;
                }
            }
            if (yield)
                yield();
        }
    }

    void cancel() {
        if (!m_job)
            return;
        std::lock_guard lock(m_job->mutex);
        if (!m_job->finished())
            endRequest(*m_job, Failure::Cancelled);
        m_job->cancelled = true;
        m_job->body.clear();
        m_job->taken = 0;
    }

private:
    std::chrono::milliseconds m_timeout;
    std::size_t m_capacity;
    std::size_t m_lowSpeedBytesPerSecond = inet_low_speed::BytesPerSecond;
    std::chrono::milliseconds m_lowSpeedTime = inet_low_speed::Time;
    std::shared_ptr<void> m_session;
    std::shared_ptr<Job> m_job;
    bool m_openUrlRunning = false;
    // OpenURL's time-out counts from its start; other requests have none in total.
    Clock::time_point m_deadline;

    static bool executing(const Job& job) { return !job.headerReady && !job.finished(); }

    void start(const std::string& operation, const std::string& data, const std::string& headers,
               const char* source, bool wholeTime) {
        cancel();
        m_job = std::make_shared<Job>();
        if (!isHttpUrl(url)) {
            m_job->done = true;
            m_job->outcome.failure = Failure::BadUrl;
            raise(*m_job, source);
        }
        std::string requestHeaders = headers;
        if (!requestHeaders.empty() && requestHeaders.back() != '\n')
            requestHeaders += "\r\n";
        // Sent with the first request, as the libcurl adapter does, not only after a 401.
        if (!userName.empty() || !password.empty())
            requestHeaders +=
                "Authorization: Basic " + EncodeOneLineBase64(userName + ":" + password) + "\r\n";
        Request request{m_session,         url,        operation, data, wideText(requestHeaders),
                        m_timeout,         m_capacity};
        m_deadline = wholeTime ? Clock::now() + m_timeout : Clock::time_point::max();
        RequestThreads::shared().run([job = m_job, request = std::move(request)]() mutable {
            Outcome result = transfer(*job, std::move(request));
            std::lock_guard lock(job->mutex);
            if (!job->abandoned)
                job->outcome = std::move(result);
            job->done = true;
            job->changed.notify_all();
        });
    }

    // Called with the job's lock held.
    static void endRequest(Job& job, Failure failure) {
        job.abandoned = true;
        job.outcome = {failure, {}};
        job.changed.notify_all();
    }

    // The time-out (silence, or OpenURL's whole time) and the low-speed limit; a request
    // past either ends as timed out. Called with the job's lock held.
    bool endWhenOverTime(Job& job) {
        if (job.finished())
            return false;
        const auto now = Clock::now();
        bool over = now > m_deadline;
        if (!over && !job.waitingForRoom) {
            over = now - job.lastActivity > m_timeout;
            if (!over && now - job.windowStart >= m_lowSpeedTime) {
                const double expected = static_cast<double>(m_lowSpeedBytesPerSecond) *
                                        std::chrono::duration<double>(m_lowSpeedTime).count();
                over = static_cast<double>(job.windowBytes) < expected;
                job.windowStart = now;
                job.windowBytes = 0;
            }
        }
        if (over)
            endRequest(job, Failure::TimedOut);
        return over;
    }

    // Raises the failure of `job`, whose lock is held (or which has no thread).
    [[noreturn]] static void raise(const Job& job, const char* source) {
        const Outcome& result = job.outcome;
        switch (result.failure) {
        case Failure::ConnectFailed:
            throw NumberedError(inet_err::ConnectFailed, source,
                                "Unable to connect to remote host");
        case Failure::TimedOut:
            throw NumberedError(inet_err::TimedOut, source, "Request timed out");
        case Failure::BadUrl:
            throw NumberedError(inet_err::BadUrl, source, "URL is malformed");
        case Failure::TooLarge:
            throw NumberedError(inet_err::AnswerTooLarge, source, "The answer is too large");
        case Failure::Cancelled:
            throw NumberedError(inet_err::TransferFailed, source,
                                "Transfer failed: the transfer was cancelled");
        case Failure::None:
            if (!job.headerReady)
                throw NumberedError(inet_err::TransferFailed, source,
                                    "Transfer failed: the answer ended inside its header");
            break;
        case Failure::TransferFailed:
            break;
        }
        throw NumberedError(inet_err::TransferFailed, source, "Transfer failed: " + result.detail);
    }
};

WinInetConnections::WinInetConnections() : m_session(openSession()) {}
WinInetConnections::~WinInetConnections() = default;

WinInetTransfer::WinInetTransfer(std::chrono::milliseconds requestTimeout,
                                 std::size_t bufferCapacity)
    : m_impl(std::make_unique<Impl>(openSession(), requestTimeout, bufferCapacity)) {}

WinInetTransfer::WinInetTransfer(WinInetConnections& connections,
                                 std::chrono::milliseconds requestTimeout)
    : m_impl(std::make_unique<Impl>(connections.m_session, requestTimeout, kBufferCapacity)) {}

WinInetTransfer::~WinInetTransfer() = default;

void WinInetTransfer::setURL(const std::string& url) {
    m_impl->url = url;
}
std::string WinInetTransfer::URL() const {
    return m_impl->url;
}
void WinInetTransfer::setUserName(const std::string& userName) {
    m_impl->userName = userName;
}
void WinInetTransfer::setPassword(const std::string& password) {
    m_impl->password = password;
}
void WinInetTransfer::setRequestTimeout(std::chrono::milliseconds timeout) {
    m_impl->setTimeout(timeout);
}
void WinInetTransfer::setLowSpeedLimit(std::size_t bytesPerSecond,
                                       std::chrono::milliseconds time) {
    m_impl->setLowSpeedLimit(bytesPerSecond, time);
}
void WinInetTransfer::setYield(std::function<void()> yield) {
    m_impl->yield = std::move(yield);
}

std::string WinInetTransfer::OpenURL(const std::string& url) {
    m_impl->url = url;
    return m_impl->openUrl();
}
int WinInetTransfer::ResponseCode() const {
    return m_impl->responseCode();
}
bool WinInetTransfer::TimedOut() const {
    return m_impl->timedOut();
}
void WinInetTransfer::Execute(const std::string& operation, const std::string& data,
                              const std::string& headers) {
    m_impl->execute(operation, data, headers);
}
bool WinInetTransfer::StillExecuting() {
    return m_impl->stillExecuting();
}
std::string WinInetTransfer::GetHeader() {
    return m_impl->header(true);
}
std::string WinInetTransfer::GetHeader(const std::string& name) {
    return headerValue(m_impl->header(false), name);
}
void WinInetTransfer::GetChunk(std::size_t size, std::string& chunk) {
    m_impl->chunk(size, chunk);
}
void WinInetTransfer::Cancel() {
    m_impl->cancel();
}

} // namespace velmarin
