// The small dialogs offscreen with telesend's English module: each ends with the button
// pressed, shows the texts it was given, and the subject editor takes at most 510 typed
// characters; the send-time picker's format drops the seconds of a locale time picture.
#include "fax/telesend/fax_dialogs.h"
#include "platform/base/module.h"
#include "platform/mfc/control.h"
#include "platform/mfc/resources.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace orvia::telesend::test {
namespace {

// A plain TEST without the fixture: the function works on two strings alone, so no module or
// window is needed.
TEST(TelesendDialogs, TimePicturesLoseTheirSeconds) {
    struct Case {
        const char* picture;
        const char* separator;
        const char* expected;
    };
    // The separator in front of the seconds goes with them, and the rest stays as it is: "h:mm:ss
    // tt" becomes "h:mm tt", keeping the space before the marker. With nothing in front, the
    // separator behind stays, so "ss:HH" gives ":HH". In the last case the separator is a space
    // and the seconds are a single "s"; the quoted words must survive.
    const Case cases[] = {
        {"HH:mm:ss", ":", "HH:mm"},
        {"h:mm:ss tt", ":", "h:mm tt"},
        {"H.mm.ss", ".", "H.mm"},
        {"tt hh:mm:ss", ":", "tt hh:mm"},
        {"HH:mm", ":", "HH:mm"},
        {"ss:HH", ":", ":HH"},
        {"H 'h' mm 'min' s", " ", "H 'h' mm 'min'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(TimePictureWithoutSeconds(c.picture, c.separator), c.expected);
    }
}

class TelesendDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        mfc::ensureMfc();
        orvia::testing::useFreshSysroot();
        // ORVIA_BIN must be set to the directory holding the module, since its value goes straight
        // into a std::string.
        english = LoadLibrary((std::string(std::getenv("ORVIA_BIN")) + "/ZuvENU.dll").c_str());
        ASSERT_NE(english, nullptr);
        // The dialogs find their templates and strings through this handle, so it has to be set
        // before a test opens one.
        AfxSetResourceHandle(english);
    }
    void TearDown() override {
        // Cleared before the module is freed, so that the resource handle never names an unloaded
        // module.
        AfxSetResourceHandle(nullptr);
        FreeLibrary(english);
    }
    // Runs the dialog; `script` acts on it once it shows.
    static INT_PTR run(CDialog& dialog, std::function<void()> script) {
        // Queued before DoModal, which blocks: the timer can fire only once the dialog's own event
        // loop runs. The script must end the dialog, or run never returns. Its captured references
        // stay valid because the caller waits here.
        QTimer::singleShot(0, [script] { script(); });
        return dialog.DoModal();
    }
    HMODULE english{};
};

TEST_F(TelesendDialogTest, TheQuestionEndsWithThePressedButton) {
    struct Case {
        UINT message;
        WPARAM button;
        INT_PTR result;
    };
    // A bare id as WPARAM leaves the high word 0, which is BN_CLICKED, so each command looks like
    // a button press. Closing without any button must count as IDCANCEL.
    const Case cases[] = {{WM_COMMAND, IDYES, IDYES},
                          {WM_COMMAND, IDNO, IDNO},
                          {WM_COMMAND, CQuestionDlg::kThirdChoice, CQuestionDlg::kThirdChoice},
                          {WM_CLOSE, 0, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        CQuestionDlg dialog;
        dialog.m_text = "Delete the document files too?";
        std::string shown;
        // The text is read inside the script, while the dialog's controls exist, and compared
        // after it has closed.
        EXPECT_EQ(run(dialog,
                      [&] {
                          CString text;
                          dialog.GetDlgItemText(7106, text);
                          shown = std::string(text);
                          dialog.SendMessage(c.message, c.button);
                      }),
                  c.result);
        EXPECT_EQ(shown, dialog.m_text);
    }
}

TEST_F(TelesendDialogTest, TheNoticeShowsItsTextsAndItsAlternative) {
    // The casts give the braced list a single element type, the one DoModal returns.
    for (INT_PTR button : {INT_PTR(IDOK), INT_PTR(IDCANCEL), INT_PTR(CNoticeDlg::kAlternative)}) {
        SCOPED_TRACE(button);
        CNoticeDlg dialog;
        dialog.m_title = "Delete";
        dialog.m_message = "Delete the selected entries?";
        dialog.m_alternative = "Keep files";
        dialog.m_helpNumber = 7006;
        std::string title, alternative, message;
        EXPECT_EQ(run(dialog,
                      [&] {
                          char text[128] = {};
                          dialog.GetWindowText(text, sizeof text);
                          title = text;
                          CString s;
                          dialog.GetDlgItemText(CNoticeDlg::kAlternative, s);
                          alternative = std::string(s);
                          dialog.GetDlgItemText(7104, s);
                          message = std::string(s);
                          dialog.SendMessage(WM_COMMAND, WPARAM(button));
                      }),
                  button);
        EXPECT_EQ(title, "Delete");
        EXPECT_EQ(alternative, "Keep files");
        EXPECT_EQ(message, "Delete the selected entries?");
        // The help number is added to a base: 7006 is 0x1B5E, so 0x21B5E is expected.
        EXPECT_EQ(dialog.m_nIDHelp, 0x20000u + 7006);
    }
}

TEST_F(TelesendDialogTest, TheSubjectTakesAtMost510TypedCharacters) {
    CSubjectDlg dialog;
    dialog.m_subject = "Old";
    EXPECT_EQ(run(dialog,
                  [&] {
                      QWidget* edit = dialog.GetDlgItem(CSubjectDlg::kEdit)->GetWidget();
                      // Empties the box of "Old" first, so that the count starts at zero.
                      dialog.SetDlgItemText(CSubjectDlg::kEdit, "");
                      edit->setFocus();
                      // Key events are sent because an edit control's limit applies to typing, not
                      // to text set by the program. Of the 520 presses the last ten must be
                      // dropped.
                      for (int i = 0; i < 520; ++i) {
                          QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
                          QApplication::sendEvent(edit, &press);
                      }
                      dialog.SendMessage(WM_COMMAND, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(dialog.m_subject, std::string(510, 'x'));

    // The same object is opened again; the edit is changed before cancelling, so an unchanged
    // m_subject shows that only OK copies the text back.
    dialog.m_subject = "Kept";
    EXPECT_EQ(run(dialog,
                  [&] {
                      dialog.SetDlgItemText(CSubjectDlg::kEdit, "Changed");
                      dialog.SendMessage(WM_COMMAND, IDCANCEL);
                  }),
              IDCANCEL);
    EXPECT_EQ(dialog.m_subject, "Kept");
}

} // namespace
} // namespace orvia::telesend::test
