// The Input Profile Name dialog offscreen on the resource module's template, answered by a
// scripted user: when OK may be pressed, the names it refuses with their messages, a name of
// the user's store confirmed before it is taken, and an option that cannot be changed.
#include "driver/ui/panel/pages/profile_name_dialog.h"

#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/tests/model_fixture.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvia::panel {
namespace {

// Drives CProfileSave through its own window while its modal loop runs. A test hands
// whenNameDialogShown a callback before it calls DoModal, which blocks; the callback runs once a
// visible dialog of that title exists, types and presses buttons, and has to close the dialog for
// DoModal to return. Message boxes raised meanwhile reach the hook set in SetUp, which records the
// request in messages and answers from the front of answers, or with IDOK when that list is empty.
// Results, fields and recorded messages are checked after DoModal.
void whenNameDialogShown(std::function<void(HWND)> act) {
    testing::answerModalWhenShown([act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
                                  []() -> QWidget* {
                                      HWND h = ::FindWindow(WC_DIALOG, "Input Profile Name");
                                      return h && ::IsWindowVisible(h) ? mfc::widgetOf(h) : nullptr;
                                  });
}

class ProfileName : public ::testing::Test {
protected:
    void SetUp() override {
        mfc::ensureMfc();
        // The user folder is made under this fresh root, so a profile saved by one test is not met
        // by another.
        const auto root = orvia::testing::useFreshSysroot();
        session.resources =
            LoadLibrary((orvia::testing::binDirectory() / "libdrvres64.so").c_str());
        ASSERT_NE(session.resources, nullptr);
        ASSERT_TRUE(model.ok());
        session.binding = *model.binding();
        session.userFolder = (root / "user").string();
        std::filesystem::create_directories(session.userFolder);
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            messages.push_back(r);
            return answers.empty() ? IDOK : next();
        });
    }
    void TearDown() override {
        // The hook's lambda holds this, so it is taken out before the fixture goes; a later
        // message box would otherwise call into a destroyed object.
        mfc::setMessageBoxHook({});
        if (session.resources)
            FreeLibrary(session.resources);
        session.resources = nullptr;
    }
    // Uses the answers up in the order listed. It reads front(), so the list must not be empty;
    // the hook checks that before calling.
    int next() {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // The user's store with one profile of that name.
    void storeProfile(const char* name) {
        CProfileStore store(&session.binding, UserProfileStorePath(session));
        DRVDEVMODEA settings{};
        settings.dm.dmSize = sizeof(DEVMODEA);
        settings.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        settings.priv.dwSignature = DRVPRIVATE_SIGNATURE;
        PROFILEENTRY entry{};
        std::strcpy(entry.name, name);
        entry.settingsSize = 208;
        ASSERT_TRUE(store.SaveProfile(&settings, &entry, false));
        // A second store object on the same path looks the name up, so the check does not rest on
        // what the first object holds in memory.
        ASSERT_NE(CProfileStore(&session.binding, UserProfileStorePath(session)).FindProfile(name),
                  nullptr);
    }
    // EN_CHANGE is sent by hand after the text is in place. SendMessage returns only when the
    // dialog has handled it, so a caller may read the state of OK straight afterwards.
    static void type(HWND dialog, const std::string& text) {
        HWND box = ::GetDlgItem(dialog, 612);
        ::SetWindowText(box, text.c_str());
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(612, EN_CHANGE), LPARAM(box));
    }
    // A failed ASSERT leaves only this helper, not the calling test. QAbstractButton::click does
    // nothing on a disabled button, so pressing a disabled OK leaves the dialog open.
    static void press(HWND dialog, int id) {
        auto* b = qobject_cast<QAbstractButton*>(mfc::widgetOf(::GetDlgItem(dialog, id)));
        ASSERT_NE(b, nullptr) << id;
        b->click();
    }

    test::BuiltModel model{"mf4250"};
    UISESSION session;
    std::vector<mfc::MessageBoxRequest> messages;
    std::vector<int> answers;
};

TEST_F(ProfileName, OkNeedsANameThatIsNotBlank) {
    // A single letter after a blank is enough: " a" enables OK although "   " does not.
    const std::pair<const char*, bool> names[] = {
        {"", false}, {"   ", false}, {" a", true}, {"Office", true}};
    std::vector<bool> enabled;
    whenNameDialogShown([&](HWND dialog) {
        for (auto [name, expected] : names) {
            type(dialog, name);
            enabled.push_back(::IsWindowEnabled(::GetDlgItem(dialog, IDOK)) != 0);
        }
        press(dialog, IDCANCEL);
    });
    CProfileSave dialog(&session, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Without this check a callback that recorded nothing would leave enabled empty, and the loop
    // below would pass without comparing anything.
    ASSERT_EQ(enabled.size(), std::size(names));
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        EXPECT_EQ(enabled[i], names[i].second) << '"' << names[i].first << '"';
    }
}

TEST_F(ProfileName, RefusedNamesKeepTheDialogOpen) {
    const std::string refused = "Cannot use the name as a profile.\nUse another name.";
    const std::string characters =
        "The following characters cannot be used. Please change.\r\n\t\t\\/*?:.;\"<>|.";
    struct Case {
        const char* name;
        std::string message;
    };
    const Case cases[] = {
        {"DEFAULT", refused},    {"default", refused}, {"UnTitled", refused},
        {"Draft.2", characters}, {"a/b", characters},  {"x|y", characters},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the cases of this loop, so messages of the case before would
        // spoil the count of one.
        messages.clear();
        bool stayed = false;
        whenNameDialogShown([&](HWND dialog) {
            type(dialog, c.name);
            press(dialog, IDOK);
            // Read between the two OK presses: the first must leave the dialog open, the second,
            // with "Fine", closes it.
            stayed = ::IsWindowVisible(dialog) != 0;
            type(dialog, "Fine");
            press(dialog, IDOK);
        });
        CProfileSave dialog(&session, nullptr);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Profile");
        EXPECT_EQ(messages[0].text, c.message);
        // The mask 0xF0 leaves just the icon bits, so the button and default-button flags do not
        // matter here.
        EXPECT_EQ(messages[0].type & 0xF0, MB_ICONEXCLAMATION);
        EXPECT_EQ(std::string(dialog.m_name), "Fine");
    }
}

TEST_F(ProfileName, ANameOfTheStoreIsConfirmedFirst) {
    storeProfile("Office");
    struct Case {
        const char* name;
        std::vector<int> answers;
        int result;
        std::size_t questions;
    };
    const Case cases[] = {
        {"a new name: no question", {}, IDOK, 0},
        {"No keeps the dialog open", {IDNO}, IDCANCEL, 1},
        {"Yes takes the name", {IDYES}, IDOK, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        answers = c.answers;
        // The stored name is "Office" and the typed one "office", so the question also shows that
        // case is ignored in the lookup. The case without a question types "Home", which is not
        // stored.
        const std::string typed = c.questions ? "office" : "Home";
        // Start values that differ from the expected 0 and 6, so the selection check passes only
        // if EM_GETSEL really filled them in.
        DWORD selStart = 1, selEnd = 0;
        whenNameDialogShown([&](HWND dialog) {
            type(dialog, typed);
            ::SetWindowText(::GetDlgItem(dialog, 614), "Two-sided, A4");
            press(dialog, IDOK);
            if (c.result == IDCANCEL) {
                // Still open, the name selected for another try.
                ::SendMessage(::GetDlgItem(dialog, 612), EM_GETSEL, WPARAM(&selStart),
                              LPARAM(&selEnd));
                press(dialog, IDCANCEL);
            }
        });
        CProfileSave dialog(&session, nullptr);
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (c.result == IDCANCEL) {
            EXPECT_EQ(selStart, 0u);
            EXPECT_EQ(selEnd, DWORD(typed.size()));
        }
        ASSERT_EQ(messages.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(messages[0].text,
                      "This name \"office\" already exist.\r\nDo you want to replace it?");
            EXPECT_EQ(messages[0].type & 0xF, MB_YESNO);
            // The second button of a Yes/No box is No, so pressing Enter does not replace the
            // profile.
            EXPECT_EQ(messages[0].type & MB_DEFBUTTON2, MB_DEFBUTTON2);
        }
        if (c.result == IDOK) {
            EXPECT_EQ(std::string(dialog.m_name), typed);
            EXPECT_EQ(std::string(dialog.m_comment), "Two-sided, A4");
        }
    }
}

TEST_F(ProfileName, AnOptionThatCannotBeChanged) {
    for (const int option : {0, 1}) {
        SCOPED_TRACE(option);
        // enabled starts as the opposite of what is expected, so a callback that did not run fails
        // the test.
        bool checked = false, enabled = true;
        whenNameDialogShown([&](HWND dialog) {
            checked = ::SendMessage(::GetDlgItem(dialog, 616), BM_GETCHECK, 0, 0) == BST_CHECKED;
            enabled = ::IsWindowEnabled(::GetDlgItem(dialog, 616)) != 0;
            type(dialog, "Mine");
            press(dialog, IDOK);
        });
        CProfileSave dialog(&session, nullptr);
        // Both members are set before DoModal, since the callback reads the check box as soon as
        // the dialog is up. The option must come back through OK unchanged, whether 0 or 1.
        dialog.m_option = option;
        dialog.m_optionChangeable = 0;
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(checked, option == 1);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(dialog.m_option, option);
    }
}

} // namespace
} // namespace orvia::panel
