// The main frame offscreen: three documents from the command line, files handed over by
// WM_COPYDATA as another program sends them, and a language module that changes the frame's
// texts and menus. A picture of the frame is written for people to look at.
#include "VIEWER/Viewer/file_commands.h"
#include "VIEWER/Viewer/hand_over.h"
#include "VIEWER/Viewer/language.h"
#include "VIEWER/Viewer/tests/window_fixture.h"
#include "VIEWER/Viewer/ui/app_dialogs.h"
#include "VIEWER/Viewer/ui/entry_list_view.h"
#include "VIEWER/Viewer/ui/main_frame.h"
#include "common/OrvCfgInfo.h"
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/tests/image_oracle.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/msgbox.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"
#include "platform/window/menu.h"
#include "platform/window/mouse.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <vector>

namespace orvia::viewer {
namespace {

namespace fs = std::filesystem;
using pictlib::test::run;

class FrameTest : public test::WindowFixture {
protected:
    FrameTest() : WindowFixture("viewerframe", IDNO) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
        make("a", pictlib::test::blockPicture(120, 160, 3), "tif");
        make("b", pictlib::test::blockPicture(160, 110, 5), "bmp");
        make("d", pictlib::test::blockPicture(90, 90, 2), "tif");
        // A two-page DCX file, written by ImageMagick.
        ASSERT_EQ(run({"convert", (dir / "a.tif").string(), (dir / "d.tif").string(),
                       (dir / "c.dcx").string()}),
                  0);
    }
    void make(const std::string& name, const pictlib::test::Picture& p, const std::string& kind) {
        fs::path ppm = dir / (name + ".ppm");
        pictlib::test::writePpm(ppm, p);
        std::vector<std::string> tool = kind == "bmp" ? std::vector<std::string>{"ppmtobmp"}
                                                      : std::vector<std::string>{"pnmtotiff"};
        tool.push_back(ppm.string());
        ASSERT_EQ(run(tool, dir / (name + "." + kind)), 0);
    }
    CMainFrame* open(CViewerCommandLineInfo& info) {
        auto* frame = new CMainFrame(FrameStart{work, START_NONE, 0, &info});
        EXPECT_TRUE(showFrame(frame, 720, 560));
        return frame;
    }
    LRESULT hand(CMainFrame* frame, ULONG_PTR kind, std::int32_t count,
                 const std::vector<std::string>& paths, std::size_t size = 26004) {
        std::vector<char> block(size, 0);
        std::memcpy(block.data(), &count, 4);
        for (std::size_t i = 0; i < paths.size(); ++i)
            std::strncpy(block.data() + 4 + i * 260, paths[i].c_str(), 259);
        COPYDATASTRUCT data{kind, DWORD(block.size()), block.data()};
        return ::SendMessage(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }
};

TEST_F(FrameTest, ThreeDocumentsAndFilesHandedOver) {
    CViewerCommandLineInfo info;
    for (const char* name : {"a.tif", "b.bmp", "c.dcx"})
        info.ParseParam((dir / name).c_str(), FALSE, FALSE);
    CMainFrame* frame = open(info);
    CDIRavovDoc& doc = frame->document();
    ASSERT_EQ(doc.m_nEntryCount, 3);
    EXPECT_STREQ(doc.entry(0).szName, "a.tif");
    EXPECT_STREQ(doc.entry(2).szName, "c.dcx");
    EXPECT_EQ(doc.entry(2).nPages, 2);
    EXPECT_EQ(doc.m_nCurEntry, 0);
    EXPECT_EQ(info.m_nFileCount, 0);
    char cls[64] = {};
    GetClassName(frame->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, kFrameClass);
    EXPECT_EQ(FindWindow(kFrameClass, nullptr), frame->m_hWnd);
    char title[64] = {};
    ::GetWindowText(frame->m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Document Viewer");
    EXPECT_EQ(std::string(frame->statusBar().GetPaneText(3)), "Page 1 of 1");

    QImage picture = frame->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(ORVIA_FRAME_PNG));
    // The entry list shows a thumbnail: its shadow is black somewhere in the left pane.
    bool black = false;
    for (int y = 0; y < picture.height() && !black; ++y)
        for (int x = 0; x < 200 && !black; ++x)
            black = (picture.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(black);

    // Another program hands a file over: one more entry, selected.
    std::string d = (dir / "d.tif").string();
    hand(frame, 1, 1, {d});
    ASSERT_EQ(doc.m_nEntryCount, 4);
    EXPECT_STREQ(doc.entry(3).szName, "d.tif");
    EXPECT_EQ(doc.m_nCurEntry, 3);
    // Not files, a bad count or a short block: nothing.
    hand(frame, 2, 1, {d});
    hand(frame, 1, 101, {d});
    hand(frame, 1, 3, {d}, 4 + 260);
    EXPECT_EQ(doc.m_nEntryCount, 4);

    frame->DestroyWindow();
}

// Pages inserted into an entry of a BMP file turn it into a TIFF entry beside the BMP file. Yes
// to "save the changes" at closing writes that TIFF file with the inserted page; a file of that
// name that was there already is someone else's and stays as it was, the entry taking a free
// name instead.
TEST_F(FrameTest, InsertedPagesAreSavedWhenTheUserSaysYesAtClosing) {
    struct Case {
        const char* name;
        bool taken; // an unrelated b.tif is there before
        const char* saved;
    } cases[] = {{"free name", false, "b.tif"}, {"taken name", true, "b (2).tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(dir / "b.tif", ec);
        fs::remove(dir / "b (2).tif", ec);
        std::vector<char> unrelated;
        if (c.taken) {
            fs::copy_file(dir / "d.tif", dir / "b.tif");
            std::ifstream in(dir / "b.tif", std::ios::binary);
            unrelated.assign(std::istreambuf_iterator<char>(in), {});
        }
        CViewerCommandLineInfo info;
        info.ParseParam((dir / "b.bmp").c_str(), FALSE, FALSE);
        CMainFrame* frame = open(info);
        CDIRavovDoc& doc = frame->document();
        ASSERT_EQ(doc.m_nEntryCount, 1);
        // Yes to converting the entry to TIFF, and later to saving it.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDYES;
        });
        frame->fileCommands().InsertFiles({(dir / "a.tif").string()}, kInsertAfter);
        EXPECT_EQ(doc.entry(0).nPages, 2);
        EXPECT_STREQ(doc.entry(0).szName, c.saved);
        EXPECT_EQ(doc.entry(0).szHomePath, (dir / c.saved).string());
        ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0); // the frame is gone afterwards
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDNO;
        });
        CDIB saved;
        EXPECT_EQ(saved.GetTotalPage((dir / c.saved).c_str()), 2u);
        EXPECT_TRUE(fs::exists(dir / "b.bmp")); // the user's own file is left alone
        if (c.taken) {
            std::ifstream in(dir / "b.tif", std::ios::binary);
            EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(in), {}), unrelated);
        }
    }
}

// Save As of a one-page entry takes no page choice, and the entry then lives in the written
// file; Save of an entry the Viewer made asks for a name first (the dialog adds the default
// extension). Read back by ImageMagick.
TEST_F(FrameTest, SaveAsWritesTheChosenFileAndTheEntryTakesItOver) {
    struct Case {
        UINT command;
        DWORD flags; // added to the entry's before the command; any: no home file either
        const char* chosen;
        const char* written;
        const char* format; // ImageMagick's name of it
    } cases[] = {{kIdFileSaveAs, 0, "saved.jpg", "saved.jpg", "JPEG"},
                 {kIdFileSave, kEntryMadeByViewer | kEntryAskName | kEntryRotated, "named",
                  "named.bmp", "BMP3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        CViewerCommandLineInfo info;
        info.ParseParam((dir / "b.bmp").c_str(), FALSE, FALSE);
        CMainFrame* frame = open(info);
        CDIRavovDoc& doc = frame->document();
        ASSERT_EQ(doc.m_nEntryCount, 1);
        doc.entry(0).dwFlags |= c.flags;
        if (c.flags != 0)
            doc.entry(0).szHomePath[0] = '\0';
        std::vector<orvia::mfc::FileDialogRequest> asked;
        orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
            asked.push_back(r);
            return std::optional<std::string>((dir / c.chosen).string());
        });
        ::SendMessage(frame->m_hWnd, WM_COMMAND, c.command, 0);
        orvia::mfc::setFileDialogHook(nullptr);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_FALSE(asked[0].open);
        EXPECT_EQ(asked[0].defaultExt, "bmp");
        EXPECT_EQ(asked[0].initialName.substr(asked[0].initialName.size() - 2), "/b");
        EXPECT_STREQ(doc.entry(0).szName, c.written);
        EXPECT_EQ(doc.entry(0).szHomePath, (dir / c.written).string());
        EXPECT_EQ(doc.entry(0).dwFlags & kEntryUnsavedMask, 0u);
        fs::path listing = dir / "identify.txt";
        ASSERT_EQ(run({"identify", "-format", "%m %w %h", (dir / c.written).string()}, listing), 0);
        std::ifstream in(listing);
        std::string format;
        int width = 0, height = 0;
        in >> format >> width >> height;
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(width, 160);
        EXPECT_EQ(height, 110);
        EXPECT_TRUE(fs::exists(dir / "b.bmp"));
        ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
    }
}

// The editor registered for images gets the shown page and its result replaces the page; the
// OCR command is enabled once the configured program exists.
TEST_F(FrameTest, OutsideEditorAndOcrCommands) {
    const fs::path editor = dir / "negate.sh";
    std::ofstream(editor) << "#!/bin/sh\nexec convert -negate \"$1\" \"BMP3:$1\"\n";
    fs::permissions(editor, fs::perms::owner_all);
    HKEY key{};
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE,
                       "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kodakimg.exe", 0,
                       nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        0);
    const std::string value = editor.string();
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  DWORD(value.size() + 1));
    RegCloseKey(key);
    CViewerCommandLineInfo info;
    info.ParseParam((dir / "a.tif").c_str(), FALSE, FALSE);
    CMainFrame* frame = open(info);
    CDIRavovDoc& doc = frame->document();
    ASSERT_EQ(doc.m_nEntryCount, 1);
    EXPECT_TRUE(frame->StateOf(21074).enabled);
    EXPECT_FALSE(frame->StateOf(21102).enabled);
    ::SendMessage(frame->m_hWnd, WM_COMMAND, 21074, 0);
    CDIB page;
    ASSERT_TRUE(page.LoadDIBObject(doc.entry(0).szPath, 1));
    pictlib::test::Picture expected = pictlib::test::blockPicture(120, 160, 3);
    for (auto& v : expected.rgb)
        v = std::uint8_t(255 - v);
    EXPECT_EQ(
        pictlib::test::maxDifference(pictlib::test::pictureOf(page.GetDIBAddress()), expected), 0);
    COrvCfgInfo config;
    ASSERT_TRUE(config.SetOcrPath(editor.c_str()));
    EXPECT_TRUE(frame->StateOf(21102).enabled);
    ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
}

// A click of the mouse on the entry list, as the user makes it, at a point of the view's client
// area.
void click(CWnd* view, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QWidget* w = view->GetWidget();
    QPointF global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, mods);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                        mods);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

TEST_F(FrameTest, ClicksSelectEntriesAndTheRightButtonOffersTheEntriesMenu) {
    CViewerCommandLineInfo info;
    for (const char* name : {"a.tif", "b.bmp", "c.dcx"})
        info.ParseParam((dir / name).c_str(), FALSE, FALSE);
    CMainFrame* frame = open(info);
    CDIRavovDoc& doc = frame->document();
    ASSERT_EQ(doc.m_nEntryCount, 3);
    CDIRavovDocView* view = frame->entryList();
    ASSERT_TRUE(view && view->GetWidget());
    RECT client{};
    view->GetClientRect(&client);
    constexpr int kRow = CDIRavovDocView::kCell + CDIRavovDocView::kTextHeight + 8;
    auto cellPoint = [&](int i) { return QPoint(client.right / 2, 4 + i * kRow + 60); };

    click(view, Qt::LeftButton, cellPoint(1));
    EXPECT_EQ(doc.m_nCurEntry, 1);
    EXPECT_EQ(view->SelectedItems(), std::vector<int>{1});
    // The label under the icon takes the click too.
    click(view, Qt::LeftButton,
          QPoint(client.right / 2, 4 + 2 * kRow + CDIRavovDocView::kCell + 6));
    EXPECT_EQ(doc.m_nCurEntry, 2);
    // Ctrl adds an item; several selected items leave the current entry as it is.
    click(view, Qt::LeftButton, cellPoint(0), Qt::ControlModifier);
    EXPECT_EQ(view->SelectedItems(), (std::vector<int>{0, 2}));
    EXPECT_EQ(doc.m_nCurEntry, 2);

    // The right button's release opens the entries' menu; its choice comes to the frame.
    QStringList shown;
    QTimer::singleShot(50, [&shown] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(popup);
        for (QAction* a : popup->actions())
            if (!a->isSeparator())
                shown << a->text();
        popup->close(); // nothing chosen
    });
    click(view, Qt::RightButton, cellPoint(0));
    EXPECT_EQ(shown, (QStringList{"&Close Entry", "&Remove Entries", "&Join Entries",
                                  "&Apply Page Edits", "&Print..."}));
    EXPECT_EQ(doc.m_nEntryCount, 3);

    // A click beside every item clears the selection.
    ASSERT_GT(client.right, CDIRavovDocView::kCell + 4);
    click(view, Qt::LeftButton, QPoint(1, cellPoint(0).y()));
    EXPECT_TRUE(view->SelectedItems().empty());
    frame->DestroyWindow();
}

TEST_F(FrameTest, AScrolledListHitsTheItemShownUnderTheClick) {
    CViewerCommandLineInfo info;
    for (const char* name : {"a.tif", "b.bmp", "c.dcx", "d.tif"})
        info.ParseParam((dir / name).c_str(), FALSE, FALSE);
    CMainFrame* frame = open(info);
    CDIRavovDoc& doc = frame->document();
    ASSERT_EQ(doc.m_nEntryCount, 4);
    CDIRavovDocView* view = frame->entryList();
    RECT client{};
    view->GetClientRect(&client);
    constexpr int kRow = CDIRavovDocView::kRow;
    ASSERT_LT(client.bottom, 4 + 4 * kRow); // the last cell is out of view
    auto wheel = [&](short delta) {
        ::SendMessage(view->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(delta)), 0);
        QApplication::processEvents();
    };
    auto atRow = [&](int row) { return QPoint(client.right / 2, 4 + row * kRow + 60); };

    wheel(-WHEEL_DELTA); // one cell down
    click(view, Qt::LeftButton, atRow(1));
    EXPECT_EQ(doc.m_nCurEntry, 2);
    wheel(-WHEEL_DELTA);
    // The cell that came into view has its thumbnail.
    EXPECT_GT(doc.entry(3).nThumbIndex, 0);
    // Scrolling stops at the end of the list.
    wheel(-10 * WHEEL_DELTA);
    wheel(WHEEL_DELTA * 10);
    click(view, Qt::LeftButton, atRow(0));
    EXPECT_EQ(doc.m_nCurEntry, 0);
    wheel(-10 * WHEEL_DELTA);
    const int last = (4 + 4 * kRow - int(client.bottom)); // the scroll offset at the end
    click(view, Qt::LeftButton, QPoint(client.right / 2, 4 + 3 * kRow - last + 60));
    EXPECT_EQ(doc.m_nCurEntry, 3);
    frame->DestroyWindow();
}

TEST_F(FrameTest, ALanguageModuleChangesTitleAndMenus) {
    HMODULE german = LoadLibrary(ORVIA_TEST_LANGUAGE_MODULE);
    ASSERT_NE(german, nullptr);
    AfxSetResourceHandle(german);
    CViewerCommandLineInfo info;
    CMainFrame* frame = open(info);
    char title[64] = {};
    ::GetWindowText(frame->m_hWnd, title, sizeof title);
    EXPECT_STREQ(title, "Dokumentbetrachter");
    HMENU bar = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(bar, nullptr);
    char text[32] = {};
    GetMenuString(bar, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Datei");
    EXPECT_EQ(std::string(frame->statusBar().GetPaneText(3)), "Seite");
    // Its string 136 is "0": no OCR button in either layout, and no pictures (no bitmaps).
    CMainToolBar& toolbar = frame->mainToolBar();
    EXPECT_FALSE(toolbar.withOcrButton());
    EXPECT_EQ(toolbar.GetCount(), 26);
    EXPECT_EQ(toolbar.CommandToIndex(21102), -1);
    EXPECT_EQ(toolbar.GetItemID(15), kIdZoomPlaceholder);
    toolbar.CalcDynamicLayout(0, 0);
    toolbar.CalcDynamicLayout(0, LM_VERTDOCK);
    EXPECT_EQ(toolbar.GetCount(), 23);
    EXPECT_EQ(toolbar.CommandToIndex(21102), -1);
    frame->DestroyWindow();
    AfxSetResourceHandle(english);
    FreeLibrary(german);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(FrameTest, AboutBoxAndPageScopeDialog) {
    std::map<int, std::string> shown;
    CAboutDlg about;
    QTimer::singleShot(0, [&] {
        for (int id : {1047, 1048, 1049}) {
            char text[128] = {};
            ::GetWindowText(::GetDlgItem(about.m_hWnd, id), text, sizeof text);
            shown[id] = text;
        }
        about.EndDialog(IDOK);
    });
    about.DoModal();
    EXPECT_EQ(shown[1047], "Document Viewer");
    EXPECT_EQ(shown[1048].rfind("Version ", 0), 0u);
    // The notice's placeholder takes the years, so the maker is named once.
    EXPECT_NE(shown[1049].find("2007-2008 Arventa Corporation"), std::string::npos) << shown[1049];
    EXPECT_EQ(shown[1049].find("Arventa Arventa"), std::string::npos);
    EXPECT_EQ(shown[1049].find("%s"), std::string::npos);

    struct Case {
        int button;
        INT_PTR result;
    } cases[] = {{IDOK, 0}, {1539, 1}, {IDCANCEL, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        CPageScopeDlg scope;
        scope.m_bAltEnabled = 1;
        scope.m_strAltCaption = "Current page";
        scope.m_strQuestion = "Which pages?";
        std::string question, alternative;
        QTimer::singleShot(0, [&] {
            char text[64] = {};
            ::GetWindowText(::GetDlgItem(scope.m_hWnd, 1540), text, sizeof text);
            question = text;
            ::GetWindowText(::GetDlgItem(scope.m_hWnd, 1539), text, sizeof text);
            alternative = text;
            ::SendMessage(scope.m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(c.button), BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(scope.m_hWnd, c.button)));
        });
        EXPECT_EQ(scope.DoModal(), c.result);
        EXPECT_EQ(question, "Which pages?");
        EXPECT_EQ(alternative, "Current page");
    }
}

TEST_F(FrameTest, DisplaySettingsInTheProfile) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    EXPECT_EQ(GetDispMagniDelta(), 10);
    EXPECT_EQ(GetDispTurnInt(), 10);
    EXPECT_EQ(GetInitDispRatioFlag(), 0);
    EXPECT_EQ(GetInitDispRatio(), 100);
    EXPECT_EQ(GetScanDisp(), 1);
    SetDispMagniDelta(25);
    SetInitDispRatio(50);
    SetScanDisp(7); // stored as 1
    EXPECT_EQ(GetDispMagniDelta(), 25);
    EXPECT_EQ(GetInitDispRatio(), 50);
    EXPECT_EQ(GetScanDisp(), 1);
    app.WriteProfileInt("UserEnv", "ScanDisp", 2); // only exactly 1 reads as on
    EXPECT_EQ(GetScanDisp(), 0);
}

} // namespace
} // namespace orvia::viewer

namespace orvia::viewer {
namespace {

TEST_F(FrameTest, ErrorReportsMenuStatesAndThePlacementWrittenAtClose) {
    CWinApp app("Viewer");
    app.SetRegistryKey("Arventa\\Orvia");
    CViewerCommandLineInfo info;
    info.ParseParam((dir / "a.tif").c_str(), FALSE, TRUE);
    CMainFrame* frame = open(info);
    ASSERT_EQ(frame->document().m_nEntryCount, 1);

    boxes.clear();
    for (int code : {1037, 1010, -3})
        ::SendMessage(frame->m_hWnd, WM_USER + 1, WPARAM(code), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"The printer cannot be used.",
                                               "The operation cannot be carried out.",
                                               "This kind of compression is not supported."}));

    // With the fax program's send-side hand-over, opening and inserting are disabled.
    CViewerCommandLineInfo none;
    auto* shown = new CMainFrame(FrameStart{work, START_NONE, 1, &none});
    ASSERT_TRUE(shown->CreateFrame());
    HMENU file = GetSubMenu(::GetMenu(shown->m_hWnd), 0);
    ::SendMessage(shown->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(GetMenuState(file, 57601, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(file, 21065, MF_BYCOMMAND) & MF_GRAYED);
    shown->DestroyWindow();
    file = GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(file, 57601, MF_BYCOMMAND) & MF_GRAYED);

    // The placement is kept as edges, not sizes.
    frame->MoveWindow(100, 50, 640, 480);
    ::SendMessage(frame->m_hWnd, WM_COMMAND, 21103, 0); // the page toolbar off
    ::SendMessage(frame->m_hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "MainWndX", 0), 100u);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "MainWndY", 0), 50u);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "MainWndCX", 0), 740u);
    EXPECT_EQ(app.GetProfileInt("UserDefault", "MainWndCY", 0), 530u);
    // The next frame shows the bars that were shown.
    auto* again = new CMainFrame(FrameStart{work, START_NONE, 0, &none});
    ASSERT_TRUE(again->CreateFrame());
    EXPECT_TRUE(again->mainToolBar().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(again->pageToolBar().GetStyle() & WS_VISIBLE);
    again->DestroyWindow();
}

} // namespace
} // namespace orvia::viewer
