#include "ui/win32/RichEditPatchNotes.h"

#include "codec/NumberedError.h"
#include "net/InternetTransfer.h"
#include "platform/Shell.h"
#include "platform/win32/Win32Text.h"
#include "ui/win32/GdiPaint.h"
#include "ui/win32/Win32frmMain.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <richedit.h>
#include <utility>

namespace velmarin {
namespace {

constexpr UINT kLoadMessage = WM_APP + 1;
constexpr wchar_t kClassName[] = L"VelmarinPatchNotes";
// Longest link text taken from a plain-text page when it is clicked.
constexpr long kMostLinkCharacters = 2048;

// The Linux window's notes area: its colours, text size and inner space (its 6 by 8 pixels
// of padding, inside which its scroll bar sits, plus the 4 around a Qt document). The size is
// the window's 8 points, drawn 11 pixels high as its labels are; 8 points make 10.67 pixels,
// which Wine's rich edit draws 10 high, and 8.5 points make 11 in both Wine's and Windows'
// rounding.
constexpr COLORREF kBackground = RGB(0x1B, 0x1F, 0x25);
constexpr RtfLook kPageLook{0xE4E6E9, 0x0000FF, 17};
constexpr int kViewPaddingX = 8;
constexpr int kViewPaddingY = 6;
constexpr int kDocumentMargin = 4;
constexpr int kPaddingTop = kViewPaddingY + kDocumentMargin;
constexpr int kPaddingLeft = kViewPaddingX + kDocumentMargin;

// A press held on the scroll bar's track pages again after the first pause, then at each
// interval (Qt's times).
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kRepeatDelay = 500;
constexpr UINT kRepeatInterval = 50;

bool contains(const PaintRect& rect, int x, int y) {
    return x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
}

// Msftedit's control where there is one, else the older riched20. The library stays loaded
// for the life of the process: its window class lives in it.
const wchar_t* richEditClass() {
    static const wchar_t* const name = []() -> const wchar_t* {
        if (LoadLibraryW(L"Msftedit.dll"))
            return MSFTEDIT_CLASS;
        if (LoadLibraryW(L"riched20.dll"))
            return RICHEDIT_CLASSW;
        return nullptr;
    }();
    return name;
}

struct StreamSource {
    std::string_view rest;
};

DWORD CALLBACK readRtf(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t count = std::min(source->rest.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, source->rest.data(), count);
    source->rest.remove_prefix(count);
    *read = static_cast<LONG>(count);
    return 0;
}

} // namespace

RichEditPatchNotes::RichEditPatchNotes(InternetTransfer& inet, Shell& shell)
    : m_inet(inet), m_shell(shell) {
    m_inet.setYield([this] { whileFetching(); });
}

RichEditPatchNotes::~RichEditPatchNotes() {
    if (m_window && IsWindow(m_window)) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

bool RichEditPatchNotes::create(HWND parent, const RECT& bounds, int controlId) {
    const wchar_t* const richEdit = richEditClass();
    if (!richEdit)
        return false;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    static const bool registered = [instance] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &RichEditPatchNotes::windowProc;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    if (!registered)
        return false;
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    m_window = CreateWindowExW(
        0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, bounds.left, bounds.top, width,
        height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), instance, this);
    if (!m_window)
        return false;
    // Without a scroll bar of its own the control still scrolls on the wheel and the keys.
    m_richEdit = CreateWindowExW(
        0, richEdit, L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
        width, height, m_window, nullptr, instance, nullptr);
    if (!m_richEdit)
        return false;
    SendMessageW(m_richEdit, EM_SETEVENTMASK, 0, ENM_LINK | ENM_SCROLL | ENM_UPDATE);
    SendMessageW(m_richEdit, EM_SETBKGNDCOLOR, 0, kBackground);
    layout();
    if (!m_pendingUrl.empty())
        PostMessageW(m_window, kLoadMessage, 0, 0);
    return true;
}

void RichEditPatchNotes::navigate(const std::string& url) {
    m_pendingUrl = url;
    if (m_window)
        PostMessageW(m_window, kLoadMessage, 0, 0);
}

void RichEditPatchNotes::load() {
    // Several navigations before the loop came round load the last one, once; a load that is
    // fetching takes up the newer address when it ends.
    if (m_fetching || m_pendingUrl.empty())
        return;
    const std::string url = std::exchange(m_pendingUrl, std::string());
    std::string bytes;
    std::optional<NumberedError> failure;
    m_fetching = true;
    try {
        bytes = m_inet.OpenURL(url);
    } catch (const NumberedError& error) {
        failure = error;
    }
    m_fetching = false;
    if (!IsWindow(m_window))
        return; // the window was closed meanwhile
    if (!m_pendingUrl.empty()) {
        PostMessageW(m_window, kLoadMessage, 0, 0);
        return;
    }
    if (failure) {
        m_url = url;
        m_links.clear();
        m_textPage = true;
        stream(textToRtf("The page cannot be displayed.\n\n" + url + "\n" + failure->description(),
                         kPageLook));
    } else {
        showPage(url, bytes);
    }
    if (m_navigateComplete)
        m_navigateComplete(url);
}

void RichEditPatchNotes::whileFetching() {
    if (!m_fetching)
        return;
    Win32frmMain::pumpMessages();
    // A newer navigation or a closed window: this page will not be shown.
    if (!m_pendingUrl.empty() || !IsWindow(m_window))
        m_inet.Cancel();
}

void RichEditPatchNotes::showPage(const std::string& url, std::string_view bytes) {
    RtfPage page = htmlToRtf(bytes, kPageLook);
    m_url = url;
    m_textPage = !page.html;
    stream(page);
    m_links = std::move(page.links);
}

void RichEditPatchNotes::stream(const RtfPage& page) {
    if (!m_richEdit)
        return;
    // Read-only stops the control's own changes too, on some versions; lifted while we write.
    SendMessageW(m_richEdit, EM_SETREADONLY, FALSE, 0);
    // A text page's addresses become links by the control's own detection; a converted page
    // has its links from the markup, which the detection would take away.
    SendMessageW(m_richEdit, EM_AUTOURLDETECT, page.html ? FALSE : TRUE, 0);
    StreamSource source{page.rtf};
    EDITSTREAM editStream{};
    editStream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    editStream.pfnCallback = &readRtf;
    SendMessageW(m_richEdit, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&editStream));
    for (const RtfLink& link : page.links) {
        CHARRANGE range{link.start, link.end};
        SendMessageW(m_richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_LINK;
        format.dwEffects = CFE_LINK;
        SendMessageW(m_richEdit, EM_SETCHARFORMAT, SCF_SELECTION,
                     reinterpret_cast<LPARAM>(&format));
    }
    CHARRANGE start{0, 0};
    SendMessageW(m_richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    SendMessageW(m_richEdit, WM_VSCROLL, SB_TOP, 0);
    SendMessageW(m_richEdit, EM_SETREADONLY, TRUE, 0);
    layout();
}

void RichEditPatchNotes::layout() {
    if (!m_richEdit)
        return;
    RECT client{};
    GetClientRect(m_window, &client);
    const int width = client.right;
    const int height = client.bottom;
    m_bar.setBounds({width - kViewPaddingX - ScrollBarModel::kWidth, kViewPaddingY,
                     ScrollBarModel::kWidth, height - 2 * kViewPaddingY});
    // Laid out across the whole width first: a page that fits there needs no bar, and one that
    // does not only grows taller when the bar takes its strip, as Qt decides.
    place(width, kPaddingLeft);
    int maximum = scrollMaximum();
    if (maximum > 0) {
        place(m_bar.bounds().x, kDocumentMargin);
        maximum = scrollMaximum();
    }
    m_bar.setRange(maximum, std::max(0, height - 2 * kPaddingTop));
    m_bar.setPosition(scrollPosition());
    InvalidateRect(m_window, nullptr, FALSE);
}

void RichEditPatchNotes::place(int width, int rightSpace) {
    RECT client{};
    GetClientRect(m_window, &client);
    MoveWindow(m_richEdit, 0, 0, width, client.bottom, TRUE);
    RECT text{kPaddingLeft, kPaddingTop, width - rightSpace, client.bottom - kPaddingTop};
    SendMessageW(m_richEdit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
}

int RichEditPatchNotes::scrollMaximum() {
    // The control tells no page height without a scroll bar; its own bottom is where the wheel
    // and the keys stop, so the bar agrees with them.
    const int kept = scrollPosition();
    m_measuring = true;
    SendMessageW(m_richEdit, WM_SETREDRAW, FALSE, 0);
    SendMessageW(m_richEdit, WM_VSCROLL, SB_BOTTOM, 0);
    const int bottom = scrollPosition();
    POINT back{0, kept};
    SendMessageW(m_richEdit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&back));
    SendMessageW(m_richEdit, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_richEdit, nullptr, TRUE);
    m_measuring = false;
    return bottom;
}

int RichEditPatchNotes::scrollPosition() const {
    POINT position{};
    SendMessageW(m_richEdit, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&position));
    return position.y;
}

void RichEditPatchNotes::scrollTo(int position) {
    POINT target{0, position};
    SendMessageW(m_richEdit, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&target));
    followControl();
}

void RichEditPatchNotes::followControl() {
    if (m_measuring || !m_bar.visible())
        return;
    const int position = scrollPosition();
    if (position == m_bar.position())
        return;
    m_bar.setPosition(position);
    const PaintRect bar = m_bar.bounds();
    RECT area{bar.x, bar.y, bar.x + bar.width, bar.y + bar.height};
    InvalidateRect(m_window, &area, FALSE);
}

void RichEditPatchNotes::paint() {
    // The strip beside the control, and the bar over it.
    paintBuffered(m_window, [this](HDC dc, const RECT& client) {
        PaintPlan plan{fillStep({0, 0, client.right, client.bottom}, kBackground)};
        for (PaintStep& step : m_bar.plan(m_hover))
            plan.push_back(std::move(step));
        drawPlan(dc, plan);
    });
}

void RichEditPatchNotes::pointer(UINT message, int x, int y) {
    if (!m_bar.visible())
        return;
    switch (message) {
    case WM_LBUTTONDOWN:
        if (contains(m_bar.handle(), x, y)) {
            m_dragging = true;
            m_grabY = y;
            m_grabTop = m_bar.handle().y;
            SetCapture(m_window);
        } else if (contains(m_bar.bounds(), x, y)) {
            // Held, the press goes on paging the same way until the handle reaches the
            // pointer, after a pause, as Qt's does.
            const int before = m_bar.position();
            scrollTo(m_bar.pagedTowards(y));
            m_paging = m_bar.position() < before ? -1 : 1;
            m_grabY = y;
            SetCapture(m_window);
            SetTimer(m_window, kRepeatTimer, kRepeatDelay, nullptr);
        }
        break;
    case WM_MOUSEMOVE: {
        if (m_dragging)
            scrollTo(m_bar.positionForHandleTop(m_grabTop + y - m_grabY));
        if (m_paging != 0)
            m_grabY = y;
        const bool over = contains(m_bar.handle(), x, y);
        if (over != m_hover) {
            m_hover = over;
            InvalidateRect(m_window, nullptr, FALSE);
        }
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_window, 0};
        TrackMouseEvent(&track);
        break;
    }
    case WM_LBUTTONUP:
        if (m_dragging || m_paging != 0)
            ReleaseCapture();
        break;
    default:
        break;
    }
}

void RichEditPatchNotes::repeatPaging() {
    if (m_paging == 0)
        return;
    SetTimer(m_window, kRepeatTimer, kRepeatInterval, nullptr);
    const int next = m_bar.pagedTowards(m_grabY);
    if ((next - m_bar.position()) * m_paging > 0)
        scrollTo(next);
}

std::string RichEditPatchNotes::linkAt(long position) const {
    for (const RtfLink& link : m_links) {
        if (position >= link.start && position < link.end) {
            const std::string url = resolveLink(m_url, link.href);
            return isOpenableLink(url) ? url : std::string();
        }
    }
    return {};
}

LRESULT CALLBACK RichEditPatchNotes::windowProc(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* view = reinterpret_cast<RichEditPatchNotes*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view && view->m_window == window)
        return view->handle(message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT RichEditPatchNotes::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kLoadMessage:
        load();
        return 0;
    case WM_SIZE:
        layout();
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_COMMAND:
        if (m_richEdit && reinterpret_cast<HWND>(lParam) == m_richEdit &&
            (HIWORD(wParam) == EN_VSCROLL || HIWORD(wParam) == EN_UPDATE)) {
            followControl();
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        // Over the bar, the wheel scrolls the page as it does over the text. What the control
        // passes on comes back here; that goes on up.
        if (m_richEdit && !m_wheeling) {
            m_wheeling = true;
            const LRESULT result = SendMessageW(m_richEdit, message, wParam, lParam);
            m_wheeling = false;
            return result;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        pointer(message, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_TIMER:
        if (wParam != kRepeatTimer)
            break;
        repeatPaging();
        return 0;
    case WM_CAPTURECHANGED: {
        m_dragging = false;
        m_paging = 0;
        KillTimer(m_window, kRepeatTimer);
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(m_window, &at);
        pointer(WM_MOUSEMOVE, at.x, at.y);
        return 0;
    }
    case WM_MOUSELEAVE:
        if (m_hover && !m_dragging) {
            m_hover = false;
            InvalidateRect(m_window, nullptr, FALSE);
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom != m_richEdit || header->code != EN_LINK)
            break;
        const auto* link = reinterpret_cast<const ENLINK*>(lParam);
        if (link->msg != WM_LBUTTONUP)
            return 0;
        std::string url;
        if (m_textPage) {
            const long end = std::min(link->chrg.cpMax, link->chrg.cpMin + kMostLinkCharacters);
            std::wstring text(static_cast<std::size_t>(std::max(0L, end - link->chrg.cpMin)) + 1,
                              L'\0');
            TEXTRANGEW range{{link->chrg.cpMin, end}, text.data()};
            SendMessageW(m_richEdit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
            url = ansiText(text.c_str());
            if (!isOpenableLink(url))
                url.clear();
        } else {
            url = linkAt(link->chrg.cpMin);
        }
        if (!url.empty())
            m_shell.open(url, "", "");
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

} // namespace velmarin
