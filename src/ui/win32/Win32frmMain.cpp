/*
 * Builds the launcher's main window from Win32 pieces: a top-level painted panel holding child
 * panels, windowless labels, progress bars, flat and picture buttons, edit boxes, the patch-notes
 * area and a timer, all laid out in twips converted to pixels at 96 dots per inch. Each custom
 * child derives from Window, whose one window procedure finds the C++ object through the window's
 * user data and calls its handle. Clicks, moves, ticks and closing reach the form's logic through
 * the frmMainHandlers kept in Parts; the lambdas read them at call time, so setHandlers may come
 * after construction, and empty handlers are skipped. placeOf and windowOf answer from the places
 * recorded while the constructor builds the window.
 */
#include "ui/win32/Win32frmMain.h"

#include "codec/NumberedError.h"
#include "platform/win32/Win32Text.h"
#include "ui/paint/BackdropArt.h"
#include "ui/paint/FlatButtonModel.h"
#include "ui/paint/ProgressBarModel.h"
#include "ui/paint/Twips.h"
#include "ui/win32/GdiPaint.h"
#include "ui/win32/RichEditPatchNotes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace velmarin {

namespace {

// Layout of the window in twips (15 per pixel at 96 dots per inch); the same as the Qt window.
constexpr int kWindowWidth = 8100;
constexpr int kWindowHeight = 6480;
constexpr int kNotesLeft = 300, kNotesTop = 2430, kNotesWidth = 7500, kNotesHeight = 2520;
constexpr int kStartupLeft = 300, kStartupTop = 5100, kStartupWidth = 4770, kStartupHeight = 1170;
// Given as pixels times 15, so twipsRect turns them back into exactly 172 by 44 pixels.
constexpr int kLaunchLeft = 5220, kLaunchTop = 5355;
constexpr int kLaunchWidth = 172 * 15, kLaunchHeight = 44 * 15;
constexpr int kPasswordLeft = 4590, kPasswordTop = 2460, kPasswordWidth = 3210,
              kPasswordHeight = 1200;
constexpr int kMainServerLeft = 4860, kStaffServerLeft = 6360, kSeparatorLeft = 6240;
constexpr int kSelectedTop = 2080, kUnselectedTop = 2115, kSeparatorTop = 2100;
constexpr Colour kSelectedColour = 0x80FF80, kUnselectedColour = 0xF7F7F7;

constexpr Colour kText = rgbColour(0xF7, 0xF7, 0xF7);
constexpr Colour kDimText = rgbColour(0xA9, 0xB0, 0xBA);
constexpr Colour kAccent = rgbColour(0x80, 0xFF, 0x80);
constexpr Colour kPanel = rgbColour(0x16, 0x19, 0x1E);
constexpr Colour kPanelTop = rgbColour(0x18, 0x1C, 0x21);
constexpr Colour kPanelBorder = rgbColour(0x2E, 0x33, 0x3B);
constexpr Colour kNotesBackground = rgbColour(0x1B, 0x1F, 0x25);
constexpr Colour kEditBackground = rgbColour(0x0F, 0x11, 0x14);
constexpr const char* kFontFace = "Verdana";

// The only timer id used: Timer arms it on the main window, and Panel passes WM_TIMER to onTimer
// only for this id.
constexpr UINT_PTR kConnectTimer = 1;
// Panel consumes this message and returns 0 without acting on it.
constexpr UINT kNavigateDone = WM_APP + 1;
// Registered once by registerClass; every Window-derived child and the main window are created
// with it.
const wchar_t* const kClassName = L"VelmarinControl";

COLORREF colorRef(Colour c) {
    return RGB(redOf(c), greenOf(c), blueOf(c));
}

// Linear blend per channel, step out of steps; steps is raised to at least 1 so 0 cannot divide.
// Integer division truncates, e.g. red 0x16 toward 0x80 at 5 of 8 gives 22 + 106*5/8 = 22 + 66 =
// 88.
Colour mix(Colour a, Colour b, int step, int steps) {
    const auto channel = [&](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(x + (y - x) * step / std::max(steps, 1));
    };
    return rgbColour(channel(redOf(a), redOf(b)), channel(greenOf(a), greenOf(b)),
                     channel(blueOf(a), blueOf(b)));
}

// A vertical gradient, one band per row.
void gradient(HDC dc, const RECT& r, Colour top, Colour bottom) {
    // mix is given rows - 1 steps so the first row is exactly top and the last exactly bottom:
    // with 3 rows, y 0, 1 and 2 give top, halfway and bottom; a single row gives top.
    const int rows = r.bottom - r.top;
    for (int y = 0; y < rows; ++y) {
        const RECT row{r.left, r.top + y, r.right, r.top + y + 1};
        // The stock DC brush takes its colour from SetDCBrushColor, so no brush is created or
        // freed per row.
        SetDCBrushColor(dc, colorRef(mix(top, bottom, y, rows - 1)));
        FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }
}

void frame(HDC dc, const RECT& r, Colour colour) {
    SetDCBrushColor(dc, colorRef(colour));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Letter spacing may be a fraction of a pixel, which SetTextCharacterExtra cannot give: each
// letter's advance is set, the fractions carried along.
void spacedText(HDC dc, const BackdropText& spaced) {
    HFONT font = createPlanFont(dc, kFontFace, spaced.points, true);
    const HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colorRef(spaced.colour));
    SetBkMode(dc, TRANSPARENT);
    // Baseline alignment makes spaced.baseline the y of the text's baseline, not of its top.
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_BASELINE);
    const std::wstring wide = wideText(spaced.text);
    const int count = static_cast<int>(wide.size());
    std::vector<INT> ends(wide.size());
    SIZE size{};
    // ends receives each character's cumulative extent, so ends[i] - ends[i-1] is the width of
    // character i alone.
    GetTextExtentExPointW(dc, wide.c_str(), count, 0, nullptr, ends.data(), &size);
    std::vector<INT> advances(wide.size());
    INT previous = 0;
    // Each advance is the glyph's width plus lround((i+1)*s) - lround(i*s), so rounding never
    // drifts: with s 0.8 the extras run 1, 1, 0, 1, adding 3 pixels after four letters, the
    // rounded 3.2.
    for (std::size_t i = 0; i < advances.size(); ++i) {
        const double before = static_cast<double>(i) * spaced.spacing;
        advances[i] = ends[i] - previous +
                      static_cast<INT>(std::lround(before + spaced.spacing) - std::lround(before));
        previous = ends[i];
    }
    ExtTextOutW(dc, static_cast<int>(std::lround(spaced.x)),
                static_cast<int>(std::lround(spaced.baseline)), 0, nullptr, wide.c_str(),
                static_cast<UINT>(count), advances.data());
    // Alignment and font are restored before the font is deleted, so the DC never holds a deleted
    // object.
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, old);
    DeleteObject(font);
}

// imgBG: the backdrop's art, then the product's name as the Qt window writes it.
void paintBackdrop(HDC dc, const RECT& all, BackdropArt& art) {
    // The art is asked for a frame sized to the client area and drawn as a single plan step; the
    // texts go on top.
    drawPlan(dc, {art.step(all.right - all.left, all.bottom - all.top)});
    for (const BackdropText& text : kBackdropTexts)
        spacedText(dc, text);
}

// The caption as the Qt picture writes it: letter-spaced, centred between the play mark and
// the face's right end, over a faint light shadow a pixel down.
void paintLaunchCaption(HDC dc, const RECT& r, Colour face) {
    constexpr const char* kCaption = "LAUNCH VELMARIN";
    constexpr double kPoints = 8, kSpacing = 0.8;
    const TextExtent extent = planTextExtent(dc, kCaption, kFontFace, kPoints, true);
    // The measured width plus 0.8 pixel per character: the 15 characters of the caption add 12
    // pixels.
    const double width = extent.width + kSpacing * static_cast<double>(std::strlen(kCaption));
    // The caption is centred between 31.5 pixels from the left, past the play mark drawn to x 28,
    // and 5.5 pixels from the right.
    const double left = r.left + 31.5, right = r.right - 5.5;
    const double x = left + (right - left - width) / 2;
    // Centres the text box vertically, then moves down by the ascent to reach the baseline.
    const double baseline = (r.top + r.bottom - extent.height) / 2.0 + extent.ascent;
    // The shadow, one pixel lower and the face tinted 90/255 toward white, is drawn first so the
    // dark caption covers it.
    spacedText(dc, {kCaption, x, baseline + 1, kPoints, kSpacing,
                    mix(face, rgbColour(0xFF, 0xFF, 0xFF), 90, 255)});
    spacedText(dc, {kCaption, x, baseline, kPoints, kSpacing, rgbColour(0x0F, 0x3B, 0x1F)});
}

// imgLaunchPlaceholders: 0 the launch button's picture, 1 its hover picture.
void paintLaunchPicture(HDC dc, const RECT& r, int placeholder) {
    const bool hover = placeholder == 1;
    const Colour top = hover ? rgbColour(0x9A, 0xF5, 0xAE) : rgbColour(0x72, 0xDD, 0x8C);
    const Colour middle = hover ? rgbColour(0x5C, 0xD0, 0x7C) : rgbColour(0x45, 0xB5, 0x66);
    const Colour bottom = hover ? rgbColour(0x3A, 0xAE, 0x5E) : rgbColour(0x2B, 0x8E, 0x4C);
    // The whole rectangle is filled dark first so the corners outside the rounded face show that
    // colour.
    SetDCBrushColor(dc, colorRef(rgbColour(0x0E, 0x10, 0x13)));
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    // Inset a pixel on each side with 12-pixel corner ellipses; used as the clip for the gradients
    // and then as the outline.
    HRGN face = CreateRoundRectRgn(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 12, 12);
    SelectClipRgn(dc, face);
    // Two gradients meet at the middle row: top to middle above it, middle to bottom below.
    const int half = (r.top + r.bottom) / 2;
    gradient(dc, {r.left, r.top, r.right, half}, top, middle);
    gradient(dc, {r.left, half, r.right, r.bottom}, middle, bottom);
    // The light line along the top, half on each of the two rows it straddles.
    for (int row = r.top + 2; row <= r.top + 3; ++row) {
        const RECT line{r.left + 8, row, r.right - 8, row + 1};
        // The colour the gradient already has at this row, tinted toward white, so the line keeps
        // the face's hue.
        const Colour under = mix(top, middle, row - r.top, half - r.top);
        SetDCBrushColor(dc, colorRef(mix(under, rgbColour(0xFF, 0xFF, 0xFF), hover ? 60 : 45, 255)));
        FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }
    // The clip is removed before framing so FrameRgn can draw on the region's edge.
    SelectClipRgn(dc, nullptr);
    SetDCBrushColor(dc, colorRef(hover ? kAccent : rgbColour(0x17, 0x5C, 0x30)));
    // A 1-pixel border, accent green while hovered and dark green otherwise.
    FrameRgn(dc, face, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)), 1, 1);
    DeleteObject(face);
    const int cy = (r.top + r.bottom) / 2;
    HBRUSH mark = CreateSolidBrush(RGB(0x0F, 0x3B, 0x1F));
    const HGDIOBJ oldBrush = SelectObject(dc, mark);
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    // A triangle 12 pixels wide and 14 high, centred on the button's middle row.
    const POINT play[] = {{16, cy - 7}, {28, cy}, {16, cy + 7}};
    Polygon(dc, play, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(mark);
    // middle is passed as the face colour the caption's shadow is tinted from.
    paintLaunchCaption(dc, r, middle);
}

// A child window's C++ side: the window procedure hands every message to it.
class Window {
public:
    // User data is cleared first, so messages sent while the window is destroyed take the
    // DefWindowProcW path in procedure instead of reaching this object.
    virtual ~Window() {
        if (m_hwnd != nullptr) {
            SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
            DestroyWindow(m_hwnd);
        }
    }
    HWND hwnd() const { return m_hwnd; }
    // Reads the window's own WS_VISIBLE bit, so it is true for a shown child even while a parent
    // is hidden.
    bool shown() const { return (GetWindowLongW(m_hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }
    // SW_SHOWNA shows the window without activating it.
    void show(bool visible) { ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE); }

    // WM_NCCREATE carries the object pointer given to CreateWindowExW by create; it is stored in
    // the user data and m_hwnd is set, so m_hwnd is valid before CreateWindowExW returns. Messages
    // before it find no pointer and go to DefWindowProcW.
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
            auto* self = static_cast<Window*>(create->lpCreateParams);
            self->m_hwnd = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self == nullptr)
            return DefWindowProcW(hwnd, message, w, l);
        return self->handle(message, w, l);
    }

protected:
    void create(HWND parent, const RECT& r, DWORD style, DWORD exStyle = 0) {
        // The return value is not kept: m_hwnd was already set during WM_NCCREATE. WS_CHILD is
        // added only when there is a parent.
        CreateWindowExW(exStyle, kClassName, L"", style | (parent ? WS_CHILD : 0), r.left, r.top,
                        r.right - r.left, r.bottom - r.top, parent, nullptr,
                        GetModuleHandleW(nullptr), this);
    }
    virtual LRESULT handle(UINT message, WPARAM w, LPARAM l) {
        return DefWindowProcW(m_hwnd, message, w, l);
    }

    HWND m_hwnd = nullptr;
};

// A function-local static, so the class is registered on the first call only; the result is not
// checked.
void registerClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Window::procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        // The class's arrow cursor; Panel over clickable labels and PictureButton replace it in
        // WM_SETCURSOR.
        wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

// Every layout value in this file goes through a 96 dots-per-inch conversion, 15 twips per pixel.
int pixels(int twips) {
    return Twips(96).toPixels(twips);
}

// Each value is converted on its own and right and bottom are sums, so a width converts the same
// wherever it stands: the notes area 300, 2430, 7500, 2520 becomes RECT{20, 162, 520, 330}.
RECT twipsRect(int left, int top, int width, int height) {
    return RECT{pixels(left), pixels(top), pixels(left) + pixels(width),
                pixels(top) + pixels(height)};
}

class Panel;

// A windowless label, drawn by its panel.
class Label final : public LabelControl {
public:
    // fit runs at once, so an auto-sized label is measured before it is first painted.
    Label(Panel& owner, std::string caption, RECT place, bool autoSize, bool centred)
        : m_owner(owner), m_caption(std::move(caption)), m_place(place), m_autoSize(autoSize),
          m_centred(centred) {
        fit();
    }
    void setCaption(const std::string& caption) override {
        // Held up to its first NUL, as a label's text is.
        m_caption = caption.c_str();
        fit();
    }
    std::string caption() const override { return m_caption; }
    void setVisible(bool visible) override {
        m_visible = visible;
        changed();
    }
    bool visible() const override { return m_visible; }
    void setFontBold(bool bold) override {
        m_bold = bold;
        fit();
    }
    void setFontSize(int points) override {
        m_points = points;
        fit();
    }
    // Keeps the label's height; only its top moves.
    void setTop(int twips) override {
        const LONG height = m_place.bottom - m_place.top;
        m_place.top = pixels(twips);
        m_place.bottom = m_place.top + height;
        changed();
    }
    // Keeps the label's width; only its left moves.
    void setLeft(int twips) override {
        const LONG width = m_place.right - m_place.left;
        m_place.left = pixels(twips);
        m_place.right = m_place.left + width;
        changed();
    }
    void setForeColor(std::uint32_t colour) override {
        m_colour = colour;
        changed();
    }

    const RECT& place() const { return m_place; }
    // Hidden labels draw nothing, and labelAt skips them too, so they cannot be clicked.
    void paint(HDC dc) const {
        if (!m_visible)
            return;
        PaintStep text;
        text.kind = m_centred ? PaintStep::Kind::TextCentred : PaintStep::Kind::TextTop;
        text.rect = {m_place.left, m_place.top, m_place.right - m_place.left,
                     m_place.bottom - m_place.top};
        if (!m_centred) {
            // Left-aligned: the text's own width from the label's left.
            HDC screen = GetDC(nullptr);
            const TextExtent extent =
                planTextExtent(screen, m_caption, kFontFace, m_points, m_bold);
            ReleaseDC(nullptr, screen);
            text.rect.width = std::min(text.rect.width, extent.width);
        }
        text.colour = resolveColour(m_colour);
        text.text = m_caption;
        text.fontFace = kFontFace;
        text.fontPoints = m_points;
        text.bold = m_bold;
        drawPlan(dc, {text});
    }

    std::function<void()> onClick;

private:
    // Only auto-sized labels grow or shrink to their text, from their top-left corner; every
    // change still repaints the owner.
    void fit() {
        if (m_autoSize) {
            HDC screen = GetDC(nullptr);
            const TextExtent extent = planTextExtent(screen, m_caption, kFontFace, m_points, m_bold);
            ReleaseDC(nullptr, screen);
            m_place.right = m_place.left + extent.width;
            m_place.bottom = m_place.top + extent.height;
        }
        changed();
    }
    void changed();

    Panel& m_owner;
    std::string m_caption;
    RECT m_place;
    bool m_autoSize;
    bool m_centred;
    bool m_visible = true;
    bool m_bold = false;
    // Default size and colour until setFontSize and setForeColor change them.
    double m_points = 8;
    Colour m_colour = kText;
};

// A window with a painted background and windowless labels on it: the main window, the
// panels and frames.
class Panel : public Window {
public:
    enum class Look { Backdrop, Panel, Solid, Password };

    // Clipping children and siblings keeps the panel's painting off the child windows above it.
    // WS_VISIBLE is the default; the password panel passes 0 and starts hidden, and the main
    // window passes its frame style without it.
    Panel(HWND parent, const RECT& r, Look look, DWORD style = WS_VISIBLE)
        : m_look(look) {
        create(parent, r, style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    }

    // Labels are held by unique_ptr, so the reference returned stays valid as more labels are
    // added.
    Label& label(std::string caption, RECT place, bool autoSize = false, bool centred = false) {
        m_labels.push_back(
            std::make_unique<Label>(*this, std::move(caption), place, autoSize, centred));
        return *m_labels.back();
    }
    // No erase is asked for: WM_ERASEBKGND returns 1 because paint covers the whole client area.
    void invalidate() const { InvalidateRect(m_hwnd, nullptr, FALSE); }

    std::function<void()> onMouseMove;
    std::function<void()> onClose;
    std::function<void()> onTimer;
    std::function<void(HWND)> onEditColour;

protected:
    LRESULT handle(UINT message, WPARAM w, LPARAM l) override {
        switch (message) {
        case WM_PAINT:
            paintBuffered(m_hwnd, [this](HDC dc, const RECT& all) { paint(dc, all); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            if (onMouseMove)
                onMouseMove();
            return 0;
        case WM_LBUTTONDOWN:
            // The label under the press is remembered and the mouse captured, so the release
            // arrives even off the panel.
            m_pressed = labelAt(l);
            SetCapture(m_hwnd);
            return 0;
        case WM_LBUTTONUP: {
            ReleaseCapture();
            // A click needs press and release on the same visible label; m_pressed is cleared
            // either way.
            Label* pressed = std::exchange(m_pressed, nullptr);
            if (pressed != nullptr && pressed == labelAt(l) && pressed->onClick)
                pressed->onClick();
            return 0;
        }
        // The hand shows only in the client area over a label with a click handler; anything else
        // breaks to the default, which shows the class arrow.
        case WM_SETCURSOR: {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(m_hwnd, &at);
            const Label* over = labelAt(MAKELPARAM(at.x, at.y));
            if (LOWORD(l) == HTCLIENT && over != nullptr && over->onClick) {
                SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))); // IDC_HAND
                return TRUE;
            }
            break;
        }
        // Edit children, such as the password box, draw light text on the dark edit colour; the
        // returned DC brush has that colour set on their DC.
        case WM_CTLCOLOREDIT: {
            HDC dc = reinterpret_cast<HDC>(w);
            SetTextColor(dc, colorRef(kText));
            SetBkColor(dc, colorRef(kEditBackground));
            SetDCBrushColor(dc, colorRef(kEditBackground));
            return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
        }
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(w);
            SetTextColor(dc, colorRef(kDimText));
            SetBkColor(dc, colorRef(kNotesBackground));
            SetDCBrushColor(dc, colorRef(kNotesBackground));
            return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
        }
        // Only the connect timer's id reaches onTimer.
        case WM_TIMER:
            if (w == kConnectTimer && onTimer)
                onTimer();
            return 0;
        case kNavigateDone:
            return 0;
        // Form_Unload runs through onClose before the window is destroyed.
        case WM_CLOSE:
            if (onClose)
                onClose();
            DestroyWindow(m_hwnd);
            return 0;
        // Only the top-level window, having no parent, posts the quit that ends runMessageLoop.
        // m_hwnd is cleared so the Window destructor does not destroy it again and Label::changed
        // stops invalidating.
        case WM_DESTROY:
            if (GetParent(m_hwnd) == nullptr)
                PostQuitMessage(0);
            m_hwnd = nullptr;
            return 0;
        default:
            break;
        }
        return Window::handle(message, w, l);
    }

private:
    // The look's background first, then labels in the order added, later ones over earlier.
    void paint(HDC dc, const RECT& all) const {
        switch (m_look) {
        case Look::Backdrop:
            paintBackdrop(dc, all, m_backdrop);
            break;
        case Look::Panel:
            gradient(dc, all, kPanelTop, kPanel);
            frame(dc, all, kPanelBorder);
            break;
        case Look::Password:
            gradient(dc, all, kPanelTop, kPanel);
            // mix(kPanel, kAccent, 5, 8) gives red 22 + 106*5/8 = 88, green 25 + 230*5/8 = 168 and
            // blue 30 + 98*5/8 = 91.
            frame(dc, all, mix(kPanel, kAccent, 5, 8));
            break;
        case Look::Solid:
            SetDCBrushColor(dc, colorRef(kNotesBackground));
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
            break;
        }
        for (const auto& label : m_labels)
            label->paint(dc);
    }
    Label* labelAt(LPARAM l) const {
        // Coordinates are read as signed shorts, as they are negative when a captured pointer is
        // left of or above the window.
        const POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        // Searched from the last label added, the one painted on top, skipping hidden ones.
        for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it) {
            if ((*it)->visible() && PtInRect(&(*it)->place(), at))
                return it->get();
        }
        return nullptr;
    }

    Look m_look;
    // Mutable because the const paint asks it for its next frame through step.
    mutable BackdropArt m_backdrop;
    std::vector<std::unique_ptr<Label>> m_labels;
    Label* m_pressed = nullptr;
};

// Does nothing once the panel's window is gone, as m_hwnd is nulled in WM_DESTROY.
void Label::changed() {
    if (m_owner.hwnd() != nullptr)
        m_owner.invalidate();
}

class ProgressBar final : public Window, public ProgressBarControl {
public:
    ProgressBar(HWND parent, const RECT& r, bool visible) {
        // The bar starts shown only when asked; the download bar starts hidden.
        create(parent, r, visible ? WS_VISIBLE : 0);
    }
    void setMax(long max) override {
        // The maximum is pinned to the int32_t range before reaching the model.
        m_model.setMax(clamp(max));
        changed();
    }
    long max() const override { return m_model.max(); }
    void setValue(long value) override {
        // A download sets the same value for every kilobyte until the percentage moves.
        if (std::min(clamp(value), m_model.max()) == m_model.value())
            return;
        m_model.setValue(clamp(value));
        changed();
    }
    long value() const override { return m_model.value(); }
    void setVisible(bool visible) override { show(visible); }
    bool visible() const override { return shown(); }

protected:
    LRESULT handle(UINT message, WPARAM w, LPARAM l) override {
        if (message == WM_PAINT) {
            paintBuffered(m_hwnd, [this](HDC dc, const RECT& all) {
                // Drawn at the client width; all.right is that width because a client rectangle
                // starts at 0.
                drawPlan(dc, ProgressBarModel::plan(m_model.picture(all.right), all.right,
                                                    all.bottom, kPanel));
            });
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
        return Window::handle(message, w, l);
    }

private:
    // Values outside int32_t are pinned to its ends, never wrapped.
    static std::int32_t clamp(long value) {
        return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    }
    // Repaints only when the picture at the current width differs from the one shown, so a value
    // change that moves no pixel costs no paint.
    void changed() {
        RECT all;
        GetClientRect(m_hwnd, &all);
        ProgressBarModel::Picture next = m_model.picture(all.right);
        if (next == m_shown)
            return;
        m_shown = std::move(next);
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
    ProgressBarModel m_model;
    ProgressBarModel::Picture m_shown;
};

// Measured with the button model's font on the screen DC; the model is given the size with the
// caption.
FlatButtonModel::Size captionExtent(const std::string& text, bool bold) {
    HDC screen = GetDC(nullptr);
    const TextExtent extent = planTextExtent(screen, text, FlatButtonModel::kFontFace,
                                             FlatButtonModel::kFontPoints, bold);
    ReleaseDC(nullptr, screen);
    return {extent.width, extent.height};
}

class FlatButton final : public Window, public ButtonControl {
public:
    FlatButton(HWND parent, const RECT& r, const std::string& caption) {
        create(parent, r, WS_VISIBLE);
        m_model.resize({r.right - r.left, r.bottom - r.top});
        m_model.setBackColor(rgbColour(0x2A, 0x2F, 0x37));
        m_model.setBorderColor(rgbColour(0x4A, 0x51, 0x5C));
        m_model.setForeColor(rgbColour(0xE4, 0xE6, 0xE9));
        m_model.setForeOver(kSelectedColour);
        m_model.setCaption(caption, captionExtent(caption, false));
    }
    void setCaption(const std::string& caption) override {
        m_model.setCaption(caption, captionExtent(caption, m_model.textBold()));
        repaint();
    }
    void setVisible(bool visible) override {
        // The model is told the pointer has left before the button is hidden or disabled, as it
        // will get no mouse messages from which to learn it.
        if (!visible)
            leave();
        show(visible);
    }
    bool visible() const override { return shown(); }
    void setEnabled(bool enabled) override {
        if (!enabled)
            leave();
        EnableWindow(m_hwnd, enabled);
        m_model.setEnabled(enabled);
        repaint();
    }
    bool enabled() const override { return m_model.enabled(); }

    std::function<void()> onClick;

protected:
    LRESULT handle(UINT message, WPARAM w, LPARAM l) override {
        switch (message) {
        case WM_PAINT:
            paintBuffered(m_hwnd, [this](HDC dc, const RECT&) { drawPlan(dc, m_model.plan()); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_MOUSEMOVE:
            // Only the first move after entering asks for one WM_MOUSELEAVE and tells the model
            // the pointer entered; m_hovered keeps later moves from repeating it.
            if (!m_hovered) {
                m_hovered = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hwnd, 0};
                TrackMouseEvent(&track);
                m_model.enter();
                repaint();
            }
            return 0;
        case WM_MOUSELEAVE:
            m_hovered = false;
            // While this button holds the capture, a press is in progress and the model is not
            // told of the leave.
            if (GetCapture() != m_hwnd)
                leave();
            return 0;
        case WM_LBUTTONDOWN:
            SetCapture(m_hwnd);
            m_model.press();
            repaint();
            return 0;
        case WM_LBUTTONUP: {
            // The capture is read before ReleaseCapture clears it; a click needs both the capture
            // and a release inside the client area.
            const bool captured = GetCapture() == m_hwnd;
            ReleaseCapture();
            RECT all;
            GetClientRect(m_hwnd, &all);
            const POINT at{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
            m_model.release();
            repaint();
            if (captured && PtInRect(&all, at) && onClick)
                onClick();
            return 0;
        }
        default:
            break;
        }
        return Window::handle(message, w, l);
    }

private:
    void leave() {
        m_model.leave();
        repaint();
    }
    void repaint() { InvalidateRect(m_hwnd, nullptr, FALSE); }

    // The model lays out at 96 dots per inch, matching the twips conversion.
    FlatButtonModel m_model{96};
    bool m_hovered = false;
};

class PictureButton final : public Window, public PictureButtonControl {
public:
    // Created with style 0, so the launch button starts hidden.
    PictureButton(HWND parent, const RECT& r) { create(parent, r, 0); }
    void setVisible(bool visible) override { show(visible); }
    bool visible() const override { return shown(); }
    void setPicture(int placeholderIndex) override {
        // Only pictures 0 and 1 exist; anything else raises the numbered subscript error, named
        // after the picture array.
        if (placeholderIndex < 0 || placeholderIndex > 1)
            throw NumberedError::runtime(err::SubscriptOutOfRange, "imgLaunchPlaceholders");
        m_picture = placeholderIndex;
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
    int picture() const { return m_picture; }

    std::function<void()> onMouseMove;
    std::function<void()> onClick;

protected:
    LRESULT handle(UINT message, WPARAM w, LPARAM l) override {
        switch (message) {
        case WM_PAINT:
            paintBuffered(m_hwnd,
                          [this](HDC dc, const RECT& all) { paintLaunchPicture(dc, all, m_picture); });
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32649))); // IDC_HAND
            return TRUE;
        case WM_MOUSEMOVE:
            if (onMouseMove)
                onMouseMove();
            return 0;
        // No capture is taken: the release must come to this window for onClick to run.
        case WM_LBUTTONDOWN:
            m_pressed = true;
            return 0;
        case WM_LBUTTONUP:
            if (std::exchange(m_pressed, false) && onClick)
                onClick();
            return 0;
        default:
            break;
        }
        return Window::handle(message, w, l);
    }

private:
    int m_picture = 0;
    bool m_pressed = false;
};

class Frame final : public FrameControl {
public:
    explicit Frame(Panel& panel) : m_panel(panel) {}
    // A frame is the panel it wraps; its visibility is that window's.
    void setVisible(bool visible) override { m_panel.show(visible); }
    bool visible() const override { return m_panel.shown(); }

private:
    Panel& m_panel;
};

class TextBox final : public TextBoxControl {
public:
    TextBox(HWND parent, const RECT& r, DWORD style) {
        // A stock EDIT control rather than a Window, so the parent's WM_CTLCOLOREDIT gives its
        // colours.
        m_edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_AUTOHSCROLL | style, r.left,
                                 r.top, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    }
    // The edit box holds text up to its first NUL.
    void setText(const std::string& text) override {
        SetWindowTextW(m_edit, wideText(text.c_str()).c_str());
    }
    std::string text() const override {
        // One extra wide character for the terminator GetWindowTextW writes, trimmed off before
        // the text is converted.
        const int length = GetWindowTextLengthW(m_edit);
        std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(m_edit, wide.data(), length + 1);
        wide.resize(static_cast<std::size_t>(length));
        return ansiText(wide);
    }
    void setFocus() override { SetFocus(m_edit); }
    HWND hwnd() const { return m_edit; }

private:
    HWND m_edit = nullptr;
};

class WebView final : public WebViewControl {
public:
    explicit WebView(Win32PatchNotes& notes) : m_notes(notes) {}
    // Navigation goes to whichever notes area was passed to the form.
    void navigate(const std::string& url) override { m_notes.navigate(url); }

private:
    Win32PatchNotes& m_notes;
};

// A classic timer: while enabled it ticks every interval. The next tick is armed only after
// the handler has returned, so a handler that blocks or runs the message loop is never
// entered twice.
class Timer final : public TimerControl {
public:
    explicit Timer(HWND owner) : m_owner(owner) {}
    void setInterval(int milliseconds) override {
        m_interval = milliseconds;
        arm();
    }
    int interval() const override { return m_interval; }
    void setEnabled(bool enabled) override {
        m_enabled = enabled;
        arm();
    }
    bool enabled() const override { return m_enabled; }

    // The timer is stopped before the handler runs, so no tick comes while the handler pumps
    // messages; m_ticking keeps setInterval and setEnabled inside it from arming, and arm runs
    // once it returns. A disabled timer just stays stopped.
    void tick(const std::function<void()>& handler) {
        KillTimer(m_owner, kConnectTimer);
        if (!m_enabled)
            return;
        m_ticking = true;
        if (handler)
            handler();
        m_ticking = false;
        arm();
    }

private:
    // Arms only when enabled with a positive interval; an interval of 0 leaves the timer stopped.
    void arm() {
        KillTimer(m_owner, kConnectTimer);
        if (m_enabled && m_interval > 0 && !m_ticking)
            SetTimer(m_owner, kConnectTimer, static_cast<UINT>(m_interval), nullptr);
    }
    HWND m_owner;
    int m_interval = 0;
    bool m_enabled = false;
    bool m_ticking = false;
};

// Enter in the password box confirms, as a click on OK does, and is not typed.
LRESULT CALLBACK passwordProcedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    // The edit's own procedure, saved as a window property when the constructor replaced it.
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, L"VelmarinEdit"));
    // Return is consumed on both key down and character, so it is never typed; the confirmation
    // runs only on key down, once per press.
    if ((message == WM_KEYDOWN || message == WM_CHAR) && w == VK_RETURN) {
        if (message == WM_KEYDOWN) {
            // Points at Parts::confirmPassword, set as a property by the constructor.
            auto* confirm = static_cast<std::function<void()>*>(GetPropW(hwnd, L"VelmarinOK"));
            if (confirm != nullptr && *confirm)
                (*confirm)();
        }
        return 0;
    }
    return CallWindowProcW(previous, hwnd, message, w, l);
}

} // namespace

// Owns every control. The panels are declared together and destroyed in reverse, so the password,
// startup, loading and notes panels go before the main window.
struct Win32frmMain::Parts {
    explicit Parts(Win32PatchNotes& patchNotes) : notes(patchNotes) {}

    frmMainHandlers handlers;
    Win32PatchNotes& notes;
    std::unique_ptr<Win32MessageBoxes> boxes;
    std::unique_ptr<Panel> window, notesPanel, loading, startup, password;
    std::unique_ptr<ProgressBar> picCheckProgress, picDlPatches;
    std::unique_ptr<FlatButton> cmdCancel, cmdPasswordOK;
    std::unique_ptr<PictureButton> cmdLaunchVm;
    std::unique_ptr<TextBox> txtPassword, txtWtf, txtDebug;
    std::unique_ptr<Frame> fmePatchNotesLoading, fmePassword;
    std::unique_ptr<WebView> web;
    std::unique_ptr<Timer> tmrConnect;
    Label* lblCheckProgress = nullptr;
    Label* lblDlPatchProgress = nullptr;
    Label* lblClosePassword = nullptr;
    // Indexes 0 to 2: main server, staff server and the separator.
    std::array<Label*, 3> lblServerSelect{};
    std::function<void()> confirmPassword;
    // Places for placeOf: the window that draws the control, and its rectangle there.
    std::map<std::string, std::pair<HWND, RECT>> places;

    // Runs the chosen handler only when one is set.
    template <typename F> void call(std::function<F> frmMainHandlers::*handler) {
        if (handlers.*handler)
            (handlers.*handler)();
    }
};

Win32frmMain::Win32frmMain(Win32PatchNotes& webPatchNotes, Win32MessageBoxes::ShowBox showBox)
    : m_parts(std::make_unique<Parts>(webPatchNotes)) {
    // Registration must come before any window of the class is made.
    registerClass();
    Parts& p = *m_parts;
    p.boxes = std::make_unique<Win32MessageBoxes>("Velmarin", showBox);

    // The client area is the window's size in twips; the frame comes around it.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // The client area is 540 by 432 pixels (8100 and 6480 twips); AdjustWindowRectEx grows it to
    // the framed size.
    RECT outer = twipsRect(0, 0, kWindowWidth, kWindowHeight);
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    p.window = std::make_unique<Panel>(
        nullptr, RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + outer.right - outer.left,
                      CW_USEDEFAULT + outer.bottom - outer.top},
        Panel::Look::Backdrop, style);
    HWND main = p.window->hwnd();
    // Sets the true outer size while keeping the position Windows picked.
    SetWindowPos(main, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    setCaption("Velmarin Launcher");
    // Records each named control's owner window and rectangle, in the owner's client pixels, for
    // placeOf and windowOf.
    const auto place = [&](const std::string& name, HWND owner, const RECT& r) {
        p.places[name] = {owner, r};
    };

    // Patch notes, covered by the loading frame until the page has loaded.
    const RECT notesRect = twipsRect(kNotesLeft, kNotesTop, kNotesWidth, kNotesHeight);
    p.notesPanel = std::make_unique<Panel>(main, notesRect, Panel::Look::Panel);
    place("fmePatchNotesBG", main, notesRect);
    // One pixel (15 twips) inside the notes panel on each side, so its frame stays visible: 498 by
    // 166 pixels.
    const RECT inner = twipsRect(15, 15, kNotesWidth - 30, kNotesHeight - 30);
    p.notes.create(p.notesPanel->hwnd(), inner);
    place("webPatchNotes", p.notesPanel->hwnd(), inner);
    // Forwards the notes area's completion to the form logic's handler, looked up at each
    // completion.
    p.notes.onNavigateComplete = [this](const std::string& url) {
        if (m_parts->handlers.webPatchNotes_NavigateComplete)
            m_parts->handlers.webPatchNotes_NavigateComplete(url);
    };
    p.loading = std::make_unique<Panel>(p.notesPanel->hwnd(), inner, Panel::Look::Solid);
    place("fmePatchNotesLoading", p.notesPanel->hwnd(), inner);
    // The text fills the loading frame and is centred in it.
    Label& loadingText = p.loading->label("Loading please wait...",
                                          RECT{0, 0, inner.right - inner.left,
                                               inner.bottom - inner.top},
                                          false, true);
    loadingText.setForeColor(kDimText);
    p.fmePatchNotesLoading = std::make_unique<Frame>(*p.loading);
    p.web = std::make_unique<WebView>(p.notes);

    // Server choice, in its design state: the main server selected.
    const char* captions[] = {"Main Server", "Staff Server", "-"};
    const int lefts[] = {kMainServerLeft, kStaffServerLeft, kSeparatorLeft};
    const int tops[] = {kSelectedTop, kUnselectedTop, kSeparatorTop};
    for (int i = 0; i < 3; ++i) {
        // 40 by 16 pixels to start; auto-sizing then fits each place to its text. The main server
        // is 10-point bold in the selected colour, the others 8-point, and each click passes its
        // index, the separator's included.
        Label& server = p.window->label(captions[i], twipsRect(lefts[i], tops[i], 600, 240), true);
        server.setFontSize(i == 0 ? 10 : 8);
        server.setFontBold(i == 0);
        server.setForeColor(i == 0 ? kSelectedColour : kUnselectedColour);
        server.onClick = [this, i] {
            if (m_parts->handlers.lblServerSelect_Click)
                m_parts->handlers.lblServerSelect_Click(i);
        };
        p.lblServerSelect[static_cast<std::size_t>(i)] = &server;
    }

    // Progress of the check and of the downloads.
    const RECT startupRect = twipsRect(kStartupLeft, kStartupTop, kStartupWidth, kStartupHeight);
    p.startup = std::make_unique<Panel>(main, startupRect, Panel::Look::Panel);
    place("fmeStartup", main, startupRect);
    HWND startup = p.startup->hwnd();
    // 180 twips in from each side: 4410 twips, 294 pixels wide.
    p.lblCheckProgress = &p.startup->label("Click Launch Velmarin to begin..",
                                           twipsRect(180, 105, kStartupWidth - 360, 255));
    const RECT checkBar = twipsRect(180, 405, 3600, 135);
    p.picCheckProgress = std::make_unique<ProgressBar>(startup, checkBar, true);
    place("picCheckProgress", startup, checkBar);
    p.lblDlPatchProgress = &p.startup->label("Downloading - ...",
                                             twipsRect(180, 630, kStartupWidth - 360, 255));
    p.lblDlPatchProgress->setForeColor(kDimText);
    p.lblDlPatchProgress->setVisible(false);
    const RECT downloadBar = twipsRect(180, 915, 3600, 135);
    p.picDlPatches = std::make_unique<ProgressBar>(startup, downloadBar, false);
    place("picDlPatches", startup, downloadBar);
    const RECT cancel = twipsRect(3870, 825, 720, 285);
    p.cmdCancel = std::make_unique<FlatButton>(startup, cancel, "Abort");
    // Abort starts disabled.
    p.cmdCancel->setEnabled(false);
    p.cmdCancel->onClick = [this] { m_parts->call(&frmMainHandlers::cmdCancel_Click); };
    place("cmdCancel", startup, cancel);

    const RECT launch = twipsRect(kLaunchLeft, kLaunchTop, kLaunchWidth, kLaunchHeight);
    p.cmdLaunchVm = std::make_unique<PictureButton>(main, launch);
    p.cmdLaunchVm->onMouseMove = [this] { m_parts->call(&frmMainHandlers::cmdLaunchVm_MouseMove); };
    p.cmdLaunchVm->onClick = [this] { m_parts->call(&frmMainHandlers::cmdLaunchVm_Click); };
    place("cmdLaunchVm", main, launch);
    p.window->onMouseMove = [this] { m_parts->call(&frmMainHandlers::imgBG_MouseMove); };

    // Staff password entry.
    const RECT passwordRect = twipsRect(kPasswordLeft, kPasswordTop, kPasswordWidth, kPasswordHeight);
    // Style 0: the password panel starts hidden.
    p.password = std::make_unique<Panel>(main, passwordRect, Panel::Look::Password, 0);
    place("fmePassword", main, passwordRect);
    HWND password = p.password->hwnd();
    p.password->label("Enter Password", twipsRect(180, 150, 2400, 255));
    // The close mark sits 330 twips in from the right: 2880 twips, 192 pixels from the panel's
    // left.
    const RECT close = twipsRect(kPasswordWidth - 330, 90, 240, 255);
    p.lblClosePassword = &p.password->label("X", close, false, true);
    place("lblClosePassword", password, close);
    p.lblClosePassword->onClick = [this] {
        m_parts->call(&frmMainHandlers::lblClosePassword_Click);
    };
    const RECT edit = twipsRect(180, 540, 2040, 330);
    p.txtPassword = std::make_unique<TextBox>(password, edit, WS_VISIBLE | WS_BORDER | ES_PASSWORD);
    // Each typed character shows as an asterisk.
    SendMessageW(p.txtPassword->hwnd(), EM_SETPASSWORDCHAR, '*', 0);
    place("txtPassword", password, edit);
    p.confirmPassword = [this] { m_parts->call(&frmMainHandlers::cmdPasswordOK_Click); };
    // The address is stable because Parts lives on the heap for the form's lifetime.
    SetPropW(p.txtPassword->hwnd(), L"VelmarinOK", &p.confirmPassword);
    // SetWindowLongPtrW installs passwordProcedure and returns the edit's previous procedure,
    // which is stored for passwordProcedure to forward every other message to.
    SetPropW(p.txtPassword->hwnd(), L"VelmarinEdit",
             reinterpret_cast<HANDLE>(SetWindowLongPtrW(
                 p.txtPassword->hwnd(), GWLP_WNDPROC,
                 reinterpret_cast<LONG_PTR>(&passwordProcedure))));
    const RECT ok = twipsRect(2340, 540, 690, 330);
    p.cmdPasswordOK = std::make_unique<FlatButton>(password, ok, "OK");
    p.cmdPasswordOK->onClick = [this] { m_parts->call(&frmMainHandlers::cmdPasswordOK_Click); };
    place("cmdPasswordOK", password, ok);
    p.fmePassword = std::make_unique<Frame>(*p.password);

    // The data-folder path, kept where the folder preparation reads it again.
    p.txtWtf = std::make_unique<TextBox>(main, RECT{0, 0, 10, 10}, 0);
    p.txtDebug = std::make_unique<TextBox>(main, RECT{0, 0, 10, 10}, 0);

    p.tmrConnect = std::make_unique<Timer>(main);
    // Each tick of the connect timer runs tmrConnect_Timer as it stands at that moment, through
    // Timer::tick.
    p.window->onTimer = [this] {
        m_parts->tmrConnect->tick(m_parts->handlers.tmrConnect_Timer);
    };
    // The close box runs Form_Unload before Panel destroys the window.
    p.window->onClose = [this] { m_parts->call(&frmMainHandlers::Form_Unload); };
}

Win32frmMain::~Win32frmMain() {
    // The properties are removed here, while the edit and confirmPassword still exist, before
    // m_parts is destroyed.
    if (m_parts->txtPassword) {
        HWND edit = m_parts->txtPassword->hwnd();
        RemovePropW(edit, L"VelmarinOK");
        RemovePropW(edit, L"VelmarinEdit");
    }
}

void Win32frmMain::setHandlers(frmMainHandlers handlers) {
    // Replaces all handlers at once; each lambda set in the constructor reads them when it fires.
    m_parts->handlers = std::move(handlers);
}

HWND Win32frmMain::hwnd() const {
    return m_parts->window->hwnd();
}

void Win32frmMain::show() {
    // The main window was made without WS_VISIBLE; it appears here and UpdateWindow paints it at
    // once.
    ShowWindow(hwnd(), SW_SHOW);
    UpdateWindow(hwnd());
}

void Win32frmMain::runMessageLoop() {
    MSG message;
    // Ends on WM_QUIT, which GetMessageW reports as 0, and on its error value -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void Win32frmMain::pumpMessages() {
    MSG message;
    // Handles only what is already queued, then returns.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // A WM_QUIT taken here is posted again so the outer GetMessageW loop still sees it and
            // ends.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

PaintRect Win32frmMain::placeOf(const std::string& name) const {
    const Parts& p = *m_parts;
    RECT r{};
    HWND owner = hwnd();
    // Matches exactly "lblServerSelect(" plus one digit and one more character, 18 in all; the
    // digit is at index 16. at throws for any digit outside 0 to 2, and the label's current place
    // is used, after moves and auto-sizing.
    if (name.rfind("lblServerSelect(", 0) == 0 && name.size() == 18) {
        const int index = name[16] - '0';
        r = p.lblServerSelect.at(static_cast<std::size_t>(index))->place();
    } else if (const auto found = p.places.find(name); found != p.places.end()) {
        owner = found->second.first;
        r = found->second.second;
    } else {
        // Unknown names give an empty PaintRect.
        return {};
    }
    // In the main window's client coordinates.
    POINT corner{r.left, r.top};
    // From the owner's client pixels to the main window's; for controls the main window owns the
    // point is unchanged.
    MapWindowPoints(owner, hwnd(), &corner, 1);
    return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}

HWND Win32frmMain::windowOf(const std::string& name) const {
    const auto found = m_parts->places.find(name);
    if (found == m_parts->places.end())
        return nullptr;
    // Child windows stand at their place in their owner; find the one there.
    const RECT& r = found->second.second;
    // Looks one pixel inside the recorded top-left corner of the owner. Hidden children are not
    // skipped, and where no child covers the point the owner itself is returned, as for the
    // windowless close label.
    return ChildWindowFromPointEx(found->second.first, POINT{r.left + 1, r.top + 1},
                                  CWP_SKIPTRANSPARENT);
}

MsgResult Win32frmMain::MsgBox(const std::string& prompt, int style, const std::string& title) {
    return m_parts->boxes->MsgBox(prompt, style, title);
}

void Win32frmMain::setCaption(const std::string& title) {
    SetWindowTextW(hwnd(), wideText(title).c_str());
}

LabelControl& Win32frmMain::lblCheckProgress() {
    return *m_parts->lblCheckProgress;
}
ProgressBarControl& Win32frmMain::picCheckProgress() {
    return *m_parts->picCheckProgress;
}
LabelControl& Win32frmMain::lblDlPatchProgress() {
    return *m_parts->lblDlPatchProgress;
}
ProgressBarControl& Win32frmMain::picDlPatches() {
    return *m_parts->picDlPatches;
}
ButtonControl& Win32frmMain::cmdCancel() {
    return *m_parts->cmdCancel;
}
PictureButtonControl& Win32frmMain::cmdLaunchVm() {
    return *m_parts->cmdLaunchVm;
}
WebViewControl& Win32frmMain::webPatchNotes() {
    return *m_parts->web;
}
FrameControl& Win32frmMain::fmePatchNotesLoading() {
    return *m_parts->fmePatchNotesLoading;
}
LabelControl& Win32frmMain::lblServerSelect(int index) {
    // Only indexes 0 to 2 exist; others raise the numbered subscript error.
    if (index < 0 || index > 2)
        throw NumberedError::runtime(err::SubscriptOutOfRange, "lblServerSelect");
    return *m_parts->lblServerSelect[static_cast<std::size_t>(index)];
}
FrameControl& Win32frmMain::fmePassword() {
    return *m_parts->fmePassword;
}
TextBoxControl& Win32frmMain::txtPassword() {
    return *m_parts->txtPassword;
}
ButtonControl& Win32frmMain::cmdPasswordOK() {
    return *m_parts->cmdPasswordOK;
}
LabelControl& Win32frmMain::lblClosePassword() {
    return *m_parts->lblClosePassword;
}
TextBoxControl& Win32frmMain::txtWtf() {
    return *m_parts->txtWtf;
}
TextBoxControl& Win32frmMain::txtDebug() {
    return *m_parts->txtDebug;
}
TimerControl& Win32frmMain::tmrConnect() {
    return *m_parts->tmrConnect;
}

void RichEditNotesArea::create(HWND parent, const RECT& area) {
    // Created with control id 0 inside the notes panel.
    m_view.create(parent, area, 0);
    // The view's completion is passed on to onNavigateComplete, which the form sets after this
    // create and which is checked at each completion.
    m_view.setNavigateComplete([this](const std::string& url) {
        if (onNavigateComplete)
            onNavigateComplete(url);
    });
}

void RichEditNotesArea::navigate(const std::string& url) {
    m_view.navigate(url);
}

} // namespace velmarin
