/*
 * Drives the launcher's main window, frmMain, through Qt's event loop against a loopback web host,
 * with a real curl transfer behind its patch-notes browser. The fixture builds the window and
 * records its events through frmMainHandlers, a set of std::function slots passed in with
 * setHandlers. Where start-up behaviour matters, a frmMainStartup built over the window, its state
 * and fake platform services is wired into those slots. Other tests cover the window's controls
 * directly: clicks, hover looks, twip positions, text boxes and timer re-entry. The tests also
 * cover mapping message-box style bits to Qt icons, buttons and results.
 */
#include "ui/frmMain.h"

#include "UiTestApp.h"
#include "codec/NumberedError.h"
#include "net/CurlTransfer.h"
#include "platform/posix/PosixProfileStrings.h"
#include "startup/StartupFakes.h"
#include "startup/frmMainStartup.h"
#include "support/FakeExit.h"
#include "support/ParamName.h"
#include "support/ScratchFolder.h"
#include "support/TestHttpServer.h"
#include "ui/FlatButton.h"
#include "ui/PatchNotesView.h"
#include "ui/QtMessageBox.h"
#include "ui/VelmProgressBar.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::string kNotesPath = "/client/patchnotes/patchnotes.xml";

// Runs the event loop until `done` or five seconds have passed.
bool waitFor(const std::function<bool()>& done) {
    // Polls done between event-loop slices of at most 20 ms. The final call means a condition met
    // right at the deadline still counts. A false result after five seconds lets an ASSERT fail
    // instead of hanging the run.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Discards every log line the start-up logic writes.
struct NoLog : LogSink {
    void WriteLog(const std::string&) override {}
};

// The window over a real page transfer, with its start-up logic and a loopback web host.
class frmMainTest : public testing::Test {
protected:
    // The destructor body deletes the window before any member is destroyed, so the window and any
    // fetch it runs are gone before pageTransfer and web go away.
    test::TestHttpServer web;
    CurlTransfer pageTransfer{std::chrono::seconds(5)};
    frmMain* window = nullptr;
    std::vector<std::string> events;

    // What the window's start-up logic works with: an empty install, no log.
    test::ScratchFolder install;
    ProcessTexts texts{install.path(), "Radirudu-VE", ""};
    frmMainState state;
    NoLog log;
    PosixProfileStrings profiles;
    test::FakeFolders folders;
    test::FakeProcessInfo process;
    test::FakeExit exit;

    // Builds a fresh frmMainStartup each time over the fixture's window, state, texts and fakes;
    // the window must already exist, which the constructor ensures.
    frmMainStartup startupLogic(frmMainHooks hooks) {
        return frmMainStartup(*window, state, texts, {log, profiles, folders, process, exit},
                              std::move(hooks));
    }

    frmMainTest() {
        // A QApplication has to exist before any widget is made.
        test::ensureApplication();
        window = new frmMain(new PatchNotesBrowser(pageTransfer));
    }
    ~frmMainTest() override { delete window; }

    // Looks a control up by its object name. A missing one is reported by name as a test failure,
    // and the null pointer is still returned to the caller.
    template <typename T = QWidget> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string labelText(const char* name) const {
        return control<QLabel>(name)->text().toStdString();
    }
    QTextBrowser* page() const { return control<QTextBrowser>("webPatchNotesPage"); }

    // Every event of the window, recorded by name.
    frmMainHandlers recordingHandlers() {
        frmMainHandlers h;
        // record captures each name by value, so every handler keeps its own label after record
        // returns.
        const auto record = [this](std::string name) {
            return [this, name] {
                events.push_back(name);
            };
        };
        h.tmrConnect_Timer = record("tmrConnect_Timer");
        h.webPatchNotes_NavigateComplete = [this](const std::string& url) {
            events.push_back("NavigateComplete " + url);
        };
        h.cmdLaunchVm_Click = record("cmdLaunchVm_Click");
        h.cmdPasswordOK_Click = record("cmdPasswordOK_Click");
        h.cmdCancel_Click = record("cmdCancel_Click");
        h.lblServerSelect_Click = [this](int index) {
            events.push_back("lblServerSelect_Click " + std::to_string(index));
        };
        h.lblClosePassword_Click = record("lblClosePassword_Click");
        h.Form_Unload = record("Form_Unload");
        return h;
    }
};

TEST_F(frmMainTest, LoadSequenceShowsThePatchNotesThenTheLaunchButton) {
    web.serve(kNotesPath, test::TestReply(200, "<html><body><h2>Patch 2.5.31</h2>"
                                               "<p>Fixed the world map.</p></body></html>"));
    frmMainHooks hooks;
    const std::string address = web.url(kNotesPath);
    // The update engine's startupConnect ends by showing the patch notes; that is all this
    // window needs of it.
    hooks.startupConnect = [&] {
        window->webPatchNotes().navigate(address);
    };
    frmMainStartup startup = startupLogic(std::move(hooks));
    frmMainHandlers handlers;
    // Ticks go to the start-up logic. The later checks need that logic to call startupConnect and
    // switch the timer off.
    handlers.tmrConnect_Timer = [&] {
        startup.tmrConnect_Timer();
    };
    // Mirrors the load sequence's ending: hide the loading frame, then show the launch button.
    // waitFor below watches the launch button, so both steps have run once it returns.
    handlers.webPatchNotes_NavigateComplete = [&](const std::string& url) {
        events.push_back("NavigateComplete " + url);
        window->fmePatchNotesLoading().setVisible(false);
        window->cmdLaunchVm().setVisible(true);
    };
    window->setHandlers(handlers);

    // As designed, before the load sequence.
    EXPECT_EQ(window->windowTitle().toStdString(), "Velmarin Launcher");
    EXPECT_EQ(labelText("lblCheckProgress"), "Click Launch Velmarin to begin..");
    EXPECT_EQ(labelText("lblDlPatchProgress"), "Downloading - ...");
    EXPECT_EQ(labelText("lblLoadingPatchNotes"), "Loading please wait...");
    EXPECT_EQ(labelText("lblServerSelect(0)"), "Main Server");
    EXPECT_EQ(labelText("lblServerSelect(1)"), "Staff Server");
    EXPECT_EQ(labelText("lblServerSelect(2)"), "-");
    EXPECT_EQ(labelText("lblPasword"), "Enter Password");
    EXPECT_EQ(labelText("lblClosePassword"), "X");
    EXPECT_EQ(control<FlatButton>("cmdCancel")->Caption(), "Abort");
    EXPECT_FALSE(window->cmdCancel().enabled());
    EXPECT_TRUE(window->cmdCancel().visible());
    EXPECT_EQ(control<FlatButton>("cmdPasswordOK")->Caption(), "OK");
    EXPECT_FALSE(window->lblDlPatchProgress().visible());
    EXPECT_FALSE(window->picDlPatches().visible());
    EXPECT_TRUE(window->picCheckProgress().visible());
    EXPECT_EQ(window->picCheckProgress().value(), -1);
    EXPECT_FALSE(window->cmdLaunchVm().visible());
    EXPECT_TRUE(window->fmePatchNotesLoading().visible());
    EXPECT_FALSE(window->fmePassword().visible());
    EXPECT_TRUE(control("txtWtf")->isHidden());
    EXPECT_TRUE(control("txtDebug")->isHidden());

    // The title is cleared so the check after Form_Load shows that Form_Load sets it again.
    window->setWindowTitle({});
    startup.Form_Load();
    window->show();
    EXPECT_EQ(window->windowTitle().toStdString(), "Velmarin Launcher");
    // Form_Load arms the 250 ms connect timer, and nothing is fetched until it ticks.
    EXPECT_TRUE(window->tmrConnect().enabled());
    EXPECT_EQ(window->tmrConnect().interval(), 250);
    EXPECT_TRUE(page()->toPlainText().isEmpty());

    ASSERT_TRUE(waitFor([&] { return window->cmdLaunchVm().visible(); }));
    EXPECT_THAT(events, ElementsAre("NavigateComplete " + address));
    EXPECT_FALSE(window->fmePatchNotesLoading().visible());
    EXPECT_THAT(page()->toPlainText().toStdString(), HasSubstr("Fixed the world map."));
    EXPECT_FALSE(window->tmrConnect().enabled());
    EXPECT_EQ(web.requests().size(), 1u);
    EXPECT_EQ(labelText("lblCheckProgress"), "Click Launch Velmarin to begin..");
    EXPECT_FALSE(window->lblDlPatchProgress().visible());
}

TEST_F(frmMainTest, APageThatCannotBeFetchedStillCompletesAndSaysWhy) {
    window->setHandlers(recordingHandlers());
    // An address no server answers: the navigation must still raise NavigateComplete, and show an
    // error page rather than stay blank.
    const std::string address = test::TestHttpServer::refusedUrl(kNotesPath);
    window->webPatchNotes().navigate(address);
    EXPECT_TRUE(events.empty()); // the navigation runs from the event loop
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_THAT(events, ElementsAre("NavigateComplete " + address));
    EXPECT_THAT(page()->toPlainText().toStdString(), HasSubstr("cannot be displayed"));
}

// The window keeps answering while a page is fetched: a link followed meanwhile ends that fetch,
// and only the page asked for last is shown and completes.
TEST_F(frmMainTest, ANavigationWhileAPageIsFetchedReplacesIt) {
    // This page never answers, so the first fetch would hang. The second navigation, 200 ms later,
    // must abandon it, and only its own URL may appear in events.
    web.serve("/client/patchnotes/silent.html",
              test::TestReply(200, "", test::Misbehaviour::NeverAnswer));
    web.serve(kNotesPath, test::TestReply(200, "<p>Version 2</p>"));
    window->setHandlers(recordingHandlers());
    window->webPatchNotes().navigate(web.url("/client/patchnotes/silent.html"));
    QTimer::singleShot(200, [&] { window->webPatchNotes().navigate(web.url(kNotesPath)); });
    ASSERT_TRUE(waitFor([&] { return !events.empty(); }));
    EXPECT_THAT(events, ElementsAre("NavigateComplete " + web.url(kNotesPath)));
    EXPECT_EQ(page()->toPlainText(), QStringLiteral("Version 2"));
}

TEST_F(frmMainTest, PlainTextPagesStayPlainAndWindows1252IsRead) {
    // Not valid UTF-8, so the byte 0xE9 is read as Windows-1252 é. The angle brackets must survive
    // as text, which shows a plain-text reply is not parsed as HTML.
    web.serve(kNotesPath, test::TestReply(200, "Down for maint. <soon>\n\xE9t\xE9"));
    window->webPatchNotes().navigate(web.url(kNotesPath));
    ASSERT_TRUE(waitFor([&] { return !page()->toPlainText().isEmpty(); }));
    EXPECT_EQ(page()->toPlainText(), QString::fromUtf8("Down for maint. <soon>\n\u00E9t\u00E9"));
}

TEST_F(frmMainTest, PicturesAndLinksOfThePageResolveAgainstItsAddress) {
    // A 4x4 PNG made in memory serves as the page's picture.
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    web.serve("/client/patchnotes/dot.png", test::TestReply(200, png.toStdString()));
    web.serve(kNotesPath, test::TestReply(200, "<p><img src=\"dot.png\"> <a href=\"old.html\">"
                                               "Older notes</a></p>"));
    web.serve("/client/patchnotes/old.html", test::TestReply(200, "<p>Version 1</p>"));
    window->setHandlers(recordingHandlers());
    window->show();
    window->webPatchNotes().navigate(web.url(kNotesPath));
    ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
    QCoreApplication::processEvents(); // lays the page out, which loads its picture

    // A relative href, as a clicked link gives it. It must resolve to old.html in the notes'
    // folder, which the second NavigateComplete URL confirms.
    emit page()->anchorClicked(QUrl(QStringLiteral("old.html")));
    ASSERT_TRUE(waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events[1], "NavigateComplete " + web.url("/client/patchnotes/old.html"));
    EXPECT_EQ(page()->toPlainText(), QStringLiteral("Version 1"));
    std::vector<std::string> paths;
    // The picture counts only if the browser fetched it by its resolved path from the same host.
    for (const auto& request : web.requests())
        paths.push_back(request.path);
    EXPECT_THAT(paths, testing::Contains("/client/patchnotes/dot.png"));
}

TEST_F(frmMainTest, ControlsRaiseTheirEvents) {
    window->setHandlers(recordingHandlers());
    window->show();
    // These controls start hidden or disabled, and clicks on hidden or disabled widgets never
    // reach a handler.
    window->cmdLaunchVm().setVisible(true);
    window->fmePassword().setVisible(true);
    window->cmdCancel().setEnabled(true);
    // Clicks sent before the window is exposed may land nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    for (const char* name : {"lblServerSelect(0)", "lblServerSelect(1)", "lblServerSelect(2)",
                             "lblClosePassword", "cmdLaunchVm", "cmdCancel", "cmdPasswordOK"}) {
        QWidget* widget = control(name);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    EXPECT_THAT(events, ElementsAre("lblServerSelect_Click 0", "lblServerSelect_Click 1",
                                    "lblServerSelect_Click 2", "lblClosePassword_Click",
                                    "cmdLaunchVm_Click", "cmdCancel_Click", "cmdPasswordOK_Click"));

    events.clear();
    // A click on the disabled Abort button must raise nothing, so closing the window leaves
    // Form_Unload as the only event.
    window->cmdCancel().setEnabled(false);
    QTest::mouseClick(control("cmdCancel"), Qt::LeftButton);
    window->close();
    EXPECT_THAT(events, ElementsAre("Form_Unload"));
}

TEST_F(frmMainTest, ABoxShownFromAHoveredButtonAnswersTheMouse) {
    // Showing a modal box from inside a hovered FlatButton's Click: the button grabs the mouse on
    // hover, and the box must still get the pointer.
    frmMainHandlers handlers = recordingHandlers();
    std::vector<MsgResult> answers;
    // Abort during a download: the hovered flat button holds the pointer when its Click shows
    // the box.
    handlers.cmdCancel_Click = [&] {
        answers.push_back(window->MsgBox("Patching process aborted", mb::Critical, "Aborted"));
    };
    window->setHandlers(handlers);
    window->show();
    window->cmdCancel().setEnabled(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QWidget* abort = control("cmdCancel");
    QTest::mouseMove(abort, abort->rect().center());
    ASSERT_TRUE(waitFor([&] { return QWidget::mouseGrabber() == abort; }));

    // Clicks the box's OK with the mouse once it is up; closes it by hand if that does nothing.
    bool clicked = false;
    bool closedByHand = false;
    // This timer fires inside MsgBox's modal loop, which the click below enters. After 500 ms the
    // fallback closes the box with Cancel so the test cannot hang; closedByHand then marks that
    // the mouse click was lost.
    QTimer::singleShot(100, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        clicked = true;
        QTimer::singleShot(500, box, [box, &closedByHand] {
            closedByHand = true;
            box->done(QMessageBox::Cancel);
        });
    });
    QTest::mouseClick(abort, Qt::LeftButton, {}, abort->rect().center());

    EXPECT_TRUE(clicked);
    EXPECT_FALSE(closedByHand) << "the click on OK did not reach the box";
    EXPECT_THAT(answers, ElementsAre(MsgResult::OK));
    // The hover grab must be released after the box closes, or later clicks would go to Abort.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // The window takes clicks again.
    QWidget* main = control("lblServerSelect(0)");
    QTest::mouseClick(main, Qt::LeftButton, {}, main->rect().center());
    EXPECT_THAT(events, ElementsAre("lblServerSelect_Click 0"));
}

TEST_F(frmMainTest, EnterInThePasswordBoxConfirmsAndIsSwallowed) {
    window->setHandlers(recordingHandlers());
    auto* password = control<QLineEdit>("txtPassword");
    window->txtPassword().setText("secret");
    // Return and keypad Enter each raise cmdPasswordOK_Click once, and the password text stays as
    // it was.
    QTest::keyClick(password, Qt::Key_Return);
    QTest::keyClick(password, Qt::Key_Enter);
    EXPECT_THAT(events, ElementsAre("cmdPasswordOK_Click", "cmdPasswordOK_Click"));
    EXPECT_EQ(window->txtPassword().text(), "secret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The mask character comes from the style hint, not from a property of the line edit, so it is
    // checked there.
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        '*');
    EXPECT_EQ(password->toolTip().toStdString(), "Enter BETA password.");
    EXPECT_EQ(control("lblClosePassword")->toolTip().toStdString(), "Cancel");
    EXPECT_EQ(control("lblServerSelect(0)")->toolTip().toStdString(),
              "Set the download server as the Main Server.");
    EXPECT_EQ(control("lblServerSelect(1)")->toolTip().toStdString(),
              "Set download server as Staff Server. (Password protected, only for Velmarin "
              "Staff)");
}

TEST_F(frmMainTest, TheLaunchButtonHoversUntilThePointerReachesTheBackground) {
    frmMainStartup startup = startupLogic({});
    frmMainHandlers handlers;
    // Both mouse-move events go to the start-up logic, which alone decides when the launch button
    // looks hovered.
    handlers.cmdLaunchVm_MouseMove = [&] {
        startup.cmdLaunchVm_MouseMove();
    };
    handlers.imgBG_MouseMove = [&] {
        startup.imgBG_MouseMove();
    };
    window->setHandlers(handlers);
    window->show();
    window->cmdLaunchVm().setVisible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QWidget* launch = control("cmdLaunchVm");
    // The button's look is compared as grabbed pixels, because hover state shows only in how it
    // paints.
    const QImage normal = launch->grab().toImage();
    QTest::mouseMove(launch, launch->rect().center());
    ASSERT_TRUE(waitFor([&] { return launch->grab().toImage() != normal; }));
    // Over the patch-notes panel nothing changes; over the background it is normal again.
    QWidget* notes = control("fmePatchNotesBG");
    // The notes panel raises no imgBG_MouseMove, so the hover look must stay.
    QTest::mouseMove(notes, notes->rect().center());
    QCoreApplication::processEvents();
    EXPECT_NE(launch->grab().toImage(), normal);
    // The point five pixels in from the bottom-left corner lies on the background image.
    QTest::mouseMove(window, QPoint(5, window->height() - 5));
    EXPECT_TRUE(waitFor([&] { return launch->grab().toImage() == normal; }));
}

TEST_F(frmMainTest, LabelsTakeTwipsPointsAndClassicColours) {
    LabelControl& label = window->lblServerSelect(1);
    label.setTop(2080);
    label.setLeft(6240);
    label.setForeColor(0x80FF80); // &HBBGGRR: light green
    label.setFontBold(true);
    label.setFontSize(10);
    auto* widget = control<QLabel>("lblServerSelect(1)");
    // Twips per pixel at the label's DPI, from 1440 twips per inch. At 96 DPI this is 15, so left
    // 6240 is 416 px and top 2080 is 138.67, rounded to 139 px.
    const double perPixel = 1440.0 / widget->logicalDpiX();
    EXPECT_EQ(widget->pos(), QPoint(qRound(6240 / perPixel), qRound(2080 / perPixel)));
    // Colours are &HBBGGRR: red is the low byte (0x80), green the middle (0xFF), blue the high
    // byte (0x80).
    EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(0x80, 0xFF, 0x80));
    EXPECT_TRUE(widget->font().bold());
    EXPECT_EQ(widget->font().pointSize(), 10);
    EXPECT_GE(widget->width(), widget->sizeHint().width()); // sized to its text
    // Only indices 0 to 2 exist, so index 3 throws NumberedError.
    EXPECT_THROW(window->lblServerSelect(3), NumberedError);
}

TEST_F(frmMainTest, TextBoxesHoldTextUpToTheFirstNul) {
    // The explicit length 17 keeps the embedded NUL in the string; the text box keeps only what
    // comes before it.
    window->txtWtf().setText(std::string("/srv/data\0garbage", 17));
    EXPECT_EQ(window->txtWtf().text(), "/srv/data");
    // A lone 0xE9 byte, which is not valid UTF-8, must come back unchanged.
    window->txtDebug().setText("caf\xE9");
    EXPECT_EQ(window->txtDebug().text(), "caf\xE9");
}

TEST_F(frmMainTest, TheTimerTicksUntilSwitchedOffAndNeverInsideItself) {
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    frmMainHandlers handlers;
    // qWait runs the event loop inside the tick, where a 1 ms timer could fire again. A depth
    // above 1 would show a tick run inside another.
    handlers.tmrConnect_Timer = [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        QTest::qWait(5); // a tick that runs the event loop, as a blocking fetch may
        if (ticks == 3)
            window->tmrConnect().setEnabled(false);
        --depth;
    };
    window->setHandlers(handlers);
    window->tmrConnect().setInterval(1);
    window->tmrConnect().setEnabled(true);
    // Waits for the third tick however slow the machine, then a little longer for any tick
    // that should not come.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->tmrConnect().enabled(); }, 5000));
    // Waiting 20 ms more after the timer switches off gives a stray fourth tick the chance to
    // appear.
    QTest::qWait(20);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(window->tmrConnect().enabled());
}

// One style value from the mb flags and the Qt look it must map to; name is for the test's
// generated name.
struct BoxCase {
    const char* name;
    int style;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

class MessageBoxLookTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxLookTest, MapsStyleBitsToIconAndButtons) {
    const MessageBoxLook look = messageBoxLook(GetParam().style);
    EXPECT_EQ(look.icon, GetParam().icon);
    EXPECT_EQ(look.buttons, GetParam().buttons);
    EXPECT_EQ(look.defaultButton, GetParam().defaultButton);
    // What a box closed without a button answers is its first button, as unattended mode says.
    EXPECT_EQ(msgResultOf(QMessageBox::NoButton, defaultButton(GetParam().style)),
              msgResultOf(look.defaultButton, MsgResult::OK));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, MessageBoxLookTest,
    testing::Values(
        BoxCase{"OkNoIcon", mb::OKOnly, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok},
        BoxCase{"OkExclamation", mb::OKOnly | mb::Exclamation, QMessageBox::Warning,
                QMessageBox::Ok, QMessageBox::Ok},
        BoxCase{"OkCritical", mb::Critical, QMessageBox::Critical, QMessageBox::Ok,
                QMessageBox::Ok},
        BoxCase{"OkInformation", mb::Information, QMessageBox::Information, QMessageBox::Ok,
                QMessageBox::Ok},
        BoxCase{"YesNoCritical", mb::YesNo | mb::Critical, QMessageBox::Critical,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        BoxCase{"YesNoCancelQuestion", mb::YesNoCancel | mb::Question, QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes},
        BoxCase{"OkCancel", mb::OKCancel, QMessageBox::NoIcon,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        BoxCase{"AbortRetryIgnore", mb::AbortRetryIgnore, QMessageBox::NoIcon,
                QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Abort},
        BoxCase{"RetryCancel", mb::RetryCancel | mb::Exclamation, QMessageBox::Warning,
                QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry}),
    test::ParamName());

// Each standard Qt button maps to its own result whatever the fallback. Help has no classic
// result, so the fallback, here Retry, is returned.
TEST(MsgResultOf, EachClassicButtonAnswersWithItsResult) {
    EXPECT_EQ(msgResultOf(QMessageBox::Ok, MsgResult::Cancel), MsgResult::OK);
    EXPECT_EQ(msgResultOf(QMessageBox::Cancel, MsgResult::OK), MsgResult::Cancel);
    EXPECT_EQ(msgResultOf(QMessageBox::Abort, MsgResult::OK), MsgResult::Abort);
    EXPECT_EQ(msgResultOf(QMessageBox::Retry, MsgResult::OK), MsgResult::Retry);
    EXPECT_EQ(msgResultOf(QMessageBox::Ignore, MsgResult::OK), MsgResult::Ignore);
    EXPECT_EQ(msgResultOf(QMessageBox::Yes, MsgResult::OK), MsgResult::Yes);
    EXPECT_EQ(msgResultOf(QMessageBox::No, MsgResult::OK), MsgResult::No);
    EXPECT_EQ(msgResultOf(QMessageBox::Help, MsgResult::Retry), MsgResult::Retry);
}

} // namespace
} // namespace velmarin
