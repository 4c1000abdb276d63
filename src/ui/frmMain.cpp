/*
 * Builds the launcher window from Qt widgets placed in twips. Each widget the logic drives is
 * wrapped in a small adapter that implements a frmMainView control interface. The constructor runs
 * build, which creates the widgets, keeps raw pointers to them and owns the adapters in Controls.
 * It then runs connectEvents, which attaches the Pointable callbacks and Qt connections through
 * those raw pointers, so that order is required. Every event reaches a std::function in m_handlers
 * only if that function is set, so events arriving before setHandlers do nothing.
 */
#include "ui/frmMain.h"

#include "codec/NumberedError.h"
#include "ui/AnsiText.h"
#include "ui/Colour.h"
#include "ui/FlatButton.h"
#include "ui/LauncherArt.h"
#include "ui/PatchNotesView.h"
#include "ui/QtMessageBox.h"
#include "ui/paint/Twips.h"
#include "ui/VelmProgressBar.h"

#include <algorithm>
#include <functional>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QTimer>
#include <climits>

namespace velmarin {

namespace {

// Layout of the window in twips (15 per pixel at 96 dots per inch).
constexpr int kWindowWidth = 8100;
constexpr int kWindowHeight = 6480;
// With 15 twips per pixel, the notes panel is 500 by 168 pixels, placed 20 pixels from the left
// and 162 from the top.
constexpr int kNotesLeft = 300, kNotesTop = 2430, kNotesWidth = 7500, kNotesHeight = 2520;
constexpr int kStartupLeft = 300, kStartupTop = 5100, kStartupWidth = 4770, kStartupHeight = 1170;
constexpr int kLaunchLeft = 5220, kLaunchTop = 5355;
// The password frame lies entirely inside the notes panel's area. It covers the panel only because
// build creates it later.
constexpr int kPasswordLeft = 4590, kPasswordTop = 2460, kPasswordWidth = 3210,
              kPasswordHeight = 1200;
// The server labels' design state: the main server selected.
constexpr int kMainServerLeft = 4860, kStaffServerLeft = 6360, kSeparatorLeft = 6240;
// The selected label sits 35 twips above an unselected one, and the separator's top lies between
// the two.
constexpr int kSelectedTop = 2080, kUnselectedTop = 2115, kSeparatorTop = 2100;
// kSelectedColour also serves as the hover text colour of every flat button.
constexpr Colour kSelectedColour = 0x80FF80, kUnselectedColour = 0xF7F7F7;

// A picture box, an image or a label: reports pointer moves and clicks to the window.
template <typename Base> class Pointable : public Base {
public:
    using Base::Base;
    // Called for each move the base widget receives. Only widgets that turn on mouse tracking
    // receive moves while no button is held.
    std::function<void()> onMouseMove;
    std::function<void()> onClick;

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        if (onMouseMove)
            onMouseMove();
        Base::mouseMoveEvent(event);
    }
    // Every press is accepted, so none reaches the parent, but only a left press arms a click.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            m_pressed = true;
        event->accept();
    }
    // A click is a left press and release over the control.
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the control's rectangle cancels the click. The pressed flag is cleared
        // in every case, so a later stray release cannot fire one.
        const bool click = event->button() == Qt::LeftButton && m_pressed &&
                           this->rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        // The handler runs last, after the widget's own state is settled, so a handler that opens
        // a modal dialog finds no pending press.
        if (click && onClick)
            onClick();
    }

private:
    bool m_pressed = false;
};

using ClickLabel = Pointable<QLabel>;

// Covers the whole window beneath every other control. Mouse tracking lets it report moves made
// with no button held.
class Backdrop : public Pointable<QWidget> {
public:
    explicit Backdrop(QWidget* parent) : Pointable<QWidget>(parent) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // m_art is kept between paints. BackdropArt::step renders again only when the size or
        // scale has changed.
        art::paintBackground(painter, size(), m_art);
    }

private:
    BackdropArt m_art;
};

class Panel : public QWidget {
public:
    Panel(QWidget* parent, QColor border) : QWidget(parent), m_border(border) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        art::paintPanel(painter, size(), m_border);
    }

private:
    QColor m_border;
};

// A clickable, hand-cursor surface that draws its pixmap unscaled at the top-left corner.
// setPixmap schedules a repaint, so a new picture appears on the next paint.
class PictureBox : public Pointable<QWidget> {
public:
    explicit PictureBox(QWidget* parent) : Pointable<QWidget>(parent) {
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }
    void setPixmap(const QPixmap& pixmap) {
        m_pixmap = pixmap;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_pixmap); }

private:
    QPixmap m_pixmap;
};

// The password box shows "*" for every character, whatever the platform's style prefers.
class PasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Horizontal measures use logicalDpiX and vertical ones logicalDpiY, because the two can differ.
int pixelsX(const QWidget& widget, int twips) {
    return Twips(widget.logicalDpiX()).toPixels(twips);
}

int pixelsY(const QWidget& widget, int twips) {
    return Twips(widget.logicalDpiY()).toPixels(twips);
}

// Adapts a QLabel to LabelControl. With autoSize set, the label is resized to its content after
// every caption or font change. The two position setters each move one coordinate and keep the
// other.
class QtLabel final : public LabelControl {
public:
    QtLabel(QLabel* label, bool autoSize) : m_label(label), m_autoSize(autoSize) {}
    void setCaption(const std::string& caption) override {
        m_label->setText(fromAnsi(caption));
        fit();
    }
    std::string caption() const override { return toAnsi(m_label->text()); }
    void setVisible(bool visible) override { m_label->setVisible(visible); }
    // Reads the label's own hidden flag, so it stays true while an enclosing frame is hidden.
    bool visible() const override { return !m_label->isHidden(); }
    void setFontBold(bool bold) override {
        QFont font = m_label->font();
        font.setBold(bold);
        m_label->setFont(font);
        fit();
    }
    void setFontSize(int points) override {
        QFont font = m_label->font();
        font.setPointSizeF(points);
        m_label->setFont(font);
        fit();
    }
    // Converts the twips to pixels with the label's vertical DPI and keeps the current x.
    void setTop(int twips) override { m_label->move(m_label->x(), pixelsY(*m_label, twips)); }
    void setLeft(int twips) override { m_label->move(pixelsX(*m_label, twips), m_label->y()); }
    void setForeColor(std::uint32_t colour) override {
        QPalette palette = m_label->palette();
        palette.setColor(QPalette::WindowText, toQColor(colour));
        m_label->setPalette(palette);
    }

private:
    void fit() {
        if (m_autoSize)
            m_label->adjustSize();
    }
    QLabel* m_label;
    bool m_autoSize;
};

// Adapts a VelmProgressBar, whose values are 32-bit, to the long-valued ProgressBarControl.
class QtProgressBar final : public ProgressBarControl {
public:
    explicit QtProgressBar(VelmProgressBar* bar) : m_bar(bar) {}
    void setMax(long max) override { m_bar->setMax(clamp(max)); }
    // Reads back the clamped value, so it can differ from what was set. For example,
    // setMax(5000000000) reads back as 2147483647.
    long max() const override { return m_bar->Max(); }
    void setValue(long value) override { m_bar->setValue(clamp(value)); }
    long value() const override { return m_bar->Value(); }
    void setVisible(bool visible) override { m_bar->setVisible(visible); }
    bool visible() const override { return !m_bar->isHidden(); }

private:
    static std::int32_t clamp(long value) {
        // A long wider than 32 bits is pinned to the nearest int32 bound rather than wrapped.
        return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    }
    VelmProgressBar* m_bar;
};

// Both launch pictures are rendered once, at the box's device pixel ratio at construction, and
// picture 0 is shown first.
class QtPictureButton final : public PictureButtonControl {
public:
    explicit QtPictureButton(PictureBox* box) : m_box(box) {
        for (int i = 0; i < 2; ++i)
            m_placeholders[static_cast<std::size_t>(i)] =
                art::launchButtonPicture(i, box->devicePixelRatioF());
        setPicture(0);
    }
    void setVisible(bool visible) override { m_box->setVisible(visible); }
    bool visible() const override { return !m_box->isHidden(); }
    void setPicture(int placeholderIndex) override {
        // Only indices 0 and 1 exist. Any other index raises a numbered SubscriptOutOfRange error
        // naming imgLaunchPlaceholders.
        if (placeholderIndex < 0 || placeholderIndex > 1)
            throw NumberedError::runtime(err::SubscriptOutOfRange, "imgLaunchPlaceholders");
        m_box->setPixmap(m_placeholders[static_cast<std::size_t>(placeholderIndex)]);
    }

private:
    PictureBox* m_box;
    std::array<QPixmap, 2> m_placeholders;
};

class QtFlatButton final : public ButtonControl {
public:
    explicit QtFlatButton(FlatButton* button) : m_button(button) {}
    void setCaption(const std::string& caption) override { m_button->setCaption(caption); }
    void setVisible(bool visible) override { m_button->setVisible(visible); }
    bool visible() const override { return !m_button->isHidden(); }
    void setEnabled(bool enabled) override { m_button->setEnabled(enabled); }
    // The button's own state, not its window's.
    bool enabled() const override { return !m_button->testAttribute(Qt::WA_ForceDisabled); }

private:
    FlatButton* m_button;
};

class QtFrame final : public FrameControl {
public:
    explicit QtFrame(QWidget* frame) : m_frame(frame) {}
    void setVisible(bool visible) override { m_frame->setVisible(visible); }
    bool visible() const override { return !m_frame->isHidden(); }

private:
    QWidget* m_frame;
};

class QtTextBox final : public TextBoxControl {
public:
    explicit QtTextBox(QLineEdit* edit) : m_edit(edit) {}
    // The platform's edit box holds text up to its first NUL.
    void setText(const std::string& text) override {
        // The view stops at the first NUL. For example, a five-byte "ab\0cd" is shown as "ab".
        m_edit->setText(fromAnsi(std::string_view(text.c_str())));
    }
    std::string text() const override { return toAnsi(m_edit->text()); }
    void setFocus() override { m_edit->setFocus(Qt::OtherFocusReason); }

private:
    QLineEdit* m_edit;
};

class QtWebView final : public WebViewControl {
public:
    explicit QtWebView(PatchNotesView* view) : m_view(view) {}
    void navigate(const std::string& url) override { m_view->Navigate(fromAnsi(url)); }

private:
    PatchNotesView* m_view;
};

// A classic timer: while enabled it ticks every interval. The next tick is armed only after
// the handler has returned, so a handler that blocks or runs the event loop is never entered
// twice.
class QtTimer final : public TimerControl {
public:
    QtTimer(QTimer* timer, std::function<void()> tick) : m_timer(timer) {
        // Single-shot, so the connected lambda alone decides whether to arm the next tick.
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this, tick = std::move(tick)] {
            // A timeout already queued when setEnabled(false) ran is dropped here.
            if (!m_enabled)
                return;
            tick();
            // Checked again because the tick may have disabled the timer. In that case it stays
            // stopped.
            if (m_enabled)
                m_timer->start();
        });
    }
    void setInterval(int milliseconds) override {
        m_timer->setInterval(milliseconds);
        // Changing the interval while enabled restarts the countdown from the new value.
        if (m_enabled)
            m_timer->start();
    }
    int interval() const override { return m_timer->interval(); }
    void setEnabled(bool enabled) override {
        m_enabled = enabled;
        // A zero or negative interval keeps the timer stopped while m_enabled stays true. A later
        // setInterval call then starts it.
        if (enabled && m_timer->interval() > 0)
            m_timer->start();
        else
            m_timer->stop();
    }
    bool enabled() const override { return m_enabled; }

private:
    QTimer* m_timer;
    bool m_enabled = false;
};

} // namespace

// The raw widget pointers belong to Qt's parent tree and are kept for wiring events. The
// unique_ptr adapters are the objects handed out by the frmMain accessors.
struct frmMain::Controls {
    Backdrop* imgBG = nullptr;
    PictureBox* cmdLaunchVmBox = nullptr;
    VelmProgressBar* picDlPatchesBar = nullptr;
    FlatButton* cmdCancelButton = nullptr;
    FlatButton* cmdPasswordOKButton = nullptr;
    // Index 0 is the main server, 1 the staff server and 2 the "-" separator.
    std::array<ClickLabel*, 3> serverLabels{};
    ClickLabel* closePasswordLabel = nullptr;
    QLineEdit* txtPasswordEdit = nullptr;
    PatchNotesView* web = nullptr;

    std::unique_ptr<QtLabel> lblCheckProgress, lblDlPatchProgress, lblClosePassword;
    std::array<std::unique_ptr<QtLabel>, 3> lblServerSelect;
    std::unique_ptr<QtProgressBar> picCheckProgress, picDlPatches;
    std::unique_ptr<QtFlatButton> cmdCancel, cmdPasswordOK;
    std::unique_ptr<QtPictureButton> cmdLaunchVm;
    std::unique_ptr<QtWebView> webPatchNotes;
    std::unique_ptr<QtFrame> fmePatchNotesLoading, fmePassword;
    std::unique_ptr<QtTextBox> txtPassword, txtWtf, txtDebug;
    std::unique_ptr<QtTimer> tmrConnect;
};

// Each of the four values is converted on its own axis. With 15 twips per pixel, 300, 2430, 7500
// and 2520 become 20, 162, 500 and 168.
QRect frmMain::twipsRect(int left, int top, int width, int height) const {
    return {pixelsX(*this, left), pixelsY(*this, top), pixelsX(*this, width),
            pixelsY(*this, height)};
}

frmMain::frmMain(PatchNotesView* webPatchNotes, QWidget* parent)
    : QWidget(parent), m_controls(std::make_unique<Controls>()) {
    build(webPatchNotes);
    connectEvents();
}

frmMain::~frmMain() = default;

// Creation order sets stacking, because a later sibling paints over an earlier one. The backdrop
// comes first so it lies beneath all, and the password frame comes after the notes so it covers
// them.
void frmMain::build(PatchNotesView* webPatchNotes) {
    Controls& c = *m_controls;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmarin Launcher"));
    setFont(art::windowFont(8));
    // A fixed size of 8100 by 6480 twips, which is 540 by 432 pixels at 15 twips per pixel; the
    // user cannot resize it.
    setFixedSize(twipsRect(0, 0, kWindowWidth, kWindowHeight).size());
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::WindowText, art::kText);
    windowPalette.setColor(QPalette::Window, art::kPanel);
    setPalette(windowPalette);

    // Sets the objectName used to identify each control, and its geometry relative to the widget's
    // parent.
    const auto place = [this](QWidget* widget, const char* name, int left, int top, int width,
                              int height) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(twipsRect(left, top, width, height));
    };
    // Plain text format keeps a caption containing markup characters from being read as rich text.
    const auto label = [&](QWidget* parent, const char* name, const char* caption, int left,
                           int top, int width, int height) {
        auto* widget = new ClickLabel(fromAnsi(caption), parent);
        place(widget, name, left, top, width, height);
        widget->setTextFormat(Qt::PlainText);
        return widget;
    };

    auto* picBg = new QWidget(this);
    place(picBg, "picBg", 0, 0, kWindowWidth, kWindowHeight);
    c.imgBG = new Backdrop(picBg);
    place(c.imgBG, "imgBG", 0, 0, kWindowWidth, kWindowHeight);

    // Patch notes, covered by the loading frame until the page has loaded.
    auto* notes = new Panel(this, art::kPanelBorder);
    place(notes, "fmePatchNotesBG", kNotesLeft, kNotesTop, kNotesWidth, kNotesHeight);
    c.web = webPatchNotes;
    // The web view is reparented into the notes panel, which makes the window its owner.
    c.web->setParent(notes);
    // Inset by 15 twips on every side of the panel.
    place(c.web, "webPatchNotes", 15, 15, kNotesWidth - 30, kNotesHeight - 30);
    c.web->setStyleSheet(
        QStringLiteral("QTextBrowser { background: #1b1f25; color: #e4e6e9; border: none;"
                       " selection-background-color: #3f8f5a; padding: 6px 8px; }"
                       "QScrollBar:vertical { background: #1b1f25; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: #3a414b; border-radius: 3px;"
                       " min-height: 24px; }"
                       "QScrollBar::handle:vertical:hover { background: #4f5865; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"));
    // Same rectangle as the web view and created after it, so it hides the notes until
    // fmePatchNotesLoading is hidden.
    auto* loading = new QWidget(notes);
    place(loading, "fmePatchNotesLoading", 15, 15, kNotesWidth - 30, kNotesHeight - 30);
    // A plain QWidget does not fill its background on its own. Without this, the notes underneath
    // would show through.
    loading->setAutoFillBackground(true);
    QPalette loadingPalette = loading->palette();
    loadingPalette.setColor(QPalette::Window, QColor(0x1B, 0x1F, 0x25));
    loading->setPalette(loadingPalette);
    QLabel* loadingLabel = label(loading, "lblLoadingPatchNotes", "Loading please wait...", 0, 0,
                                 kNotesWidth - 30, kNotesHeight - 30);
    loadingLabel->setAlignment(Qt::AlignCenter);
    loadingLabel->setPalette(windowPalette);
    loadingLabel->setStyleSheet(QStringLiteral("color: #a9b0ba;"));

    // Server choice.
    const char* serverCaptions[] = {"Main Server", "Staff Server", "-"};
    const int serverLefts[] = {kMainServerLeft, kStaffServerLeft, kSeparatorLeft};
    const int serverTops[] = {kSelectedTop, kUnselectedTop, kSeparatorTop};
    // Label 0 gets the selected look: 10 points, bold, kSelectedColour. The other two get 8
    // points, regular, kUnselectedColour. Because they are auto-sized, each label's 600 by 240
    // twips is replaced by its content's size as soon as the font changes.
    for (int i = 0; i < 3; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Names take the form "lblServerSelect(0)" through "lblServerSelect(2)".
        const std::string name = "lblServerSelect(" + std::to_string(i) + ")";
        c.serverLabels[index] =
            label(this, name.c_str(), serverCaptions[i], serverLefts[i], serverTops[i], 600, 240);
        c.lblServerSelect[index] = std::make_unique<QtLabel>(c.serverLabels[index], true);
        c.lblServerSelect[index]->setFontSize(i == 0 ? 10 : 8);
        c.lblServerSelect[index]->setFontBold(i == 0);
        c.lblServerSelect[index]->setForeColor(i == 0 ? kSelectedColour : kUnselectedColour);
    }
    c.serverLabels[0]->setToolTip(QStringLiteral("Set the download server as the Main Server."));
    c.serverLabels[1]->setToolTip(QStringLiteral(
        "Set download server as Staff Server. (Password protected, only for Velmarin Staff)"));
    c.serverLabels[0]->setCursor(Qt::PointingHandCursor);
    c.serverLabels[1]->setCursor(Qt::PointingHandCursor);

    // Progress of the check and of the downloads.
    auto* startup = new Panel(this, art::kPanelBorder);
    place(startup, "fmeStartup", kStartupLeft, kStartupTop, kStartupWidth, kStartupHeight);
    // The width leaves a 180-twip margin on both sides of the 4770-twip frame.
    QLabel* check = label(startup, "lblCheckProgress", "Click Launch Velmarin to begin..", 180, 105,
                          kStartupWidth - 360, 255);
    // Not auto-sized, so long progress text keeps the fixed width.
    c.lblCheckProgress = std::make_unique<QtLabel>(check, false);
    auto* checkBar = new VelmProgressBar(startup);
    place(checkBar, "picCheckProgress", 180, 405, 3600, 135);
    c.picCheckProgress = std::make_unique<QtProgressBar>(checkBar);
    QLabel* download = label(startup, "lblDlPatchProgress", "Downloading - ...", 180, 630,
                             kStartupWidth - 360, 255);
    download->setStyleSheet(QStringLiteral("color: #a9b0ba;"));
    // The download label and its bar start hidden, and the logic shows them through
    // lblDlPatchProgress and picDlPatches.
    download->hide();
    c.lblDlPatchProgress = std::make_unique<QtLabel>(download, false);
    c.picDlPatchesBar = new VelmProgressBar(startup);
    place(c.picDlPatchesBar, "picDlPatches", 180, 915, 3600, 135);
    c.picDlPatchesBar->hide();
    c.picDlPatches = std::make_unique<QtProgressBar>(c.picDlPatchesBar);

    // Every flat button shares these colours and differs only in placement and caption.
    const auto flatButton = [&](QWidget* parent, const char* name, const char* caption, int left,
                                int top, int width, int height) {
        auto* button = new FlatButton(parent);
        place(button, name, left, top, width, height);
        button->setBackColor(rgbColour(0x2A, 0x2F, 0x37));
        button->setBorderColor(rgbColour(0x4A, 0x51, 0x5C));
        button->setForeColor(rgbColour(0xE4, 0xE6, 0xE9));
        button->setForeOver(kSelectedColour);
        button->setCaption(caption);
        return button;
    };
    c.cmdCancelButton = flatButton(startup, "cmdCancel", "Abort", 3870, 825, 720, 285);
    // Abort starts disabled.
    c.cmdCancelButton->setEnabled(false);
    c.cmdCancel = std::make_unique<QtFlatButton>(c.cmdCancelButton);

    c.cmdLaunchVmBox = new PictureBox(this);
    // kLaunchButtonSize is in pixels. Times 15 it becomes twips, so that place scales it like the
    // rest of the layout.
    place(c.cmdLaunchVmBox, "cmdLaunchVm", kLaunchLeft, kLaunchTop,
          art::kLaunchButtonSize.width() * 15, art::kLaunchButtonSize.height() * 15);
    c.cmdLaunchVm = std::make_unique<QtPictureButton>(c.cmdLaunchVmBox);
    // The launch button stays hidden until the logic shows it.
    c.cmdLaunchVmBox->hide();

    // Staff password entry.
    auto* password = new QWidget(this);
    place(password, "fmePassword", kPasswordLeft, kPasswordTop, kPasswordWidth, kPasswordHeight);
    // The border colour carries alpha 160, so it is drawn translucent.
    auto* shape = new Panel(password, QColor(0x80, 0xFF, 0x80, 160));
    place(shape, "shpPassword", 0, 0, kPasswordWidth, kPasswordHeight);
    label(password, "lblPasword", "Enter Password", 180, 150, 2400, 255);
    c.closePasswordLabel =
        label(password, "lblClosePassword", "X", kPasswordWidth - 330, 90, 240, 255);
    c.closePasswordLabel->setAlignment(Qt::AlignCenter);
    c.closePasswordLabel->setToolTip(QStringLiteral("Cancel"));
    c.closePasswordLabel->setCursor(Qt::PointingHandCursor);
    c.lblClosePassword = std::make_unique<QtLabel>(c.closePasswordLabel, false);
    c.txtPasswordEdit = new QLineEdit(password);
    place(c.txtPasswordEdit, "txtPassword", 180, 540, 2040, 330);
    // The masking character comes from the PasswordStyle set at the end of build.
    c.txtPasswordEdit->setEchoMode(QLineEdit::Password);
    c.txtPasswordEdit->setToolTip(QStringLiteral("Enter BETA password."));
    c.txtPasswordEdit->setStyleSheet(
        QStringLiteral("QLineEdit { background: #0f1114; color: #f7f7f7; border: 1px solid #4a515c;"
                       " padding: 1px 4px; }"));
    c.txtPassword = std::make_unique<QtTextBox>(c.txtPasswordEdit);
    c.cmdPasswordOKButton = flatButton(password, "cmdPasswordOK", "OK", 2340, 540, 690, 330);
    c.cmdPasswordOK = std::make_unique<QtFlatButton>(c.cmdPasswordOKButton);
    password->hide();
    c.fmePassword = std::make_unique<QtFrame>(password);

    // The data-folder path, kept where the folder preparation reads it again.
    const auto hiddenTextBox = [this](const char* name) {
        auto* hidden = new QLineEdit(this);
        hidden->setObjectName(QString::fromLatin1(name));
        hidden->hide();
        return std::make_unique<QtTextBox>(hidden);
    };
    c.txtWtf = hiddenTextBox("txtWtf");
    c.txtDebug = hiddenTextBox("txtDebug");

    c.webPatchNotes = std::make_unique<QtWebView>(c.web);
    c.fmePatchNotesLoading = std::make_unique<QtFrame>(loading);
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("tmrConnect"));
    // The tick looks up m_handlers each time, so a handler set after construction is used.
    c.tmrConnect = std::make_unique<QtTimer>(timer, [this] {
        if (m_handlers.tmrConnect_Timer)
            m_handlers.tmrConnect_Timer();
    });

    // Made last so that it outlives the password box when the window goes.
    auto* passwordStyle = new PasswordStyle;
    // setStyle does not take ownership of the style, so parenting it to the window is what deletes
    // it.
    passwordStyle->setParent(this);
    c.txtPasswordEdit->setStyle(passwordStyle);
}

void frmMain::connectEvents() {
    Controls& c = *m_controls;
    // Builds a forwarder from a pointer to a handler member. It reads m_handlers when called, not
    // when built, so setHandlers can replace the handlers at any time.
    const auto call = [this](std::function<void()> frmMainHandlers::*handler) {
        return [this, handler] {
            if (m_handlers.*handler)
                (m_handlers.*handler)();
        };
    };
    c.imgBG->onMouseMove = call(&frmMainHandlers::imgBG_MouseMove);
    c.cmdLaunchVmBox->onMouseMove = call(&frmMainHandlers::cmdLaunchVm_MouseMove);
    c.cmdLaunchVmBox->onClick = call(&frmMainHandlers::cmdLaunchVm_Click);
    c.closePasswordLabel->onClick = call(&frmMainHandlers::lblClosePassword_Click);
    // The separator, index 2, also forwards its clicks, with its own index.
    for (int i = 0; i < 3; ++i) {
        c.serverLabels[static_cast<std::size_t>(i)]->onClick = [this, i] {
            if (m_handlers.lblServerSelect_Click)
                m_handlers.lblServerSelect_Click(i);
        };
    }
    // The window is the connection context, so these connections end when the window is destroyed.
    connect(c.cmdCancelButton, &FlatButton::Click, this, call(&frmMainHandlers::cmdCancel_Click));
    connect(c.cmdPasswordOKButton, &FlatButton::Click, this,
            call(&frmMainHandlers::cmdPasswordOK_Click));
    // The URL reaches the handler converted to an ANSI string.
    connect(c.web, &PatchNotesView::NavigateComplete, this, [this](const QString& url) {
        if (m_handlers.webPatchNotes_NavigateComplete)
            m_handlers.webPatchNotes_NavigateComplete(toAnsi(url));
    });
    // Lets eventFilter see the password box's key presses before the box does.
    c.txtPasswordEdit->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the password box is swallowed and confirms, as a click on OK does.
    if (watched == m_controls->txtPasswordEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_handlers.cmdPasswordOK_Click)
                m_handlers.cmdPasswordOK_Click();
            // Returning true keeps the key from the line edit. Both the main Return key and keypad
            // Enter are taken.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // The handler runs first, and the close is then accepted whatever it does, so it cannot cancel
    // the close.
    if (m_handlers.Form_Unload)
        m_handlers.Form_Unload();
    event->accept();
}

MsgResult frmMain::MsgBox(const std::string& prompt, int style, const std::string& title) {
    return showMessageBox(this, prompt, style, title);
}

void frmMain::setCaption(const std::string& title) {
    setWindowTitle(fromAnsi(title));
}

// Each accessor returns an adapter created in build, valid for the window's lifetime.
LabelControl& frmMain::lblCheckProgress() {
    return *m_controls->lblCheckProgress;
}
ProgressBarControl& frmMain::picCheckProgress() {
    return *m_controls->picCheckProgress;
}
LabelControl& frmMain::lblDlPatchProgress() {
    return *m_controls->lblDlPatchProgress;
}
ProgressBarControl& frmMain::picDlPatches() {
    return *m_controls->picDlPatches;
}
ButtonControl& frmMain::cmdCancel() {
    return *m_controls->cmdCancel;
}
PictureButtonControl& frmMain::cmdLaunchVm() {
    return *m_controls->cmdLaunchVm;
}
WebViewControl& frmMain::webPatchNotes() {
    return *m_controls->webPatchNotes;
}
FrameControl& frmMain::fmePatchNotesLoading() {
    return *m_controls->fmePatchNotesLoading;
}
LabelControl& frmMain::lblServerSelect(int index) {
    // Only 0 to 2 exist. Any other index raises a numbered SubscriptOutOfRange error.
    if (index < 0 || index > 2)
        throw NumberedError::runtime(err::SubscriptOutOfRange, "lblServerSelect");
    return *m_controls->lblServerSelect[static_cast<std::size_t>(index)];
}
FrameControl& frmMain::fmePassword() {
    return *m_controls->fmePassword;
}
TextBoxControl& frmMain::txtPassword() {
    return *m_controls->txtPassword;
}
ButtonControl& frmMain::cmdPasswordOK() {
    return *m_controls->cmdPasswordOK;
}
LabelControl& frmMain::lblClosePassword() {
    return *m_controls->lblClosePassword;
}
TextBoxControl& frmMain::txtWtf() {
    return *m_controls->txtWtf;
}
TextBoxControl& frmMain::txtDebug() {
    return *m_controls->txtDebug;
}
TimerControl& frmMain::tmrConnect() {
    return *m_controls->tmrConnect;
}
// Returns the widget itself, so values set through it skip the 32-bit clamp of picDlPatches.
VelmProgressBar& frmMain::picDlPatchesBar() {
    return *m_controls->picDlPatchesBar;
}

} // namespace velmarin
