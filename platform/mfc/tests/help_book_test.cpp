// Help books through HTML Help and WinHelp: the index read as it is written (and nothing that
// is not one, nor a page outside the book), a topic opened in the browser at its anchor, a
// popup type's window showing the topic's text, WinHelp's control help below the control.
#include "mfc_test_support.h"
#include "platform/base/process.h"
#include "platform/mfc/help_book.h"
#include "platform/mfc/html_help.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HelpBooks : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::mfc::ensureMfc();
        folder = fs::path(orvia::testing::makeTempDirectory("help book")); // a blank in the path
        index = folder / "Guide.chm";
        std::ofstream(index)
            << "ORVIA-HELP-BOOK 1\n"
               "title\tGuide Help\n"
               "contents\tGuide.help/index.html\n"
               "topic\t501\tGuide.help/topic-501.html#topic-501\tThe paper size.\n"
               "topic\t0x20085\tGuide.help/topic-131205.html#topic-131205\tTurning.\r\n"
               "topic\t9\t../outside.html#x\tClimbs out.\n"
               "topic\tten\tGuide.help/t.html\tNot a number.\n"
               "rubbish line\n";
        orvia::base::setShellOpener([this](const std::string& target, const std::string&) {
            opened.push_back(target);
            return true;
        });
    }
    void TearDown() override { orvia::base::setShellOpener(nullptr); }
    std::string url(const std::string& page, const std::string& anchor) {
        QUrl u = QUrl::fromLocalFile(QString::fromStdString((folder / page).string()));
        if (!anchor.empty())
            u.setFragment(QString::fromStdString(anchor));
        return u.toString(QUrl::FullyEncoded).toStdString();
    }
    static std::string text(HWND w) {
        char t[512] = {};
        GetWindowText(w, t, sizeof t);
        return t;
    }
    fs::path folder, index;
    std::vector<std::string> opened;
};

TEST_F(HelpBooks, TheIndexAsWrittenAndNothingOutsideTheBook) {
    const auto book = orvia::mfc::readHelpBook(index);
    ASSERT_TRUE(book.has_value());
    EXPECT_EQ(book->title, "Guide Help");
    EXPECT_EQ(book->topics.size(), 2u)
        << "the page outside the book and the bad number are left out";
    EXPECT_EQ(orvia::mfc::helpTopicText(*book, 0x20085), "Turning.");
    EXPECT_EQ(orvia::mfc::helpTopicText(*book, 9), "");
    EXPECT_EQ(orvia::mfc::helpTopicUrl(*book, 501), url("Guide.help/topic-501.html", "topic-501"));
    EXPECT_NE(orvia::mfc::helpTopicUrl(*book, 501).find("help%20book"), std::string::npos);
    // Context 0 and an unknown one: the contents.
    EXPECT_EQ(orvia::mfc::helpTopicUrl(*book, 0), url("Guide.help/index.html", ""));
    EXPECT_EQ(orvia::mfc::helpTopicUrl(*book, 77), url("Guide.help/index.html", ""));
    // A compiled file of another kind, and an empty one, are no book.
    const fs::path other = folder / "Other.chm";
    std::ofstream(other) << "ITSF\x03";
    EXPECT_FALSE(orvia::mfc::readHelpBook(other).has_value());
    std::ofstream(folder / "Empty.chm");
    EXPECT_FALSE(orvia::mfc::readHelpBook(folder / "Empty.chm").has_value());
    EXPECT_FALSE(orvia::mfc::readHelpBook(folder / "Missing.chm").has_value());
}

TEST_F(HelpBooks, HtmlHelpOpensTheTopicOrShowsItInThePopupType) {
    HWND w = HtmlHelpA(nullptr, index.c_str(), HH_HELP_CONTEXT, 501);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(IsWindowVisible(w)) << "the browser shows the topic";
    EXPECT_EQ(opened, std::vector<std::string>{url("Guide.help/topic-501.html", "topic-501")});
    opened.clear();
    HtmlHelpA(nullptr, index.c_str(), 0 /* HH_DISPLAY_TOPIC */, 0);
    EXPECT_EQ(opened, std::vector<std::string>{url("Guide.help/index.html", "")});

    // A type with a place of its own is a popup: the text in its window, nothing in the browser.
    opened.clear();
    HH_WINTYPE type{};
    type.cbStruct = sizeof type;
    type.pszType = "popupuse";
    type.pszCaption = "Guide Popup";
    type.fsValidMembers = 0xD1E | 0x12;
    type.nShowState = 5;
    type.rcWindowPos = RECT{40, 60, 340, 260};
    const std::string joined = index.string() + ">popupuse";
    HtmlHelpA(nullptr, joined.c_str(), HH_SET_WIN_TYPE, reinterpret_cast<DWORD_PTR>(&type));
    HWND popup = HtmlHelpA(nullptr, joined.c_str(), HH_HELP_CONTEXT, 0x20085);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(text(popup), "Guide Popup");
    EXPECT_EQ(text(GetDlgItem(popup, 100)), "Turning.");
    RECT r{};
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 60);
    // A context without a topic shows the book's title; the same window is used again.
    EXPECT_EQ(HtmlHelpA(nullptr, joined.c_str(), HH_HELP_CONTEXT, 645), popup);
    EXPECT_EQ(text(GetDlgItem(popup, 100)), "Guide Help");
    SendMessage(popup, WM_CLOSE, 0, 0);
}

TEST_F(HelpBooks, WinHelpShowsAControlsTopicBelowIt) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, WC_DIALOG, "Dialog", WS_POPUP | WS_VISIBLE,
                                RECT{100, 100, 400, 300}, nullptr, 0));
    HWND control =
        CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE, 20, 30, 80, 20, parent.m_hWnd,
                       reinterpret_cast<HMENU>(std::intptr_t(112)), nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    const DWORD pairs[] = {111, 501, 112, 501, 0, 0};
    ASSERT_TRUE(WinHelp(control, index.c_str(), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs)));
    HWND popup = FindWindow("OrviaHtmlHelpWindow", "Guide Help");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_EQ(text(GetDlgItem(popup, 100)), "The paper size.");
    RECT c{}, p{};
    GetWindowRect(control, &c);
    GetWindowRect(popup, &p);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.bottom + 4);
    EXPECT_TRUE(opened.empty());
    // A control the array does not name gets none; the contents and a topic go to the browser.
    const DWORD others[] = {999, 501, 0, 0};
    EXPECT_FALSE(
        WinHelp(control, index.c_str(), HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(others)));
    EXPECT_TRUE(WinHelp(parent.m_hWnd, index.c_str(), HELP_CONTENTS, 0));
    EXPECT_TRUE(WinHelp(parent.m_hWnd, index.c_str(), HELP_CONTEXT, 501));
    EXPECT_EQ(opened, (std::vector<std::string>{url("Guide.help/index.html", ""),
                                                url("Guide.help/topic-501.html", "topic-501")}));
    // A file of another kind opens whole; a missing one not at all.
    opened.clear();
    const fs::path old = folder / "Old.hlp";
    std::ofstream(old) << "?_\x03";
    EXPECT_TRUE(WinHelp(parent.m_hWnd, old.c_str(), HELP_CONTENTS, 0));
    EXPECT_EQ(opened, std::vector<std::string>{old.string()});
    EXPECT_FALSE(WinHelp(parent.m_hWnd, (folder / "none.hlp").c_str(), HELP_CONTENTS, 0));
    SendMessage(popup, WM_CLOSE, 0, 0);
    parent.DestroyWindow();
}

} // namespace
