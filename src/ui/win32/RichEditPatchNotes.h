#pragma once

#include "startup/frmMainView.h"
#include "ui/core/HtmlToRtf.h"
#include "ui/paint/ScrollBarModel.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace velmarin {

class InternetTransfer;
class Shell;

// webPatchNotes on Windows: a read-only rich edit control in a child window of its own, fed
// the page as RTF (HtmlToRtf), in the Linux view's colours, text size and padding. The control
// has no scroll bar of its own: the view's window draws the Linux view's slim one beside it
// (ScrollBarModel), shown only while the page is taller than the view. The page comes
// through the Internet transfer component; navigate returns at once and the fetch runs from the
// message loop, as a web view navigates in the background. While it waits for the web host the
// window's messages are pumped, and a newer navigation (or the window closing) ends it: only
// the page asked for last is shown and completes. A clicked link opens in the player's browser
// through the shell.
class RichEditPatchNotes final : public WebViewControl {
public:
    // `inet` and `shell` stay the caller's and must outlive the view; the view sets the
    // transfer's yield.
    RichEditPatchNotes(InternetTransfer& inet, Shell& shell);
    ~RichEditPatchNotes() override;
    RichEditPatchNotes(const RichEditPatchNotes&) = delete;
    RichEditPatchNotes& operator=(const RichEditPatchNotes&) = delete;

    // Creates the view as a visible child of `parent` at `bounds` (parent client pixels).
    // False when no rich edit library loads or the windows cannot be made.
    bool create(HWND parent, const RECT& bounds, int controlId);
    HWND window() const { return m_window; }
    HWND richEdit() const { return m_richEdit; }
    // The slim scroll bar as it stands, in the view window's pixels.
    const ScrollBarModel& scrollBar() const { return m_bar; }

    // Raised from the message loop when a page, or the page that says why it could not be
    // fetched, is shown.
    void setNavigateComplete(std::function<void(const std::string& url)> handler) {
        m_navigateComplete = std::move(handler);
    }

    void navigate(const std::string& url) override;

    // Shows a page's bytes as fetched from `url`: HTML converted, anything else as text.
    void showPage(const std::string& url, std::string_view bytes);

    // What a click at character `position` opens: the link's resolved address, or "" when
    // there is none or it is no web or mail address.
    std::string linkAt(long position) const;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void load();
    void whileFetching();
    void stream(const RtfPage& page);
    // Sizes the control and its text area for the view's size, with the scroll bar beside it
    // when the page needs one.
    void layout();
    // The control `width` wide, its text `rightSpace` pixels from its right edge.
    void place(int width, int rightSpace);
    // How far the control scrolls: its bottom position, found by scrolling there unseen.
    int scrollMaximum();
    int scrollPosition() const;
    void scrollTo(int position);
    // Moves the bar's handle to where the control has scrolled.
    void followControl();
    void paint();
    void pointer(UINT message, int x, int y);
    void repeatPaging();

    InternetTransfer& m_inet;
    Shell& m_shell;
    std::function<void(const std::string&)> m_navigateComplete;
    HWND m_window = nullptr;
    HWND m_richEdit = nullptr;
    std::string m_pendingUrl;
    std::string m_url;
    std::vector<RtfLink> m_links;
    bool m_textPage = false;
    bool m_fetching = false;
    ScrollBarModel m_bar;
    bool m_measuring = false;
    bool m_hover = false;
    bool m_dragging = false;
    bool m_wheeling = false;
    // While a press on the track is held: -1 paging up, 1 down.
    int m_paging = 0;
    // Where the pointer pressed the handle; while paging, where the pointer is.
    int m_grabY = 0;
    int m_grabTop = 0;
};

} // namespace velmarin
