/*
 * Tests UnattendedView, which runs the launcher's window with nobody at the screen. Message boxes
 * become one line on the error stream, "[title] text", and are answered with a default. run()
 * drives the window's events itself and then ends the program through the exit object. FakeExit
 * turns that end into a ProgramEnded exception carrying the status, which runToEnd catches.
 */
#include "startup/UnattendedView.h"

#include "StartupFakes.h"
#include "support/FakeExit.h"
#include "support/ParamName.h"

#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmarin {
namespace {

using testing::ElementsAre;

struct LineCase {
    std::string name;
    std::string text;
    std::string expected;
};

class UnattendedLine : public testing::TestWithParam<LineCase> {};

// Each break form counts once: CRLF is one break, a lone CR or LF is one, and LF followed by CR is
// two.
TEST_P(UnattendedLine, ShowsEveryLineBreakAsBackslashN) {
    EXPECT_EQ(unattendedLine("Title", GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnattendedLine,
                         testing::Values(LineCase{"Plain", "text", "[Title] text"},
                                         LineCase{"Empty", "", "[Title] "},
                                         LineCase{"CrLf", "a\r\n\r\nb", "[Title] a\\n\\nb"},
                                         LineCase{"LoneCr", "a\rb", "[Title] a\\nb"},
                                         LineCase{"LoneLf", "a\nb", "[Title] a\\nb"},
                                         LineCase{"LfCr", "a\n\rb", "[Title] a\\n\\nb"}),
                         test::ParamName{});

class UnattendedViewTest : public testing::Test {
protected:
    std::ostringstream errors;
    test::FakeExit exit;
    test::RecordingPause pause;
    std::vector<std::string> events;

    UnattendedView::Handlers recordingHandlers(UnattendedView& view) {
        UnattendedView::Handlers handlers;
        // The handler switches the timer off on its first tick; otherwise run keeps firing it.
        handlers.tmrConnect_Timer = [this, &view] {
            events.push_back("tick");
            view.tmrConnect().setEnabled(false);
        };
        handlers.webPatchNotes_NavigateComplete = [this](const std::string& url) {
            events.push_back("navigated " + url);
        };
        handlers.cmdLaunchVm_Click = [this] {
            events.push_back("launch");
        };
        handlers.cmdPasswordOK_Click = [this, &view] {
            // Reads txtPassword, which run fills from the password given to the constructor.
            events.push_back("password " + view.txtPassword().text());
        };
        return handlers;
    }

    int runToEnd(UnattendedView& view) {
        try {
            view.run();
        } catch (const test::ProgramEnded& ended) {
            return ended.status;
        }
        // -1 means run returned without ending the program, which no test expects.
        return -1;
    }
};

TEST_F(UnattendedViewTest, MessageBoxesGoToStandardErrorWithTheirDefaultAnswer) {
    UnattendedView view(errors, exit, pause, std::nullopt);
    // Defaults traced here: OK for OKOnly and OKCancel, Yes for YesNoCancel, Retry for
    // RetryCancel. The CRLF in the first box shows as \n in its line.
    EXPECT_EQ(view.MsgBox("a\r\nb", mb::OKOnly | mb::Critical, "Error"), MsgResult::OK);
    EXPECT_EQ(view.MsgBox("?", mb::YesNoCancel, "Q"), MsgResult::Yes);
    EXPECT_EQ(view.MsgBox("?", mb::RetryCancel, "R"), MsgResult::Retry);
    EXPECT_EQ(view.MsgBox("?", mb::OKCancel, "C"), MsgResult::OK);
    EXPECT_EQ(errors.str(), "[Error] a\\nb\n[Q] ?\n[R] ?\n[C] ?\n");
}

TEST_F(UnattendedViewTest, ARepeatedYesNoQuestionIsAnsweredNoAfterItsFifthAppearance) {
    UnattendedView view(errors, exit, pause, std::nullopt);
    // The count is kept per message text: the sixth identical question gets No, while a different
    // text starts its own count and gets Yes.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(view.MsgBox("Help.chm is in use", mb::YesNo, "File in use"), MsgResult::Yes) << i;
    EXPECT_EQ(view.MsgBox("Help.chm is in use", mb::YesNo, "File in use"), MsgResult::No);
    EXPECT_EQ(view.MsgBox("Velmarin.exe is in use", mb::YesNo, "File in use"), MsgResult::Yes);
}

TEST_F(UnattendedViewTest, RunsTheWindowsEventsThenEndsWithStatusTwo) {
    // "secret" is the password the view types when the password frame appears.
    UnattendedView view(errors, exit, pause, "secret");
    view.setHandlers(recordingHandlers(view));
    view.tmrConnect().setInterval(250);
    view.tmrConnect().setEnabled(true);
    view.webPatchNotes().navigate("http://127.0.0.1/notes");
    view.cmdLaunchVm().setVisible(true);
    view.cmdLaunchVm().setVisible(false);
    // Three visibility changes give one launch event.
    view.cmdLaunchVm().setVisible(true); // pressed once only, and only while visible
    view.fmePassword().setVisible(true);
    view.fmePassword().setVisible(true); // the password is typed once only

    // kNothingLeftStatus is 2, as the other tests show. Pause records 250 once, the timer's
    // interval before its single tick, and events follow timer, navigation, launch, password.
    EXPECT_EQ(runToEnd(view), UnattendedView::kNothingLeftStatus);
    EXPECT_THAT(events, ElementsAre("tick", "navigated http://127.0.0.1/notes", "launch",
                                    "password secret"));
    EXPECT_THAT(pause.pauses, ElementsAre(250));
    EXPECT_EQ(errors.str(), "[Velmarin Launcher] Nothing left to do without a user\n");
}

TEST_F(UnattendedViewTest, ATimerFiresUntilItIsSwitchedOff) {
    UnattendedView view(errors, exit, pause, std::nullopt);
    int ticks = 0;
    UnattendedView::Handlers handlers;
    handlers.tmrConnect_Timer = [&] {
        if (++ticks == 3)
            view.tmrConnect().setEnabled(false);
    };
    view.setHandlers(handlers);
    view.tmrConnect().setEnabled(true);
    // The timer fires without an interval being set, and stops after the handler disables it on
    // tick 3.
    EXPECT_EQ(runToEnd(view), 2);
    EXPECT_EQ(ticks, 3);
}

TEST_F(UnattendedViewTest, WithoutAPasswordTheFrameWaitsForNobody) {
    UnattendedView view(errors, exit, pause, std::nullopt);
    view.setHandlers(recordingHandlers(view));
    // With no password given, showing the frame calls no handler, and run still ends with status
    // 2.
    view.fmePassword().setVisible(true);
    EXPECT_EQ(runToEnd(view), 2);
    EXPECT_TRUE(events.empty());
}

} // namespace
} // namespace velmarin
