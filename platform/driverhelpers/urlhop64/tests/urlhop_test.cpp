// The support-contacts module: the contacts file read (missing, damaged, empty, whole), the
// requests refused without reading past what they hold, the messages and the list shown.
#include "platform/base/module.h"
#include "platform/driverhelpers/urlhop64/contacts.h"
#include "platform/driverhelpers/urlhop64/contacts_dialog.h"
#include "platform/driverhelpers/urlhop64/url_jump_request.h"
#include "platform/mfc/control.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/mfc.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace orvia::urlhop;

// The temporary stream is closed at the end of its statement, so the bytes are on disk before the
// path is returned. Binary mode keeps the CR LF pairs and NUL bytes as given.
fs::path write(const fs::path& dir, const char* name, const std::string& bytes) {
    const fs::path file = dir / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

TEST(Contacts, FileStatesAndContacts) {
    const fs::path dir = orvia::testing::makeTempDirectory("urlhop");
    struct Case {
        const char* name;
        std::string bytes;
        ContactsState state;
        std::size_t contacts;
    };
    // In two.INI the missing number 3 ends the list, so [Contact4] is not counted. The explicit
    // length 19 in nul.INI carries the string past its NUL, which is byte 18. In large.INI the 18
    // bytes before the filler push the size to 65554, over the limit of 65536.
    const Case cases[] = {
        {"two.INI",
         "[Contact1]\r\nName=Desk\r\nPhone=1\r\n[Contact2]\r\nMail=a@b.invalid\r\n[Contact4]\r\n"
         "Name=after a gap\r\n",
         ContactsState::Read, 2},
        {"empty.INI", "[Other]\nName=x\n", ContactsState::Empty, 0},
        {"nul.INI", std::string("[Contact1]\nName=x\0y\n", 19), ContactsState::Damaged, 0},
        {"large.INI", "[Contact1]\nName=x\n" + std::string(kLargestContactsFile, ';'),
         ContactsState::Damaged, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContactsFile f = readContacts(write(dir, c.name, c.bytes).string());
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.contacts.size(), c.contacts);
    }
    const ContactsFile two = readContacts((dir / "two.INI").string());
    ASSERT_EQ(two.contacts.size(), 2u);
    EXPECT_EQ(two.contacts[0].name, "Desk");
    EXPECT_EQ(two.contacts[0].phone, "1");
    EXPECT_EQ(two.contacts[1].mail, "a@b.invalid");
    EXPECT_EQ(readContacts((dir / "none.INI").string()).state, ContactsState::Missing);
    // A folder exists but is not a regular file, so it takes the same early return as an absent
    // path.
    EXPECT_EQ(readContacts(dir.string()).state, ContactsState::Missing) << "a folder";
}

class ContactsModule : public ::testing::Test {
protected:
    // The hook stands in for the message box: it keeps the text and answers IDOK, so no test waits
    // for a user. It captures this fixture, which is why TearDown has to unset it.
    void SetUp() override {
        orvia::mfc::ensureMfc();
        module = LoadLibrary((orvia::testing::binDirectory() / "urlhop64.DLL").string().c_str());
        ASSERT_NE(module, nullptr);
        dialog = orvia::base::procAs<UrlJumpDialogFn>(module, "UrlJumpDialog");
        ASSERT_NE(dialog, nullptr);
        dir = orvia::testing::makeTempDirectory("urlhop");
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override {
        orvia::mfc::setMessageBoxHook(nullptr);
        // TearDown also runs after a failed assertion in SetUp, when module may still be null.
        if (module) {
            FreeLibrary(module);
        }
    }
    // The size field keeps its default of 280. At most 259 characters are copied into the
    // zero-filled path, so its last byte stays NUL.
    URLJUMPREQUEST requestFor(const fs::path& file, std::uint32_t mode = kUrlJumpContacts) {
        URLJUMPREQUEST r;
        r.mode = mode;
        std::strncpy(r.path, file.c_str(), sizeof r.path - 1);
        r.module = module;
        return r;
    }

    HMODULE module = nullptr;
    UrlJumpDialogFn dialog = nullptr;
    fs::path dir;
    std::vector<std::string> messages;
};

// Refused requests give 0 without a message or a dialog. A request whose size says it is not
// the record is read no further than its size field: here it is all the memory there is.
TEST_F(ContactsModule, RefusesRequestsItCannotTake) {
    const fs::path file = write(dir, "SUPPORT.INI", "[Contact1]\nName=Desk\n");
    // Only four bytes are allocated, so reading mode or path would leave the block. The size 268
    // differs from 280 and ends the call first.
    auto* shortRecord = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t)));
    *shortRecord = 268; // the x86 build's request
    EXPECT_EQ(dialog(nullptr, reinterpret_cast<URLJUMPREQUEST*>(shortRecord)), 0);
    std::free(shortRecord);
    EXPECT_EQ(dialog(nullptr, nullptr), 0);

    // Modes 3 and 0 lie just outside the accepted 1 and 2; the file itself is good, so only the
    // mode can cause the refusal.
    URLJUMPREQUEST r = requestFor(file, 3);
    EXPECT_EQ(dialog(nullptr, &r), 0) << "mode 3";
    r = requestFor(file, 0);
    EXPECT_EQ(dialog(nullptr, &r), 0) << "mode 0";
    r = requestFor(file);
    // All 260 bytes are filled, so strnlen returns the full field size, which showContacts takes
    // as unterminated.
    std::memset(r.path, 'a', sizeof r.path);
    EXPECT_EQ(dialog(nullptr, &r), 0) << "unterminated path";
    r = requestFor("SUPPORT.INI");
    EXPECT_EQ(dialog(nullptr, &r), 0) << "relative path";
    EXPECT_TRUE(messages.empty());
}

// A missing, damaged or empty file is said, with the file's path; a good one is listed.
TEST_F(ContactsModule, SaysWhatIsWrongWithTheFileOrListsItsContacts) {
    // Empty bytes mark the file that is not to be written. The length 3 keeps the b after the NUL,
    // and empty.INI has a section, but not [Contact1]. The order matters, since the messages are
    // checked by index below.
    const std::pair<const char*, std::string> files[] = {
        {"missing.INI", ""}, {"damaged.INI", std::string("a\0b", 3)}, {"empty.INI", "[x]\n"}};
    for (const auto& [name, bytes] : files) {
        const fs::path file = dir / name;
        if (!bytes.empty()) {
            write(dir, name, bytes);
        }
        URLJUMPREQUEST r = requestFor(file);
        EXPECT_EQ(dialog(nullptr, &r), 0) << name;
    }
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("cannot be found"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("is damaged"), std::string::npos) << messages[1];
    EXPECT_NE(messages[2].find("holds no contacts"), std::string::npos) << messages[2];
    EXPECT_NE(messages[0].find((dir / "missing.INI").string()), std::string::npos);

    const fs::path good =
        write(dir, "SUPPORT.INI", "[Contact1]\nName=Desk\nWeb=https://support.invalid\n");
    // No list can have -1 rows, so the later check for 1 also proves that the answering function
    // ran.
    int rows = -1;
    std::string web;
    // UrlJumpDialog does not return until its modal dialog closes, so the answer is set up before
    // the call. The second function finds the visible window by its caption; the first reads the
    // list and then clicks Close. The reading has to come before the click, while the list still
    // exists.
    orvia::testing::answerModalWhenShown(
        [&](QWidget* w) {
            HWND d = orvia::mfc::hwndOfWidget(w);
            auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(::GetDlgItem(d, kContactList)));
            rows = list->GetItemCount();
            // Column 3 is the web address, the last one CContactsDlg fills.
            web = std::string(list->GetItemText(0, 3));
            qobject_cast<QAbstractButton*>(orvia::mfc::widgetOf(::GetDlgItem(d, IDOK)))->click();
        },
        []() -> QWidget* {
            HWND h = ::FindWindow(WC_DIALOG, "Support Contacts");
            return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
        });
    // The first pass uses the answer set up above; the Edit pass sets up its own, which only
    // clicks Close. Both modes must lead to the same dialog.
    for (std::uint32_t mode : {kUrlJumpContacts, kUrlJumpEdit}) {
        URLJUMPREQUEST r = requestFor(good, mode);
        if (mode == kUrlJumpEdit) {
            orvia::testing::answerModalWhenShown(
                [](QWidget* w) {
                    HWND d = orvia::mfc::hwndOfWidget(w);
                    qobject_cast<QAbstractButton*>(orvia::mfc::widgetOf(::GetDlgItem(d, IDOK)))
                        ->click();
                },
                []() -> QWidget* {
                    HWND h = ::FindWindow(WC_DIALOG, "Support Contacts");
                    return h && ::IsWindowVisible(h) ? orvia::mfc::widgetOf(h) : nullptr;
                });
        }
        // The click on Close ends DoModal with IDOK, hence 1.
        EXPECT_EQ(dialog(nullptr, &r), 1) << mode;
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(web, "https://support.invalid");
    // Still the three from the bad files: listing a good one says nothing.
    EXPECT_EQ(messages.size(), 3u);
}

} // namespace
