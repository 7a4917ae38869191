// statwake's dialogs offscreen: each notice shows the entry's fields and hides the absent ones
// with their labels; the error dialogs show the job's message and send the command of the
// button pressed, with a 3-second answer time, reporting a refused one. Pictures are written.
#include "fake_device_calls.h"

#include "monitor/statwake/ui/job_dialogs.h"

#include "platform/mfc/control.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"
#include "platform/window/window.h"

#include <QPixmap>
#include <QWidget>
#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvia::monitor::statwake;
namespace fs = std::filesystem;

namespace {

// Renders the widget into a pixmap with grab(), which needs no screen, and saves it under name. A
// failed save is an EXPECT, so the remaining checks of the calling test still run. ORVIA_PICTURES
// has to be a string literal, because it is joined to "/" at compile time.
void writePicture(CWnd& window, const std::string& name) {
    fs::create_directories(ORVIA_PICTURES);
    QPixmap picture = window.GetWidget()->grab();
    EXPECT_TRUE(picture.save(QString::fromStdString(std::string(ORVIA_PICTURES "/") + name)))
        << name;
}

std::string itemText(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return std::string(text);
}

// Reads the control's own WS_VISIBLE bit, so the result does not depend on whether the parent is
// shown. An id the dialog does not have counts as not visible.
bool itemVisible(CWnd& dialog, int id) {
    CWnd* c = dialog.GetDlgItem(id);
    return c && (c->GetStyle() & WS_VISIBLE) != 0;
}

// The zeroed record leaves the other strings empty. inet_pton stores the address in network byte
// order, the order in which the dialogs are expected to print it as 192.168.1.20.
STATAPI_DEVICE device() {
    STATAPI_DEVICE d{};
    std::strcpy(d.model, "Orvalis MF4250");
    d.transport = d.foundBy = STATAPI_TRANSPORT_SNMP;
    inet_pton(AF_INET, "192.168.1.20", &d.ipAddress);
    return d;
}

class StatwakeDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // MFC has to be set up before a test creates its first dialog.
        orvia::mfc::ensureMfc();
        const fs::path language = orvia::testing::makeTempDirectory("wakelang") / "lang.ini";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before load() reads it. The time format set here is what edit 1011 is expected
        // to follow, and of the label entry only the text before the first comma is checked.
        std::ofstream(language) << "[Message]\nIDS_TIMEFORMAT=YYYY/MM/DD hh:mm:ss\n"
                                   "[IDD_DLG_FAX]\nIDC_LABEL_DEST=Recipients:,7,80,60,9\n";
        ASSERT_TRUE(texts.load(language.string()));
    }
    WakeTexts texts;
};

} // namespace

TEST_F(StatwakeDialogs, NoticesShowTheEntrysFields) {
    // The year takes the first two bytes, high byte first: 0x07D4 is 2004. The others are month 2,
    // day 0x18 = 24, then 14, 5 and 9, which the notice shows as 2004/02/24 14:05:09.
    const BYTE end[7] = {0x07, 0xD4, 0x02, 0x18, 0x0E, 0x05, 0x09};
    STATAPI_LOGINFO fax{};
    // The last number in each initializer is the value itself: 34 is expected in edit 1003, 3 in
    // 1013 and 2 in 1016. The 7 of data123 equals the number of bytes copied into bytes123.
    fax.notifyType = {1, {}, kFaxNotice};
    fax.tag193 = {1, {}, 34};
    fax.tag184 = {1, {}, 3};
    fax.tag181 = {1, {}, 2};
    fax.data123 = {1, {}, 7};
    std::memcpy(fax.bytes123, end, 7);
    fax.messageValid = 1;
    std::strcpy(fax.message, "The fax was sent.");
    // This record has no message, so edit 1001 must be hidden. It also serves the copy and
    // print-times cases, where its notifyType stays kPrintNotice: the kind given to JobDialog
    // selects the notice, as the differing expectations show.
    STATAPI_LOGINFO print{};
    print.notifyType = {1, {}, kPrintNotice};
    print.tag192 = {1, {}, 17};
    print.tag113Valid = 1;
    std::strcpy(print.tag113, "Quarterly report.pdf");

    struct Case {
        int kind;
        STATAPI_LOGINFO record;
        const char* picture;
        std::vector<std::pair<int, std::string>> shown; // edit id, text
        std::vector<int> hidden;                        // labels and edits
    } cases[] = {
        {kFaxNotice,
         fax,
         "statwake_fax_notice.png",
         {{1001, "The fax was sent."},
          {1003, "34"},
          {1011, "2004/02/24 14:05:09"},
          {1013, "3"},
          {1016, "2"}},
         {1008, 1009, 1017, 1018}},
        {kPrintNotice,
         print,
         "statwake_print_notice.png",
         {{1003, "17"}, {1005, "Quarterly report.pdf"}},
         {1001}},
        {kCopyNotice, print, "statwake_copy_notice.png", {{1003, "17"}}, {1012, 1013, 1010}},
        {kPrintTimesNotice,
         print,
         "statwake_print_times_notice.png",
         {{1005, "Quarterly report.pdf"}},
         {1008, 1009}},
    };
    for (Case& c : cases) {
        // A new dialog for each case keeps controls hidden by one record from affecting the next.
        JobDialog dialog(texts, c.kind, device(), c.record);
        ASSERT_TRUE(dialog.open()) << c.picture;
        // The model and the address share one edit, separated by a CR LF pair, and are expected
        // whatever the kind of notice.
        EXPECT_EQ(itemText(dialog, 1007), "Orvalis MF4250\r\n(IP Address: 192.168.1.20)");
        for (const auto& [id, text] : c.shown) {
            EXPECT_TRUE(itemVisible(dialog, id)) << c.picture << " " << id;
            EXPECT_EQ(itemText(dialog, id), text) << c.picture << " " << id;
        }
        for (int id : c.hidden) {
            EXPECT_FALSE(itemVisible(dialog, id)) << c.picture << " " << id;
        }
        if (c.kind == kFaxNotice) {
            EXPECT_EQ(itemText(dialog, 1015), "Recipients:"); // the language file's label
        }
        writePicture(dialog, c.picture);
        // OK closes a notice: it is hidden and the open list lets it go.
        ::SendMessage(dialog.GetDlgItem(IDOK)->m_hWnd, BM_CLICK, 0, 0);
        // SendMessage returns only after the click has been handled, so the result can be checked
        // at once.
        EXPECT_FALSE(dialog.IsWindowVisible()) << c.picture;
        dialog.DestroyWindow();
    }
}

TEST_F(StatwakeDialogs, ErrorDialogsSendTheChosenCommand) {
    statwaketest::FakeDeviceCalls calls;
    const STATAPI_DEVICE d = device();
    STATAPI_CURRENTJOB job{};
    job.tag127 = {1, {}, 40};
    std::vector<orvia::mfc::MessageBoxRequest> boxes;
    // The hook answers in place of a real message box, which would otherwise wait for a user, and
    // keeps each request so that its text and caption can be compared.
    orvia::mfc::setMessageBoxHook([&](const orvia::mfc::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    struct Case {
        int kind;
        int button;
        int deviceAnswer;
        const char* command; // nullptr: none sent
        bool reported;
        const char* picture;
    } cases[] = {
        {kJobPrintCancel, kPrintButton, 0, "SetJobContinue", false,
         "statwake_job_print_cancel.png"},
        {kJobPrintCancel, kCancelButton, 0, "SetJobCancel", false, nullptr},
        {kJobCancel, kCancelButton, 7, "SetJobCancel", true, "statwake_job_cancel.png"},
        {kJobCancel, kIgnoreButton, 0, nullptr, false, nullptr},
    };
    OpenDialogs open;
    for (const Case& c : cases) {
        statwaketest::FakeDevice fake;
        // The fake device answers commands with this result. A 0 is taken as success, while the 7
        // of the kJobCancel case must lead to one message box.
        fake.commandResult = c.deviceAnswer;
        calls.set(d.ipAddress, fake);
        // The fake's command list grows over the whole loop, so each case compares with the size
        // before its click. The boxes are cleared instead and can be counted from zero.
        const std::size_t before = calls.commands().size();
        boxes.clear();
        auto dialog = std::make_unique<JobDialog>(texts, c.kind, d, job, calls.api());
        ASSERT_TRUE(dialog->open());
        // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
        // dialog at the same address, so the reference holds until removeClosed() drops the
        // dialog.
        JobDialog& shown = *dialog;
        open.add(std::move(dialog));
        EXPECT_TRUE(open.hasVisible(c.kind, d.ipAddress));
        EXPECT_EQ(itemText(shown, kMessageText),
                  "Paper jam\r\nOpen the cover.\r\nTake the paper out.");
        // The print button belongs to kJobPrintCancel alone; kJobCancel has to hide it.
        EXPECT_EQ(itemVisible(shown, kPrintButton), c.kind == kJobPrintCancel);
        if (c.picture) {
            writePicture(shown, c.picture);
        }
        ::SendMessage(shown.GetDlgItem(c.button)->m_hWnd, BM_CLICK, 0, 0);
        const std::vector<statwaketest::Command> sent = calls.commands();
        if (c.command) {
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.back().call, c.command);
            EXPECT_EQ(sent.back().waitSeconds, 3u);
        } else {
            EXPECT_EQ(sent.size(), before);
        }
        ASSERT_EQ(boxes.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(boxes[0].text, "Authentication error or communication error occurred.");
            EXPECT_EQ(boxes[0].caption, "Device Monitor");
        }
        // A closed dialog stops counting as visible straight away but stays in the list until
        // removeClosed(). After that call, shown must not be used.
        EXPECT_FALSE(open.hasVisible(c.kind, d.ipAddress)); // every button closes it
        open.removeClosed();
        EXPECT_TRUE(open.all().empty());
    }
    // The installed hook refers to the local boxes, so an empty one replaces it before that vector
    // goes out of scope.
    orvia::mfc::setMessageBoxHook({});
}
