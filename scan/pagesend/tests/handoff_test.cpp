// One scan handed over: the error boxes of the hand-off, the notice in each of its modes (a
// window drawn offscreen, a blinking notification-area icon, the action at once), the actions
// (a new mail through the stand-in sendmail read back with Python's email module, a custom
// application that records its arguments, the Viewer's file list), and the program run whole.
#include "common/OrvCfgInfo.h"
#include "platform/base/errors.h"
#include "platform/base/process.h"
#include "platform/base/registry.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/tray.h"
#include "platform/testing/child_process.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"
#include "scan/pagesend/frame.h"
#include "scan/pagesend/handoff.h"
#include "scan/pagesend/launchers.h"
#include "scan/pagesend/notice.h"
#include "scan/pagesend/scan_names.h"
#include "scan/pagesend/tests/scan_pages.h"
#include "scan/pagesend/texts.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using namespace pagesend_test;
using orvia::testing::pumpUntil;

namespace {

// At 15 characters the name stays below the 20-character cut, so page files, hand-off file and
// results share it in full.
constexpr const char* kBase = "20261218_111500";

// Without execute permission the script could not be started as a program; the temporary stream is
// closed before the permissions change.
void writeScript(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
    fs::permissions(file, fs::perms::owner_all);
}

// Stores a string under the current user's key; the size is one more than the text's length to
// include its closing zero. A failed ASSERT returns from this helper only, and the calling test
// goes on.
void setUserValue(const char* subkey, const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(key);
}

// Builds a scan as the scanning side would leave it, page files plus hand-off record, and collects
// message boxes instead of showing them. The members are public because the case tables hold
// lambdas that work on a Handoff reference.
class Handoff : public ::testing::Test {
public:
    // The save folder is named but not created, so a successful conversion must make it itself.
    // `boxes` is not emptied here, so it gathers across repeated calls unless a test clears it.
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        dir = orvia::testing::makeTempDirectory("handoff");
        work = dir / "Orvwork";
        save = dir / "save";
        fs::create_directories(work);
        // Answers OK at once, so no test waits for a user; the caption and text are kept in one
        // string for comparison.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& box) {
            boxes.push_back(box.caption + ": " + box.text);
            return IDOK;
        });
        // No such file is created, so the tests compare against the texts in force when there is
        // no file to read.
        LoadPagesendTexts((dir / "none.INI").string());
    }
    // The hook refers to this fixture and has to go before the fixture does.
    void TearDown() override { orvia::mfc::setMessageBoxHook({}); }

    // Page files of the scan and its hand-off file; the hand-off file's path comes back.
    fs::path makeScan(unsigned pages, std::uint32_t type, std::uint32_t action,
                      std::uint32_t notice, const std::string& customApp = {}) {
        for (unsigned i = 1; i <= pages; ++i) {
            fs::path page = pages == 1 ? work / (std::string(kBase) + ".tif")
                                       : work / NumberedFile(std::string(kBase) + "_001.tif", i);
            // The width grows with the page number, 41 pixels for page 1 and 42 for page 2, so the
            // pages are not interchangeable.
            writePage(page, pagePicture(3, 255, 40 + int(i), 30, int(i)), 100);
        }
        PSH_INFO info{};
        std::memcpy(info.version, "010", 4);
        info.following = kPshFollowing;
        // The folder is copied out of `save` here, so a test that wants another folder must change
        // `save` before calling makeScan.
        std::strcpy(info.saveFolder, save.c_str());
        info.action = action;
        // The record starts out zeroed and at most 259 characters are copied, so the closing zero
        // that ReadPshFile insists on stays in place.
        std::strncpy(info.customApp, customApp.c_str(), sizeof info.customApp - 1);
        info.fileType = type;
        info.noticeMode = notice;
        fs::path psh = work / (std::string(kBase) + ".psh");
        EXPECT_TRUE(WritePshFile(psh.string(), info));
        return psh;
    }
    // A folder that cannot be opened counts as empty, because the error code takes the place of an
    // exception.
    std::size_t filesIn(const fs::path& folder) const {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             ++it)
            ++n;
        return n;
    }

    fs::path dir, work, save;
    std::vector<std::string> boxes;
};

// Runs ProcessHandoff into four different failures. In each it must return 1, show exactly one
// box, open no notice and leave the input files for the user.
TEST_F(Handoff, FailuresShowTheirBoxAndKeepOrDeleteThePagesAsTheyShould) {
    struct Case {
        const char* name;
        std::function<fs::path(Handoff&)> prepare;
        unsigned pages;
        const char* box;
        // Counts page files and the hand-off file together: 2 is one page with its record, 3 is
        // two pages with theirs.
        std::size_t workFilesAfter;
    } cases[] = {
        {"no hand-off file", [](Handoff& t) { return t.work / "missing.psh"; }, 1,
         "Information: It failed to create the scan data file.", 0},
        {"short hand-off file",
         [](Handoff& t) {
             // Notice mode 3 is none of the three known ones, and the tests of this kind do not
             // get as far as a notice anyway.
             fs::path p = t.makeScan(1, FILETYPE_TIFF, ACTION_NONE, 3);
             // One byte less than the record's 544 is enough for ReadPshFile to answer
             // kPshInvalid.
             fs::resize_file(p, 543);
             return p;
         },
         1, "Information: Failed to get scan information", 2},
        {"save folder cannot be made",
         [](Handoff& t) {
             // A plain file stands where a parent folder would be needed, so creating "sub" below
             // it has to fail.
             std::ofstream(t.dir / "file") << "x";
             t.save = t.dir / "file" / "sub";
             return t.makeScan(2, FILETYPE_TIFF, ACTION_NONE, 3);
         },
         // The scan stays in the work folder, pages and hand-off file.
         2, "Information: It failed to create the directory.", 3},
        {"result exists",
         [](Handoff& t) {
             // The folder must exist first so that the user's file can be placed under the name
             // the conversion would use.
             fs::create_directories(t.save);
             std::ofstream(t.save / (std::string(kBase) + ".tif")) << "the user's";
             return t.makeScan(2, FILETYPE_TIFF, ACTION_NONE, 3);
         },
         2, "Information: It failed to create the scan data file.", 3},
    };
    for (const auto& c : cases) {
        // Gives the case fresh folders; the recorded boxes need their own clearing because SetUp
        // keeps them.
        SetUp();
        boxes.clear();
        fs::path psh = c.prepare(*this);
        bool opened = false;
        EXPECT_EQ(ProcessHandoff(nullptr, c.pages, psh.c_str(),
                                 [&](const NOTICE_PARAM&) { opened = true; }),
                  1)
            << c.name;
        EXPECT_FALSE(opened) << c.name;
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(filesIn(work), c.workFilesAfter) << c.name;
    }
}

// On success the callback receives the data for the notice, and the three pages and the record are
// gone from the work folder.
TEST_F(Handoff, ConvertedScanGoesToTheNoticeAndItsInputsAreGone) {
    fs::path psh = makeScan(3, FILETYPE_JPEG, ACTION_CUSTOM, 0, "/opt/app");
    NOTICE_PARAM got{};
    // The handle is an arbitrary number that belongs to no window; the test only checks that it is
    // passed through to the notice data.
    ASSERT_EQ(ProcessHandoff(HWND(0x1234), 3, psh.c_str(), [&](const NOTICE_PARAM& p) { got = p; }),
              0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(filesIn(work), 0u);
    EXPECT_EQ(got.frame, HWND(0x1234));
    EXPECT_EQ(got.pages, 3u);
    // For a numbered series `output` names the first file, and OutputFiles has to expand it into
    // all three.
    EXPECT_EQ(std::string(got.output), (save / (std::string(kBase) + "_001.jpg")).string());
    EXPECT_EQ(std::string(got.info.customApp), "/opt/app");
    EXPECT_EQ(OutputFiles(got).size(), 3u);
    for (const auto& f : OutputFiles(got))
        EXPECT_TRUE(fs::exists(f)) << f;
}

// A save folder the settings hold in the Windows way (backslashes, as an older installation
// stored its default) is the same folder of this system.
TEST_F(Handoff, SaveFolderWithBackslashesIsThisSystemsFolder) {
    // The folder is made in advance under its native name, so the test shows that the converted
    // path leads to this same folder.
    fs::create_directories(save / "Orv");
    fs::path psh = makeScan(2, FILETYPE_TIFF, ACTION_NONE, 3);
    // Reads the finished record back, replaces its save folder and writes it again whole, which
    // keeps the other fields as makeScan set them.
    PSH_INFO info{};
    ASSERT_EQ(ReadPshFile(psh.c_str(), &info), kPshValid);
    std::string windows = (save / "Orv").string() + "\\";
    // The first character stays a slash, so the path remains absolute: /tmp/x/save/Orv becomes
    // /tmp\x\save\Orv with a backslash at the end.
    std::replace(windows.begin() + 1, windows.end(), '/', '\\');
    std::strcpy(info.saveFolder, windows.c_str());
    ASSERT_TRUE(WritePshFile(psh.string(), info));
    NOTICE_PARAM got{};
    ASSERT_EQ(ProcessHandoff(nullptr, 2, psh.c_str(), [&](const NOTICE_PARAM& p) { got = p; }), 0);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    // The trailing backslash must not show in the result's path.
    const fs::path result = save / "Orv" / (std::string(kBase) + ".tif");
    EXPECT_EQ(std::string(got.output), result.string());
    EXPECT_TRUE(fs::is_regular_file(result));
    EXPECT_EQ(filesIn(work), 0u);
}

// Covers quoted and bare tokens, blanks around them, a blank inside quotes, and lines with a
// missing token or a count that is not a plain number.
TEST_F(Handoff, CommandLineTokens) {
    struct Case {
        const char* line;
        bool ok;
        unsigned pages;
        const char* psh;
    } cases[] = {
        {"3 \"/tmp/Orvwork/a b.psh\" ", true, 3, "/tmp/Orvwork/a b.psh"},
        {"  12 /tmp/x.psh", true, 12, "/tmp/x.psh"},
        {"\"1\" \"/p.psh\"", true, 1, "/p.psh"},
        {"3", false, 0, ""},
        {"", false, 0, ""},
        {"three /x.psh", false, 0, ""},
        {"-1 /x.psh", false, 0, ""},
    };
    for (const auto& c : cases) {
        unsigned pages = 0;
        std::string psh;
        EXPECT_EQ(ParsePagesendCommandLine(c.line, pages, psh), c.ok) << c.line;
        // The two outputs are compared only after a success; nothing is required of them when the
        // line is refused.
        if (c.ok) {
            EXPECT_EQ(pages, c.pages) << c.line;
            EXPECT_EQ(psh, c.psh) << c.line;
        }
    }
}

// The notice in its modes, on a frame of this process.
class Notice : public Handoff {
protected:
    // Runs the real conversion but catches the notice data in the callback instead of opening the
    // notice, so a test can change the data or call OpenNotice itself.
    NOTICE_PARAM convert(unsigned pages, std::uint32_t type, std::uint32_t action,
                         std::uint32_t mode, const std::string& app = {}) {
        fs::path psh = makeScan(pages, type, action, mode, app);
        NOTICE_PARAM param{};
        EXPECT_EQ(ProcessHandoff(frame->m_hWnd, pages, psh.c_str(),
                                 [&](const NOTICE_PARAM& p) { param = p; }),
                  0);
        return param;
    }
    void SetUp() override {
        Handoff::SetUp();
        // Created on the heap and not deleted here; TearDown ends it by destroying its window.
        frame = new CPagesendFrame;
        ASSERT_TRUE(frame->CreateHidden());
        // The handle is kept apart from the frame, so tests can ask whether the window still
        // exists without touching the object.
        hwnd = frame->m_hWnd;
    }
    void TearDown() override {
        // Most of these tests end with the frame closing itself, and then there is nothing left to
        // destroy.
        if (IsWindow(hwnd))
            frame->DestroyWindow();
        Handoff::TearDown();
    }
    // The frame closes in answer to posted messages, so the message loop has to run while the test
    // waits; 60 seconds is the limit.
    bool frameGone() {
        return pumpUntil([&] { return !IsWindow(hwnd); }, std::chrono::seconds(60));
    }
    CPagesendFrame* frame{};
    HWND hwnd{};
};

// Three BMP pages must fill three list lines, three TIFF pages just one, as they share a file.
// Closing the notice must then close the hidden frame too.
TEST_F(Notice, WindowListsTheResultsAndEndsTheProgramWhenClosed) {
    struct Case {
        unsigned pages;
        std::uint32_t type, action;
        std::vector<std::string> lines;
        // With ACTION_NONE there is nothing to perform, so the button that performs the action has
        // to be disabled.
        bool displayEnabled;
    } cases[] = {
        {3, FILETYPE_BMP, ACTION_NONE, {"_001.bmp", "_002.bmp", "_003.bmp"}, false},
        {3, FILETYPE_TIFF, ACTION_FOLDER, {".tif"}, true},
    };
    for (const auto& c : cases) {
        SetUp();
        NOTICE_PARAM param = convert(c.pages, c.type, c.action, 0);
        ASSERT_TRUE(frame->OpenNotice(param));
        CNoticeDialog* notice = frame->Notice(0);
        ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(notice->m_hWnd) != FALSE; }));
        HWND list = ::GetDlgItem(notice->m_hWnd, IDC_NOTICE_FILELIST);
        // The number of lines is the number of result files, not of pages.
        ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), LRESULT(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            char text[300] = {};
            SendMessage(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
            EXPECT_EQ(std::string(text), (save / kBase).string() + c.lines[i]);
        }
        char count[8] = {};
        ::GetWindowText(::GetDlgItem(notice->m_hWnd, IDC_NOTICE_FILENUM), count, sizeof count);
        // This field shows the pages, so it reads 3 for the TIFF case as well, where the list has
        // one line.
        EXPECT_STREQ(count, std::to_string(c.pages).c_str());
        EXPECT_EQ(IsWindowEnabled(::GetDlgItem(notice->m_hWnd, IDC_NOTICE_OK)) != FALSE,
                  c.displayEnabled);
        // The window as drawn: not one flat colour.
        QImage picture = notice->GetWidget()->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        // Samples every third pixel in both directions; more than three colours means that text
        // and controls were drawn and not just a background.
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                colours.insert(picture.pixel(x, y));
        EXPECT_GT(colours.size(), 3u);
        picture.save(QString::fromStdString((dir / "notice.png").string()));

        // Sends what a press of the close button would send, and the frame must follow the notice.
        SendMessage(notice->m_hWnd, WM_COMMAND, IDC_NOTICE_CLOSE, 0);
        EXPECT_TRUE(frameGone());
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(Notice, BlinkingIconPerformsTheActionWhenClicked) {
    // The script appends one line per argument, so a surplus or a split argument would show up in
    // the file.
    writeScript(dir / "app.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" +
                                    (dir / "args.txt").string() + "'; done\n");
    NOTICE_PARAM param = convert(1, FILETYPE_PDF, ACTION_CUSTOM, 1, (dir / "app.sh").string());
    ASSERT_TRUE(frame->OpenNotice(param));
    CNoticeDialog* notice = frame->Notice(0);
    ASSERT_EQ(orvia::mfc::trayIcons().size(), 1u);
    EXPECT_EQ(orvia::mfc::trayIcons()[0].tip, "Received Network Scanner Data");
    // In this mode the dialog exists to receive the timer and tray messages but stays hidden.
    EXPECT_FALSE(IsWindowVisible(notice->m_hWnd));
    // The icon changes at every tick of the blink timer.
    ASSERT_TRUE(pumpUntil([&] { return notice->BlinkState() == 1; }));
    // Waiting for 1 and then for 0 proves that the state goes back and forth and is not merely set
    // once.
    ASSERT_TRUE(pumpUntil([&] { return notice->BlinkState() == 0; }));
    // A click is played as press and release on icon 1 of this window, the way the notification
    // area reports it.
    ASSERT_TRUE(orvia::mfc::clickTrayIcon(notice->m_hWnd, 1, WM_LBUTTONDOWN));
    ASSERT_TRUE(orvia::mfc::clickTrayIcon(notice->m_hWnd, 1, WM_LBUTTONUP));
    EXPECT_TRUE(frameGone());
    EXPECT_TRUE(orvia::mfc::trayIcons().empty());
    // The started application runs on its own and may write its file after the frame has gone, so
    // the test waits for the file.
    EXPECT_TRUE(pumpUntil([&] { return fs::exists(dir / "args.txt"); }));
    EXPECT_EQ(readText(dir / "args.txt"), (save / kBase).string() + ".pdf\n");
}

// In mode 2 OpenNotice leads straight to the action and the notice closes without the user. The
// parts below take the actions in turn, each on a frame of its own from SetUp.
TEST_F(Notice, ActionsAtOnce) {
    // Custom application: one start per file, each with its one file. Its path holds a quote
    // and a blank, as a Linux path may.
    const fs::path appFolder = dir / "say \"hi\" there";
    fs::create_directories(appFolder);
    // Writes the argument count before the first argument, so "1:" proves that a start received a
    // single file.
    writeScript(appFolder / "app.sh",
                "#!/bin/sh\necho \"$#:$1\" >> '" + (dir / "args.txt").string() + "'\n");
    NOTICE_PARAM param =
        convert(2, FILETYPE_JPEG, ACTION_CUSTOM, 2, (appFolder / "app.sh").string());
    ASSERT_TRUE(frame->OpenNotice(param));
    EXPECT_TRUE(frameGone());
    // Two starts run independently, so the test waits for two finished lines and then looks for
    // each of them without relying on their order.
    EXPECT_TRUE(pumpUntil([&] {
        std::string text = readText(dir / "args.txt");
        return std::count(text.begin(), text.end(), '\n') == 2;
    }));
    std::string args = readText(dir / "args.txt");
    EXPECT_NE(args.find("1:" + (save / kBase).string() + "_001.jpg\n"), std::string::npos) << args;
    EXPECT_NE(args.find("1:" + (save / kBase).string() + "_002.jpg\n"), std::string::npos) << args;

    // The OCR program that takes a scan's pages together: one start with every page.
    SetUp();
    const fs::path ocr = dir / "readiris" / "ocr.sh";
    fs::create_directories(ocr.parent_path());
    // Here the file is overwritten and not appended to, and the count comes first: one start with
    // both pages leaves "2:" and the two paths.
    writeScript(ocr, "#!/bin/sh\necho \"$#:$1:$2\" > '" + (dir / "ocr.txt").string() + "'\n");
    // Stored after SetUp, which begins with a fresh system root.
    ASSERT_TRUE(COrvCfgInfo().SetOcrPath(ocr.string().c_str()));
    ASSERT_TRUE(frame->OpenNotice(convert(2, FILETYPE_JPEG, ACTION_OCR, 2)));
    EXPECT_TRUE(frameGone());
    EXPECT_TRUE(pumpUntil([&] { return !readText(dir / "ocr.txt").empty(); }));
    EXPECT_EQ(readText(dir / "ocr.txt"), "2:" + (save / kBase).string() +
                                             "_001.jpg:" + (save / kBase).string() + "_002.jpg\n");

    // Folder and default application: the desktop's opener is asked.
    std::vector<std::string> opened;
    // Records what would be opened and reports success, so no desktop program starts. The hook
    // refers to the local `opened` and is taken out again before the list is compared.
    orvia::base::setShellOpener([&](const std::string& target, const std::string&) {
        opened.push_back(target);
        return true;
    });
    SetUp();
    ASSERT_TRUE(frame->OpenNotice(convert(1, FILETYPE_BMP, ACTION_FOLDER, 2)));
    EXPECT_TRUE(frameGone());
    // The next SetUp gives `save` a new directory, so the folder of this step is remembered for
    // the comparison.
    const std::string folder = save.string();
    SetUp();
    ASSERT_TRUE(frame->OpenNotice(convert(2, FILETYPE_BMP, ACTION_DEFAULTAPP, 2)));
    EXPECT_TRUE(frameGone());
    orvia::base::setShellOpener({});
    // The folder action asks for the folder once, the default application for each result file in
    // page order.
    EXPECT_EQ(opened, (std::vector<std::string>{folder, (save / kBase).string() + "_001.bmp",
                                                (save / kBase).string() + "_002.bmp"}));
    // `boxes` has not been cleared since the start of the test, so this covers the actions above
    // together.
    EXPECT_TRUE(boxes.empty());

    // A custom application that cannot start: the box, and the notice still closes.
    SetUp();
    // No file named "none" exists, so the start fails; the notice must not stay open because of
    // it.
    ASSERT_TRUE(
        frame->OpenNotice(convert(1, FILETYPE_TIFF, ACTION_CUSTOM, 2, (dir / "none").string())));
    EXPECT_TRUE(frameGone());
    EXPECT_EQ(boxes, std::vector<std::string>{"Information: It failed to open the application."});
}

// A window procedure has no access to the fixture, so the received paths are kept in a global.
std::vector<std::string> g_viewerFiles;

// Plays the Viewer's side of the exchange: accepts the file list and answers 1 to the sender.
LRESULT CALLBACK viewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
        // The kind and the exact size are checked before the data is read as a VIEWER_FILE_LIST.
        if (data->dwData == kViewerCopyDataFiles && data->cbData == sizeof(VIEWER_FILE_LIST)) {
            auto* list = static_cast<const VIEWER_FILE_LIST*>(data->lpData);
            // Reads at most 100 paths whatever the count says, and copies them into strings,
            // because WM_COPYDATA data is valid only while the message is handled.
            for (std::uint32_t i = 0; i < list->count && i < 100; ++i)
                g_viewerFiles.push_back(list->paths[i]);
        }
        return 1;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Notice, RunningViewerGetsTheFileList) {
    WNDCLASS wc{};
    wc.lpfnWndProc = viewerProc;
    // A window of this class stands for a Viewer that is already running; it is created once and
    // serves both cases.
    wc.lpszClassName = kViewerClass;
    RegisterClass(&wc);
    HWND viewer = CreateWindowEx(0, kViewerClass, "Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(viewer, nullptr);
    struct Case {
        unsigned pages;
        std::uint32_t type;
        std::vector<std::string> files;
    } cases[] = {
        {3, FILETYPE_TIFF, {".tif"}},
        {2, FILETYPE_JPEG, {"_001.jpg", "_002.jpg"}},
    };
    for (const auto& c : cases) {
        SetUp();
        // The global outlives a case, so the paths of the case before must go.
        g_viewerFiles.clear();
        NOTICE_PARAM param = convert(c.pages, c.type, ACTION_VIEWER, 2);
        // makeScan leaves the flag at 0, so it is set here to mark the Viewer as the destination.
        param.info.viewerFlag = 1;
        ASSERT_TRUE(frame->OpenNotice(param));
        EXPECT_TRUE(frameGone());
        std::vector<std::string> expected;
        for (const auto& f : c.files)
            expected.push_back((save / kBase).string() + f);
        EXPECT_EQ(g_viewerFiles, expected);
    }
    DestroyWindow(viewer);
    EXPECT_TRUE(boxes.empty());
}

// Prints each attachment's name, size and SHA-256.
constexpr const char* kMailReader = R"(import email, email.policy, hashlib, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
for part in m.iter_attachments():
    data = part.get_payload(decode=True)
    print(part.get_filename(), len(data), hashlib.sha256(data).hexdigest())
)";

// Gives the same line as the Python reader prints for an attachment: name, size and checksum. The
// first 64 characters of sha256sum's output are the checksum in hex, and what follows is dropped.
std::string describe(const fs::path& file) {
    std::string sum = toolOutput({"sha256sum", file.string()}).substr(0, 64);
    return file.filename().string() + " " + std::to_string(fs::file_size(file)) + " " + sum + "\n";
}

// Starts the built program as a child process, so command line, conversion, mail and exit are
// tested in one piece. It uses the Handoff fixture because the child makes its own frame.
TEST_F(Handoff, ProgramConvertsMailsTheResultAndEnds) {
    writeScript(dir / "sendmail", "#!/bin/sh\ncat > '" + (dir / "message.eml").string() + "'\n");
    setUserValue("Software\\Arventa\\Orvia\\Mail", "Sendmail", (dir / "sendmail").string());
    std::ofstream(dir / "read.py") << kMailReader;
    struct Case {
        unsigned pages;
        std::uint32_t type;
        std::vector<std::string> results;
    } cases[] = {
        {2, FILETYPE_PDF, {".pdf"}},
        {2, FILETYPE_JPEG, {"_001.jpg", "_002.jpg"}},
    };
    for (const auto& c : cases) {
        SetUp();
        writeScript(dir / "sendmail",
                    "#!/bin/sh\ncat > '" + (dir / "message.eml").string() + "'\n");
        // Points the program at the script, which saves the message it gets on standard input
        // instead of sending it.
        setUserValue("Software\\Arventa\\Orvia\\Mail", "Sendmail", (dir / "sendmail").string());
        std::ofstream(dir / "read.py") << kMailReader;
        fs::path psh = makeScan(c.pages, c.type, ACTION_EMAIL, 2);
        // The arguments are the page count and the hand-off file's path; the output goes to
        // out.txt, which is shown if the exit code is not 0.
        orvia::testing::ChildProcess program((orvia::testing::binDirectory() / "pagesend").string(),
                                             {std::to_string(c.pages), psh.string()},
                                             {{}, dir / "out.txt", {}});
        ASSERT_EQ(program.waitExit(std::chrono::minutes(2)), 0) << readText(dir / "out.txt");
        EXPECT_EQ(filesIn(work), 0u);
        std::string expected;
        for (const auto& r : c.results)
            expected += describe(save / (std::string(kBase) + r));
        // Comparing the text as a whole also checks the number and the order of the attachments:
        // one for the PDF, two in page order for the JPEG files.
        EXPECT_EQ(
            toolOutput({"python3", (dir / "read.py").string(), (dir / "message.eml").string()}),
            expected);
    }
}

} // namespace
