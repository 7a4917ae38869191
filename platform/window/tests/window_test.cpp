// Windows of one process: classes, creation order, the tree, text, rectangles, state, props.
#include "platform/base/errors.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/umask_watch.h"
#include "platform/window/message.h"
#include "platform/window/published.h"
#include "platform/window/queue.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using orvia::testing::RecordingWindow;

// Drives the window functions within one process and checks what the windows, their toolkit peers
// and other processes get to see. make() creates RecordingWindows, whose messages land in one
// journal shared by all of them; SetUp empties it before each test, and events() turns part of it
// into readable lines. The fixture owns the recorders until the test ends, also after
// DestroyWindow has taken their windows. Tests of show states and destruction attach a JournalPeer
// as well. The last ones look from outside, through the published record and the process's socket.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { RecordingWindow::journal().clear(); }
    // A recording window; "refuse" answers WM_CREATE with -1.
    HWND make(const char* title, DWORD style = 0, HWND parent = nullptr, int id = 0,
              RECT rect = {10, 20, 310, 220}) {
        RecordingWindow::Setup setup{style, parent, id, rect, {}};
        if (std::string(title) == "refuse") {
            // The answer has to be part of the setup, because WM_CREATE arrives while the
            // RecordingWindow is still being constructed.
            setup.answers[WM_CREATE] = [](const auto&, bool&) -> LRESULT { return -1; };
        }
        // The recorder is kept even if its window was refused; the caller then gets a null handle.
        m_windows.push_back(std::make_unique<RecordingWindow>(title, std::move(setup)));
        HWND hwnd = m_windows.back()->hwnd();
        if (IsWindow(hwnd)) {
            m_titles[hwnd] = title;
        }
        return IsWindow(hwnd) ? hwnd : nullptr;
    }
    // The creation, destruction and size messages so far, with the window's title.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& m : RecordingWindow::journal()) {
            // Looking up a handle without a title, such as that of a refused window, adds an empty
            // one, so its line would read "create:" with nothing after it.
            const std::string& title = m_titles[m.hwnd];
            if (m.msg == WM_CREATE) {
                out.push_back("create:" + title);
            } else if (m.msg == WM_DESTROY) {
                out.push_back("destroy:" + title);
            } else if (m.msg == WM_NCDESTROY) {
                out.push_back("ncdestroy:" + title);
            } else if (m.msg == WM_SIZE) {
                // WM_SIZE packs the width into the low word of lParam and the height into the high
                // word. These lines carry no title.
                out.push_back("size:" + std::to_string(LOWORD(m.lParam)) + "x" +
                              std::to_string(HIWORD(m.lParam)));
            }
        }
        return out;
    }
    // Held by pointer so that a recorder keeps its address when the vector grows.
    std::vector<std::unique_ptr<RecordingWindow>> m_windows;
    std::map<HWND, std::string> m_titles;
};

TEST_F(WindowTest, ClassesAreCaseInsensitiveAndUnique) {
    make("any"); // registers the class
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    // The recorder's class name in lower case, so registration has to fail on a name that differs
    // only in case.
    wc.lpszClassName = "orviarecordingwindow";
    EXPECT_EQ(RegisterClass(&wc), 0);
    // The error is read right after the failed call, before another call can replace it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    WNDCLASS info{};
    EXPECT_TRUE(GetClassInfo(nullptr, "ORVIARECORDINGWINDOW", &info));
    EXPECT_NE(info.lpfnWndProc, nullptr);
    EXPECT_EQ(
        CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, CreateAndDestroyInWindowsOrder) {
    HWND top = make("top");
    ASSERT_NE(top, nullptr);
    HWND child = make("child", WS_CHILD | WS_VISIBLE, top, 101);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetDlgItem(top, 101), child);
    EXPECT_EQ(GetDlgCtrlID(child), 101);
    EXPECT_TRUE(IsChild(top, child));
    // Only the parent is destroyed here; the child has to go with it.
    EXPECT_TRUE(DestroyWindow(top));
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // WM_DESTROY runs from parent to child and WM_NCDESTROY from child to parent, so a parent can
    // still reach its children in the first and has lost them by the second.
    std::vector<std::string> expected{"create:top",    "create:child",    "destroy:top",
                                      "destroy:child", "ncdestroy:child", "ncdestroy:top"};
    EXPECT_EQ(events(), expected);
}

// What the toolkit side of a window is told, in the order of the window's own messages.
class JournalPeer : public orvia::window::WindowPeer {
public:
    // Keeps a reference, so the vector must outlive the peer; the tests declare the vector first.
    explicit JournalPeer(std::vector<std::string>& journal) : m_journal(journal) {}
    void visibleChanged(bool visible) override {
        m_journal.push_back(visible ? "peer:show" : "peer:hide");
    }
    void showStateChanged(bool minimized, bool maximized) override {
        // Minimized is asked first and so wins when both flags are set.
        m_journal.push_back(minimized   ? "peer:minimize"
                            : maximized ? "peer:maximize"
                                        : "peer:restore");
    }
    void windowDestroyed() override { m_journal.push_back("peer:destroyed"); }

private:
    std::vector<std::string>& m_journal;
};

TEST_F(WindowTest, DestroyingTakesAShownWindowOffTheScreenFirstAndKeepsItsPlacement) {
    struct Case {
        const char* name;
        int show; // -1: never shown
        DWORD style;
        std::vector<std::string> expected;
    };
    // "peer:hide" comes before the top window's WM_DESTROY, which therefore already reads
    // visible=0, while iconic, zoomed and the rectangle still hold what they were. The child reads
    // visible=0 through its hidden parent, yet shown=1: its own style bit is not touched.
    const std::vector<Case> cases{
        {"normal",
         SW_SHOW,
         0,
         {"peer:hide", "destroy:top visible=0 child=0 iconic=0 zoomed=0 at=10,20,310,220",
          "destroy:child visible=0 shown=1", "peer:destroyed"}},
        {"maximized",
         SW_SHOW,
         WS_MAXIMIZE,
         {"peer:hide", "destroy:top visible=0 child=0 iconic=0 zoomed=1 at=10,20,310,220",
          "destroy:child visible=0 shown=1", "peer:destroyed"}},
        {"minimized",
         SW_SHOWMINIMIZED,
         0,
         {"peer:hide", "destroy:top visible=0 child=0 iconic=1 zoomed=0 at=10,20,310,220",
          "destroy:child visible=0 shown=1", "peer:destroyed"}},
        // A hidden window has nothing to take off the screen.
        {"hidden",
         -1,
         0,
         {"destroy:top visible=0 child=0 iconic=0 zoomed=0 at=10,20,310,220",
          "destroy:child visible=0 shown=1", "peer:destroyed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        HWND top = make("top", c.style);
        HWND child = make("child", WS_CHILD | WS_VISIBLE, top, 7);
        ASSERT_TRUE(top && child);
        // -1 leaves the window as created, that is hidden.
        if (c.show >= 0) {
            ShowWindow(top, c.show);
        }
        JournalPeer peer(journal);
        // Attached after ShowWindow, so the journal holds what destruction does and not the
        // showing before it.
        orvia::window::setWindowPeer(top, &peer);
        // What a program that stores its placement on the way out reads.
        auto record = [&](HWND hwnd) -> RecordingWindow::Answer {
            // The handles are copied because the outer call's parameter is gone by the time the
            // message arrives; the journal is shared by reference and lives until the end of the
            // case.
            return [&journal, hwnd, top, child](const auto&, bool& handled) -> LRESULT {
                // Leaves the message to its normal handling, so that taking notes does not change
                // the destruction.
                handled = false;
                if (hwnd == child) {
                    // IsWindowVisible also asks the parents; the style bit alone tells whether the
                    // child itself was ever hidden.
                    const bool shown = (GetWindowLongPtr(child, GWL_STYLE) & WS_VISIBLE) != 0;
                    journal.push_back(
                        "destroy:child visible=" + std::to_string(IsWindowVisible(child)) +
                        " shown=" + std::to_string(shown));
                    return 0;
                }
                RECT r{};
                GetWindowRect(top, &r);
                const bool zoomed = (GetWindowLongPtr(top, GWL_STYLE) & WS_MAXIMIZE) != 0;
                journal.push_back("destroy:top visible=" + std::to_string(IsWindowVisible(top)) +
                                  " child=" + std::to_string(IsWindowVisible(child)) +
                                  " iconic=" + std::to_string(IsIconic(top)) +
                                  " zoomed=" + std::to_string(zoomed) +
                                  " at=" + std::to_string(r.left) + "," + std::to_string(r.top) +
                                  "," + std::to_string(r.right) + "," + std::to_string(r.bottom));
                return 0;
            };
        };
        // make() appends, so the last two recorders are this case's top and child, whatever
        // earlier cases left in the vector.
        m_windows[m_windows.size() - 2]->answer(WM_DESTROY, record(top));
        m_windows.back()->answer(WM_DESTROY, record(child));
        // ShowWindow above may have recorded WM_SHOWWINDOW; cleared here, the journal holds only
        // what destruction sends.
        RecordingWindow::journal().clear();
        EXPECT_TRUE(DestroyWindow(top));
        EXPECT_EQ(journal, c.expected);
        // The platform hides the window without telling it, and its children not at all.
        for (const auto& m : RecordingWindow::journal()) {
            EXPECT_NE(m.msg, WM_SHOWWINDOW) << (m.hwnd == top ? "top" : "child");
        }
    }
}

TEST_F(WindowTest, ShowStatesFollowShowWindowAndTheToolkitsOwnChanges) {
    // One step: ShowWindow(show), or (show -1) the toolkit side reporting a state it went
    // through itself, as when the user clicks a title-bar button.
    struct Step {
        int show;
        bool minimized, maximized; // what the toolkit reports
        std::string expected;      // the state afterwards, then what the peer and the window got
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A minimized window remembers whether it was maximized: SW_RESTORE then gives zoomed=1 again
    // and a second one gives zoomed=0, while SW_SHOWNORMAL goes straight to normal. A step that
    // changes nothing adds nothing, as the repeated SW_MAXIMIZE shows. On first showing, the peer
    // hears of the state before it hears of the showing.
    const std::vector<Case> cases{
        {"show maximized, then normal",
         {{SW_SHOWMAXIMIZED, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize peer:show"},
          {SW_SHOWNORMAL, false, false, "visible=1 iconic=0 zoomed=0 peer:restore"}}},
        {"maximize, then restore",
         {{SW_SHOW, false, false, "visible=1 iconic=0 zoomed=0 peer:show"},
          {SW_MAXIMIZE, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize"},
          {SW_MAXIMIZE, false, false, "visible=1 iconic=0 zoomed=1"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=0 peer:restore"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=0"}}},
        {"minimize from maximized, then restore",
         {{SW_SHOWMAXIMIZED, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize peer:show"},
          {SW_MINIMIZE, false, false, "visible=1 iconic=1 zoomed=0 peer:minimize"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=0 peer:restore"}}},
        {"minimize from normal, then restore",
         {{SW_SHOWMINIMIZED, false, false, "visible=1 iconic=1 zoomed=0 peer:minimize peer:show"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=0 peer:restore"}}},
        {"minimize from maximized, then show normal",
         {{SW_SHOWMAXIMIZED, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize peer:show"},
          {SW_SHOWMINNOACTIVE, false, false, "visible=1 iconic=1 zoomed=0 peer:minimize"},
          {SW_SHOWNORMAL, false, false, "visible=1 iconic=0 zoomed=0 peer:restore"}}},
        // The toolkit keeps "maximised" beside "minimised"; a restore then maximises again.
        {"reported by the toolkit",
         {{SW_SHOW, false, false, "visible=1 iconic=0 zoomed=0 peer:show"},
          {-1, false, true, "visible=1 iconic=0 zoomed=1 size:maximized"},
          {-1, false, true, "visible=1 iconic=0 zoomed=1"},
          {-1, true, true, "visible=1 iconic=1 zoomed=0 size:minimized"},
          {SW_RESTORE, false, false, "visible=1 iconic=0 zoomed=1 peer:maximize"},
          {-1, false, false, "visible=1 iconic=0 zoomed=0 size:restored"},
          {-1, true, false, "visible=1 iconic=1 zoomed=0 size:minimized"},
          {-1, false, false, "visible=1 iconic=0 zoomed=0 size:restored"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal;
        JournalPeer peer(journal);
        HWND top = make("top");
        ASSERT_TRUE(top);
        orvia::window::setWindowPeer(top, &peer);
        RECT before{};
        GetWindowRect(top, &before);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.show);
            // Both journals are emptied before each step, so the line built below describes this
            // step alone.
            journal.clear();
            RecordingWindow::journal().clear();
            // The two directions answer differently. ShowWindow tells the peer, and no WM_SIZE is
            // expected in the window's journal; a state reported by the toolkit gives the window a
            // WM_SIZE and is not sent back to the peer.
            if (step.show >= 0) {
                ShowWindow(top, step.show);
            } else {
                orvia::window::notePeerShowState(top, step.minimized, step.maximized);
            }
            const DWORD style = DWORD(GetWindowLongPtr(top, GWL_STYLE));
            // IsZoomed and the style bit must agree after every step, including while minimized,
            // when both are off.
            EXPECT_EQ(IsZoomed(top) != FALSE, (style & WS_MAXIMIZE) != 0);
            std::string got = "visible=" + std::to_string(IsWindowVisible(top)) +
                              " iconic=" + std::to_string(IsIconic(top)) +
                              " zoomed=" + std::to_string(IsZoomed(top));
            // Peer entries are added first and window messages after them, so the line says
            // nothing about the order between the two.
            for (const auto& j : journal) {
                got += " " + j;
            }
            for (const auto& m : RecordingWindow::journal()) {
                if (m.msg == WM_SIZE) {
                    // For WM_SIZE, wParam tells the kind of change; the dimensions are in lParam
                    // and are not compared here.
                    got += m.wParam == SIZE_MAXIMIZED   ? " size:maximized"
                           : m.wParam == SIZE_MINIMIZED ? " size:minimized"
                           : m.wParam == SIZE_RESTORED  ? " size:restored"
                                                        : " size:other";
                }
            }
            EXPECT_EQ(got, step.expected);
            // Without a window manager the rectangle stays the one the program gave it.
            RECT now{};
            GetWindowRect(top, &now);
            // Compared as vectors so that a failure prints all four numbers of both rectangles.
            EXPECT_EQ(std::vector<LONG>({now.left, now.top, now.right, now.bottom}),
                      std::vector<LONG>({before.left, before.top, before.right, before.bottom}));
        }
        // The peer is detached first, so destroying the window no longer calls it.
        orvia::window::setWindowPeer(top, nullptr);
        DestroyWindow(top);
    }
}

TEST_F(WindowTest, CreateFailsWhenCreateHandlerRefuses) {
    // The handler's -1 for WM_CREATE makes creation fail, so no live window is left and make()
    // returns null.
    EXPECT_EQ(make("refuse"), nullptr);
}

TEST_F(WindowTest, TextIsTruncatedOnCharacterBoundaries) {
    HWND w = make("Grüße");
    char buf[5];
    // "Grü" is 4 bytes; a 5-byte buffer holds 4 bytes and the terminator.
    EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 4);
    // The two escapes are the UTF-8 bytes of "ü"; "ß" would need two more bytes than the buffer
    // has.
    EXPECT_STREQ(buf, "Gr\xc3\xbc");
    char small[4];
    // Three bytes fit before the terminator, but the third would be the first byte of "ü", so the
    // text stops after two.
    EXPECT_EQ(GetWindowText(w, small, sizeof small), 2); // no half of "ü"
    EXPECT_STREQ(small, "Gr");
    EXPECT_TRUE(SetWindowText(w, "new"));
    EXPECT_EQ(GetWindowTextLength(w), 3);
    DestroyWindow(w);
}

TEST_F(WindowTest, RectanglesAccountForCaptionAndFrame) {
    // The default rectangle, 10,20 to 310,220, makes the window 300 by 200 on the outside.
    HWND top = make("framed", WS_CAPTION | WS_SYSMENU | WS_DLGFRAME);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);
    RECT c{};
    ASSERT_TRUE(GetClientRect(top, &c));
    int frame = GetSystemMetrics(SM_CXFIXEDFRAME);
    // The client rectangle starts at 0,0, so right and bottom are its width and height: the frame
    // counts twice in each direction, the caption once in the height.
    EXPECT_EQ(c.right, 300 - 2 * frame);
    EXPECT_EQ(c.bottom, 200 - 2 * frame - GetSystemMetrics(SM_CYCAPTION));

    // A child's position counts from the parent's client area: 5,6 there, 50 wide and 20 high.
    HWND child = make("c", WS_CHILD, top, 0, RECT{5, 6, 55, 26});
    RECT cr{};
    GetWindowRect(child, &cr);
    // On the screen that is the parent's left edge 10, plus one frame, plus 5; the top adds the
    // caption as well.
    EXPECT_EQ(cr.left, 10 + frame + 5);
    EXPECT_EQ(cr.top, 20 + frame + GetSystemMetrics(SM_CYCAPTION) + 6);
    // Drops the creation messages, so that the next check sees the move alone.
    RecordingWindow::journal().clear();
    // The last two numbers are width and height, not right and bottom. The child has no frame, so
    // its client size is the full 70 by 30.
    EXPECT_TRUE(MoveWindow(child, 1, 2, 70, 30, TRUE));
    EXPECT_EQ(events(), std::vector<std::string>{"size:70x30"});
    DestroyWindow(top);
}

TEST_F(WindowTest, VisibilityEnabledStateAndProperties) {
    HWND top = make("state");
    HWND child = make("kid", WS_CHILD | WS_VISIBLE, top, 1);
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    // ShowWindow returns whether the window was visible before, not whether it worked: false on
    // the first showing, true on hiding.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    // The child was never shown itself; its WS_VISIBLE bit takes effect once the parent is on the
    // screen.
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_TRUE(IsWindowEnabled(child));
    // EnableWindow returns whether the window was disabled before, hence false here and true when
    // it is enabled again.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));

    int value = 5;
    EXPECT_TRUE(SetProp(top, "Orvia.Data", &value));
    // Property names ignore case: one entry is set, read and removed under three spellings. It
    // holds just the pointer, so the value stays the caller's.
    EXPECT_EQ(GetProp(top, "ORVIA.DATA"), &value);
    EXPECT_EQ(RemoveProp(top, "orvia.data"), &value);
    EXPECT_EQ(GetProp(top, "Orvia.Data"), nullptr);

    SetWindowLongPtr(top, GWLP_USERDATA, 77);
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_USERDATA), 77);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(top, &pid), orvia::window::currentThreadId());
    EXPECT_EQ(pid, DWORD(getpid()));
    DestroyWindow(top);
}

TEST_F(WindowTest, FindWindowSeesHiddenTopLevelWindowsNewestFirst) {
    HWND a = make("Alpha");
    HWND b = make("Beta");
    // Neither window was ever shown, so finding them proves that hidden windows count; class and
    // title both match without regard to case.
    EXPECT_EQ(FindWindow("orviarecordingwindow", "alpha"), a);
    // Without a title both windows match, and the newer one comes first.
    EXPECT_EQ(FindWindow(RecordingWindow::kClassName, nullptr), b);
    // The search goes on after b, so it reaches the older window.
    EXPECT_EQ(FindWindowEx(nullptr, b, RecordingWindow::kClassName, nullptr), a);
    EXPECT_EQ(FindWindow(nullptr, "Gamma"), nullptr);
    std::vector<HWND> seen;
    EnumWindows(
        [](HWND h, LPARAM p) {
            // The callback captures nothing, as it has to be a plain function, so the vector
            // travels in the LPARAM. Returning TRUE keeps the enumeration going.
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // The whole list is compared, so a top-level window left over from elsewhere would fail this
    // too.
    EXPECT_EQ(seen, (std::vector<HWND>{b, a}));
    DestroyWindow(a);
    DestroyWindow(b);
    EXPECT_EQ(FindWindow(RecordingWindow::kClassName, nullptr), nullptr);
}

} // namespace

// What another process reads of this one's windows: the published record.
bool publishedToOthers(HWND hwnd) {
    // Reads this process's own record by its id, the way a reader elsewhere would. If no record
    // can be read, the window counts as not published.
    auto record = orvia::window::readProcess(getpid());
    return record && std::ranges::any_of(record->windows, [hwnd](const auto& w) {
               return w.hwnd == reinterpret_cast<std::uint64_t>(hwnd);
           });
}

TEST_F(WindowTest, OtherProcessesFindAWindowOnlyOnceItsCreationHasReturned) {
    // A title set while the window is created publishes the windows again; the new one stays
    // out of the record until its creation (and what it declares there) is done.
    std::optional<bool> seenWhileCreated;
    // Built directly rather than through make(), which has no way to pass an answer of its own for
    // WM_CREATE.
    RecordingWindow::Setup setup{0, nullptr, 0, {0, 0, 100, 100}, {}};
    setup.answers[WM_CREATE] = [&](const orvia::testing::RecordedMessage& m, bool&) -> LRESULT {
        SetWindowText(m.hwnd, "Renamed");
        // Looked up after the new title has been set, still inside WM_CREATE, so the record has
        // already had a reason to be written again.
        seenWhileCreated = publishedToOthers(m.hwnd);
        return 0;
    };
    RecordingWindow window("Created", std::move(setup));
    // An empty optional would mean that the handler never ran, which is not the same as a window
    // that was not seen.
    ASSERT_TRUE(seenWhileCreated.has_value());
    EXPECT_FALSE(*seenWhileCreated);
    // This process itself finds it all the while.
    EXPECT_EQ(FindWindow(nullptr, "Renamed"), window.hwnd());
    EXPECT_TRUE(publishedToOthers(window.hwnd()));
}

TEST_F(WindowTest, TheProcessSocketGetsItsModeWithoutTheUmask) {
    HWND hwnd = make("socket");
    ASSERT_NE(hwnd, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(orvia::window::socketFile(::getpid()).c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives everybody
    // else nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The umask is shared by every thread: nothing in this process may have set it.
    EXPECT_EQ(orvia::testing::umaskCalls(), 0);
    DestroyWindow(hwnd);
}

// Another user who reaches the socket (here through modes opened on purpose) is refused, and
// each refused connection is closed again.
TEST_F(WindowTest, RefusedPeersLeaveNoDescriptorBehind) {
    // Only root may switch the child process to another user id.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "acting as a second user needs root";
    }
    HWND hwnd = make("refusing");
    namespace fs = std::filesystem;
    fs::path socket = orvia::window::socketFile(::getpid());
    std::vector<std::pair<fs::path, mode_t>> opened;
    // Climbs from the socket to the test's temporary directory, because another user needs search
    // permission on each directory along the way as well as access to the socket.
    for (fs::path p = socket; p.has_relative_path(); p = p.parent_path()) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Saved before the mode is changed; 07777 also keeps the set-id and sticky bits.
        opened.emplace_back(p, st.st_mode & 07777);
        ::chmod(p.c_str(), p == socket ? 0666 : 0755); // test-only: lets "nobody" reach it
        if (p == fs::path(std::getenv("ORVIA_TEST_TMP"))) {
            break;
        }
    }
    // A destructor does the restoring, so the modes come back even when an ASSERT leaves the test
    // early.
    struct Restore {
        std::vector<std::pair<fs::path, mode_t>>& modes;
        ~Restore() {
            for (auto& [path, mode] : modes) {
                ::chmod(path.c_str(), mode);
            }
        }
    } restore{opened};
    auto openDescriptors = [] {
        // Listing the directory opens a descriptor of its own, which appears in both counts and so
        // cancels out.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{});
    };
    auto connectAsNobody = [&] {
        // The change of user happens in a child, as the test process could not become root again.
        // The child leaves through _exit, so it runs none of the parent's destructors, Restore
        // among them.
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // Copies at most one byte less than the field holds; the zeroed structure supplies the
            // terminator.
            std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
            // The group has to change first, since after setuid the process may no longer change
            // it. A successful connect shows only that the socket was reached: the kernel
            // completes it before the server decides about the peer.
            bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    // One connection is made before counting, so that descriptors opened once on first use belong
    // to the starting number.
    ASSERT_TRUE(connectAsNobody()) << "the other user could not reach the socket";
    // The condition is never true, so messages are pumped for the full time, which lets the
    // process take the connection and close it.
    orvia::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    auto before = openDescriptors();
    // With five connections, a descriptor lost on each would raise the count by 5.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(connectAsNobody());
    }
    orvia::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(openDescriptors(), before);
    // The refusals must not have stopped the window from handling messages.
    EXPECT_EQ(SendMessage(hwnd, WM_NULL, 0, 0), 0) << "the window still answers";
}
