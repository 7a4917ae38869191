// The print-time dialogs offscreen on the resource module's templates, answered by a scripted
// user: the department ID with the model's rules and questions, the job information rows the
// record asks for, the forbidden characters, and Cancel leaving the record as it was.
#include "driver/ui/panel/pages/print_time_dialogs.h"

#include "driver/ui/panel/core/tests/fake_model.h"
#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/test_support.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace orvia::panel {
namespace {

// What the scripted user does once the dialog of that title is on screen.
void whenDialogShown(const char* title, std::function<void(HWND)> act) {
    testing::answerModalWhenShown([act](QWidget* w) { act(mfc::hwndOfWidget(w)); },
                                  [title]() -> QWidget* {
                                      HWND h = ::FindWindow(WC_DIALOG, title);
                                      return h && ::IsWindowVisible(h) ? mfc::widgetOf(h) : nullptr;
                                  });
}

void press(HWND dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(mfc::widgetOf(::GetDlgItem(dialog, id)));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

std::string textOf(HWND dialog, int id) {
    char buffer[300] = {};
    ::GetWindowText(::GetDlgItem(dialog, id), buffer, sizeof buffer);
    return buffer;
}

class PrintTimeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        resources = LoadLibrary((orvia::testing::binDirectory() / "libdrvres64.so").c_str());
        ASSERT_NE(resources, nullptr);
        mfc::setMessageBoxHook([this](const mfc::MessageBoxRequest& r) {
            messages.push_back(r);
            return answer;
        });
    }
    void TearDown() override {
        mfc::setMessageBoxHook({});
        if (resources)
            FreeLibrary(resources);
    }
    // Department flags (item 63, info 1) and, when given, the input rules (info 2).
    SpecBinding deptModel(std::uint32_t flags, bool rules = true) {
        model.set(63, 0, 1, test::Bytes().u32(flags));
        if (rules)
            model.set(63, 0, 2, test::Bytes().u32(0).u32(0).u32(0x1001).u32(6).pad(32));
        return model.binding();
    }
    DEPTCODERECORD deptRecord(const char* id) {
        DEPTCODERECORD r{sizeof r, 5, {}};
        std::strcpy(r.deptId, id);
        return r;
    }

    HMODULE resources = nullptr;
    test::FakeModel model;
    std::vector<mfc::MessageBoxRequest> messages;
    int answer = IDOK;
};

TEST_F(PrintTimeDialogs, DepartmentIdByTheModelsRules) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        const char* stored;
        std::vector<const char*> typed; // each typed, then OK
        int answer;
        const char* shownFirst;
        const char* result;
        std::size_t questions;
    };
    const Case cases[] = {
        {"an ID of digits", 0x11, "12", {"4711"}, IDOK, "12", "4711", 0},
        {"a letter is refused, then corrected", 0x11, "", {"47a1", "4721"}, IDOK, "", "4721", 1},
        {"empty asks, Yes keeps it empty", 0x11, "12", {""}, IDYES, "12", "", 1},
        {"empty asks, No keeps the dialog open", 0x11, "12", {"", "99"}, IDNO, "12", "99", 1},
        {"empty without the question", 0x13, "12", {""}, IDOK, "12", "", 0},
        {"the stored ID cleared first", 0x91, "12", {"5"}, IDOK, "", "5", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        answer = c.answer;
        const SpecBinding b = deptModel(c.flags);
        DEPTCODERECORD record = deptRecord(c.stored);
        std::string shown;
        whenDialogShown("Input Dept. ID", [&](HWND dialog) {
            shown = textOf(dialog, 1362);
            for (const char* t : c.typed) {
                ::SetWindowText(::GetDlgItem(dialog, 1362), t);
                press(dialog, IDOK);
            }
        });
        EXPECT_EQ(AskDeptCode(&b, resources, &record), 1);
        EXPECT_EQ(shown, c.shownFirst);
        EXPECT_STREQ(record.deptId, c.result);
        ASSERT_EQ(messages.size(), c.questions);
        for (const auto& m : messages) {
            EXPECT_EQ(m.caption, "Department Code");
            EXPECT_NE(m.text.find("Dept. ID is not inputted"), std::string::npos);
        }
    }
}

TEST_F(PrintTimeDialogs, NoDepartmentDialogUnlessAskedAndCancelKeepsTheRecord) {
    // Bit 4 missing: nothing is shown (no one answers a dialog here).
    const SpecBinding quiet = deptModel(0x05);
    DEPTCODERECORD record = deptRecord("12");
    EXPECT_EQ(AskDeptCode(&quiet, resources, &record), 1);
    EXPECT_STREQ(record.deptId, "12");
    record.flags = 1; // the record itself does not ask
    const SpecBinding asking = deptModel(0x11);
    EXPECT_EQ(AskDeptCode(&asking, resources, &record), 1);

    record = deptRecord("12");
    whenDialogShown("Input Dept. ID", [](HWND dialog) {
        ::SetWindowText(::GetDlgItem(dialog, 1362), "999");
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); // closed without OK
    });
    EXPECT_EQ(AskDeptCode(&asking, resources, &record), 1);
    EXPECT_STREQ(record.deptId, "12");

    // Item 63 without a rule record: digits, at most 8.
    model.records.erase({63, 0, 2});
    const DeptCodeRules rules = ReadDeptCodeRules(&asking);
    EXPECT_EQ(rules.inputType, 0x1001u);
    EXPECT_EQ(rules.maxLength, 8u);
}

TEST_F(PrintTimeDialogs, JobInformationRowsNamesAndForbiddenCharacters) {
    struct Case {
        const char* name;
        DWORD flags;
        const char* user;
        const char* job;
        bool userShown, jobShown;
        std::size_t refusals;
    };
    const Case cases[] = {
        {"user name only", 0x10000, "ann", "", true, false, 0},
        {"both", 0x30000, "ann", "report", true, true, 0},
        {"an asterisk in the user name is refused first", 0x30000, "a*n", "re|port", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        JOBINFORECORD record{sizeof record, c.flags, "old job", "old user"};
        bool userShown = false, jobShown = false;
        HWND focused = nullptr, userEdit = nullptr;
        whenDialogShown("Input Job Information", [&](HWND dialog) {
            userShown = ::IsWindowVisible(::GetDlgItem(dialog, 277));
            jobShown = ::IsWindowVisible(::GetDlgItem(dialog, 279));
            EXPECT_EQ(textOf(dialog, 277), "old user");
            ::SetWindowText(::GetDlgItem(dialog, 277), c.user);
            ::SetWindowText(::GetDlgItem(dialog, 279), c.job);
            press(dialog, IDOK);
            if (!messages.empty()) { // refused: the dialog stays for a correction
                focused = ::GetFocus();
                userEdit = ::GetDlgItem(dialog, 277);
                ::SetWindowText(::GetDlgItem(dialog, 277), "ann");
                ::SetWindowText(::GetDlgItem(dialog, 279), "report");
                press(dialog, IDOK);
            }
        });
        EXPECT_EQ(AskJobInformation(resources, &record), 1);
        EXPECT_EQ(userShown, c.userShown);
        EXPECT_EQ(jobShown, c.jobShown);
        ASSERT_EQ(messages.size(), c.refusals);
        if (c.refusals) {
            EXPECT_EQ(messages[0].caption, "Job Information");
            EXPECT_NE(messages[0].text.find("cannot be used"), std::string::npos);
            EXPECT_EQ(focused, userEdit) << "the user name is looked at first";
        }
        EXPECT_STREQ(record.userName, "ann");
        EXPECT_STREQ(record.jobName, c.refusals ? "report" : c.job);
        EXPECT_EQ(record.flags, 0u) << "both questions answered";
    }

    JOBINFORECORD record{sizeof record, 0x20000, "kept", "kept too"};
    whenDialogShown("Input Job Information", [](HWND dialog) {
        ::SetWindowText(::GetDlgItem(dialog, 279), "changed");
        ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0); // closed without OK
    });
    EXPECT_EQ(AskJobInformation(resources, &record), 1);
    EXPECT_STREQ(record.jobName, "kept");
    EXPECT_EQ(record.flags, 0x20000u);
}

} // namespace
} // namespace orvia::panel
