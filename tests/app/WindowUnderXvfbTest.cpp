/*
 * Drives the launcher's real Qt window on a private Xvfb server, which XvfbDisplay forks and tears
 * down. xdotool moves and clicks the pointer, and a small ctypes script sends the window-manager
 * close request. SetUp skips the test when xdotool is missing or Xvfb gives no display. It then
 * points DISPLAY at the private server and forces the xcb platform. Each test serves its replies
 * from a local TestHttpServer, starts the launcher, acts on windows found by exact title, and uses
 * waitForRequest to order its clicks after the launcher's own fetches.
 */
#include "LauncherRun.h"
#include "codec/clsRC4.h"
#include "platform/ProgramExit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include <gmock/gmock.h>

namespace velmarin::test {
namespace {

using testing::HasSubstr;

// Used both to encrypt the served manifest and as the deployment's UpdateKey, so the launcher can
// decrypt what it fetches.
constexpr const char* kUpdateKey = "window test update key";

// A private X server on a display number of its own, for as long as the object lives.
class XvfbDisplay {
public:
    XvfbDisplay() {
        // Starts at 200 plus pid % 500 to spread parallel runs, then steps by 7 below 1200; pid
        // 1234 tries 434, 441 and so on. A number is skipped if its lock file or socket already
        // exists. The loop ends after the first successful fork, even if that server never makes
        // its socket, and then the name stays empty.
        for (int n = 200 + ::getpid() % 500; n < 1200 && m_pid < 0; n += 7) {
            struct stat st {};
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (::stat(lock.c_str(), &st) == 0 || ::stat(socket.c_str(), &st) == 0)
                continue;
            const std::string display = ":" + std::to_string(n);
            m_pid = ::fork();
            if (m_pid == 0) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
                ::execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24",
                         "-nolisten", "tcp", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // Waits up to 250 × 20 ms, about 5 s, for the server's socket to appear.
            for (int i = 0; i < 250 && ::stat(socket.c_str(), &st) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (::stat(socket.c_str(), &st) == 0)
                m_display = display;
        }
    }
    ~XvfbDisplay() {
        // Terminates and reaps the server only if a fork succeeded.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Copying is removed so that only one object ever kills and reaps the server.
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& name() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// The launcher in its real window on a private X server, driven with the pointer by xdotool.
class WindowUnderXvfbTest : public LauncherRun {
protected:
    std::unique_ptr<XvfbDisplay> display;
    TestHttpServer web;

    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        // Created only after the xdotool check, so a skipped test never starts a server.
        display = std::make_unique<XvfbDisplay>();
        if (display->name().empty())
            GTEST_SKIP() << "Xvfb cannot start";
        overrides["DISPLAY"] = display->name();
        overrides["QT_QPA_PLATFORM"] = "xcb";
        // Empty so Qt cannot choose Wayland instead of the private X display.
        overrides["WAYLAND_DISPLAY"] = "";
    }

    // Runs xdotool on the private display; its standard output.
    std::string xdotool(const std::string& arguments) {
        const std::string command =
            "DISPLAY=" + display->name() + " timeout 15 xdotool " + arguments + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ::pclose(pipe);
        }
        return output;
    }
    // The first visible window with exactly this title, waiting for it to appear.
    std::string windowNamed(const std::string& title) {
        // --sync blocks until a match appears, and the anchored pattern demands the whole title.
        // Only the first window id line is kept; no output gives an empty string.
        const std::string found = xdotool("search --sync --onlyvisible --name '^" + title + "$'");
        return found.substr(0, found.find('\n'));
    }
    // A click with the left button at a point of the window, after a move there.
    void clickAt(const std::string& window, int x, int y) {
        // Moves to the point, then one pixel further after 0.3 s, so the window gets pointer
        // motion inside it before the click.
        xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                " sleep 0.3 mousemove --window " + window + " " + std::to_string(x + 1) + " " +
                std::to_string(y + 1) + " sleep 0.3 click 1");
    }
    // Clicks the button of a message box that has only one, at its lower right.
    void clickTheOnlyButton(const std::string& box) {
        // The --shell form prints KEY=value lines. A missing key reads as 0, and a 300 × 120 box
        // is clicked at 250, 96.
        const std::string geometry = xdotool("getwindowgeometry --shell " + box);
        const auto value = [&](const std::string& key) {
            const auto at = geometry.find(key + "=");
            return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + key.size() + 1);
        };
        clickAt(box, value("WIDTH") - 50, value("HEIGHT") - 24);
    }
    // Asks the window to close as a window manager's close box does (WM_DELETE_WINDOW).
    void closeWindow(const std::string& window) {
        // Sends an X client message of type WM_PROTOCOLS whose first data word is
        // WM_DELETE_WINDOW. The 24-long pad sizes the union like an XEvent.
        const std::string script = root.write(
            "close-window.py",
            "import ctypes, sys\n"
            "x = ctypes.cdll.LoadLibrary('libX11.so.6')\n"
            "x.XOpenDisplay.restype = ctypes.c_void_p\n"
            "x.XInternAtom.restype = ctypes.c_ulong\n"
            "x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]\n"
            "class Message(ctypes.Structure):\n"
            "    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong),\n"
            "                ('send_event', ctypes.c_int), ('display', ctypes.c_void_p),\n"
            "                ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),\n"
            "                ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]\n"
            "class Event(ctypes.Union):\n"
            "    _fields_ = [('xclient', Message), ('pad', ctypes.c_long * 24)]\n"
            "d = x.XOpenDisplay(None)\n"
            "e = Event()\n"
            "e.xclient.type = 33\n"
            "e.xclient.window = int(sys.argv[1])\n"
            "e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)\n"
            "e.xclient.format = 32\n"
            "e.xclient.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)\n"
            "x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,\n"
            "                         ctypes.c_long, ctypes.POINTER(Event)]\n"
            "x.XSendEvent(d, int(sys.argv[1]), 0, 0, ctypes.byref(e))\n"
            "x.XFlush.argtypes = [ctypes.c_void_p]\n"
            "x.XFlush(d)\n");
        const std::string command =
            "DISPLAY=" + display->name() + " python3 '" + script + "' " + window;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    bool waitForRequest(const std::string& path, int count = 1) {
        // Polls every 10 ms for up to 10 s, counting requests whose path matches exactly.
        for (int i = 0; i < 1000; ++i) {
            int seen = 0;
            for (const auto& request : web.requests())
                seen += request.path == path ? 1 : 0;
            if (seen >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

TEST_F(WindowUnderXvfbTest, AfterAbortAClickOnOkClosesTheBox) {
    // A component that takes long to arrive, so Abort meets a running download.
    TestReply slow(200, std::string(400 * 1024, 'x'), Misbehaviour::Trickle);
    slow.tricklePiece = 512;
    slow.trickleDelay = std::chrono::milliseconds(20);
    web.serve("/main/Slow.ini", slow);
    std::string manifest =
        "[Header]\r\n[Slow.ini]\r\nDestination=%INSTALLPATH%\r\nCompressed=0\r\n";
    // Ten more entries after Slow.ini, so components are still left when the abort happens.
    for (int i = 0; i < 10; ++i)
        manifest += "[Filler" + std::to_string(i) + ".txt]\r\nDestination=%INSTALLPATH%\r\n";
    web.serve("/check.dat", TestReply(200, "Pass"));
    web.serve("/client/patchnotes/patchnotes.xml", TestReply(200, "<p>Notes</p>"));
    web.serve("/main/check.dat", TestReply(200, "Pass"));
    web.serve("/main/Update.ini",
              TestReply(200, clsRC4().EncryptString(manifest, kUpdateKey, true)));
    const std::string slowUrl = web.url("/main/Slow.ini");
    // MainServer is the slow file's URL with "/Slow.ini" cut off, so the manifest's [Slow.ini]
    // entry resolves to the trickling reply.
    overrides["VELMARIN_DEPLOYMENT"] = writeDeployment(
        {{"KillSwitchHost", web.url("")},
         {"WebHost", web.url("")},
         {"MainServer", slowUrl.substr(0, slowUrl.size() - std::string("/Slow.ini").size())},
         {"UpdateKey", kUpdateKey}});
    const std::string client = install + "/Radirudu-VE.exe";
    std::ofstream(client) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << root.path("client-arg.txt")
                          << "'\n";
    std::filesystem::permissions(client, std::filesystem::perms(0755));

    const pid_t launcher = start(copyAs("Velmarin.exe"), {});
    const std::string window = windowNamed("Velmarin Launcher");
    ASSERT_FALSE(window.empty());
    // Two notes requests mean the view has navigated; the extra 500 ms lets the window settle
    // before the click.
    ASSERT_TRUE(waitForRequest("/client/patchnotes/patchnotes.xml", 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The launch button (twips 5220, 5355; 172 x 44 pixels) and Abort (in the start-up panel).
    clickAt(window, 348 + 86, 357 + 22);
    ASSERT_TRUE(waitForRequest("/main/Slow.ini"));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    // At 15 twips per pixel: (300 + 3870) / 15 + 24 = 302 and (5100 + 825) / 15 + 9 = 404.
    clickAt(window, (300 + 3870) / 15 + 24, (5100 + 825) / 15 + 9);

    const std::string box = windowNamed("Aborted");
    ASSERT_FALSE(box.empty());
    clickTheOnlyButton(box);

    const Outcome outcome = finish(launcher);
    // Aborting with components still left gives this status, and the client script still received
    // the app data path.
    EXPECT_EQ(outcome.status, exit_status::ComponentsLeft);
    EXPECT_EQ(root.read("client-arg.txt"), appData);
}

TEST_F(WindowUnderXvfbTest, ClosingTheWindowDuringTheKillSwitchFetchEndsAtOnce) {
    // The kill switch never answers: its fetch would hold the window for its 10 s time-out.
    web.serve("/check.dat", TestReply(200, "", Misbehaviour::NeverAnswer));
    const std::string killSwitch = web.url("/check.dat");
    overrides["VELMARIN_DEPLOYMENT"] = writeDeployment(
        {{"KillSwitchHost",
          killSwitch.substr(0, killSwitch.size() - std::string("/check.dat").size())}});
    const pid_t launcher = start(copyAs("Velmarin.exe"), {});
    const std::string window = windowNamed("Velmarin Launcher");
    ASSERT_FALSE(window.empty());
    // Closing only after the fetch has started makes the close meet the pending request.
    ASSERT_TRUE(waitForRequest("/check.dat"));

    const auto closed = std::chrono::steady_clock::now();
    closeWindow(window);
    const Outcome outcome = finish(launcher);
    // Well under the fetch's 10 s time-out, so the close does not wait for the fetch.
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(logMessages(), testing::Not(testing::Contains("Launch button was pressed")));
}

TEST_F(WindowUnderXvfbTest, AStartupFailureIsShownInABox) {
    // A deployment path that does not exist, which the headless tests show stops the start.
    overrides["VELMARIN_DEPLOYMENT"] = root.path("missing.ini");
    const pid_t launcher = start(copyAs("Velmarin.exe"), {});

    // The failure box has the bare title "Velmarin", unlike the main window's "Velmarin Launcher".
    const std::string box = windowNamed("Velmarin");
    ASSERT_FALSE(box.empty()) << "no box";
    clickTheOnlyButton(box);

    const Outcome outcome = finish(launcher);
    EXPECT_EQ(outcome.status, exit_status::StartupFailed);
    EXPECT_THAT(outcome.errors, HasSubstr("VELMARIN_DEPLOYMENT"));
}

} // namespace
} // namespace velmarin::test
