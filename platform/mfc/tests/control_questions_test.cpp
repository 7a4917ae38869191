// What controls ask their dialog: their colours before they paint (a static, an edit, and an
// edit asking as a static while it is read-only), their cursor as the pointer moves over them,
// and help on F1; and the tab stops a list box and a multi-line edit expand their text to.
#include "mfc_test_support.h"

#include <QCoreApplication>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// Runs a modal dialog in each test, works on its controls inside the callback given to runModal,
// and checks the collected values after the dialog has ended. CQuestionsDialog's handlers log what
// they are asked in asked, cursorAsked and help; they answer for a few controls and leave the
// other colour and cursor questions to CDialog. The callback has to finish with EndDialog, since
// that is what closes the modal loop. Widgets are read only inside it, so results are carried out
// in locals or in the dialog's vectors.
enum { kPainted = 401, kEdit, kReadOnly, kList, kMultiLine, kPlain, kLink, kOther };

// kEdit and kReadOnly differ in ES_READONLY, and kEdit and kMultiLine in ES_MULTILINE, so each
// pair isolates the style that changes the answer. kPlain and kOther are the counterparts the
// dialog does not answer for.
const DialogTemplate kQuestions = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    260,
    150,
    "Questions",
    nullptr,
    0,
    {
        {kPainted, WC_STATIC, "Painted", SS_LEFT, 5, 5, 80, 20},
        {kEdit, WC_EDIT, "edit", WS_BORDER, 5, 30, 80, 14},
        {kReadOnly, WC_EDIT, "read", WS_BORDER | ES_READONLY, 5, 50, 80, 14},
        {kList, WC_LISTBOX, "", LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER, 100, 5, 150, 60},
        {kMultiLine, WC_EDIT, "", ES_MULTILINE | WS_BORDER, 100, 70, 150, 40},
        {kPlain, WC_STATIC, "Plain", SS_LEFT, 5, 70, 80, 20},
        {kLink, WC_BUTTON, "Link", BS_OWNERDRAW, 5, 95, 40, 20},
        {kOther, WC_BUTTON, "Other", BS_OWNERDRAW, 50, 95, 40, 20},
    }};

constexpr COLORREF kPanel = RGB(0x80, 0x20, 0x20);

class CQuestionsDialog : public CDialog {
public:
    // The brush is made once, before any window exists, because OnCtlColor hands out the same
    // handle on each request.
    CQuestionsDialog() : CDialog(&kQuestions) { m_panel = CreateSolidBrush(kPanel); }
    // The dialog keeps ownership of the brush it returns from OnCtlColor, so it is deleted here
    // and not after a paint.
    ~CQuestionsDialog() override { DeleteObject(m_panel); }
    std::vector<std::pair<int, UINT>> asked; // control id, kind
    // Holds copies, because the structure that arrives with WM_HELP belongs to the sender and is
    // only good during the message.
    std::vector<HELPINFO> help;
    std::vector<int> cursorAsked;

protected:
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        // A missing control is logged as id 0, which matches no control here and so takes the
        // default path.
        const int id = control ? control->GetDlgCtrlID() : 0;
        asked.emplace_back(id, kind);
        // The choice is by id and not by kind, so kEdit gets the same brush and white text whether
        // it asks as an edit or as a static.
        if (id == kPainted || id == kEdit) {
            dc->SetTextColor(RGB(255, 255, 255));
            return m_panel;
        }
        return CDialog::OnCtlColor(dc, control, kind);
    }
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT mouseMessage) {
        cursorAsked.push_back(window ? window->GetDlgCtrlID() : 0);
        // Only a plain move over the client area of kLink is answered. Returning TRUE without
        // calling the base class keeps the hand, as the default handling would choose a cursor of
        // its own.
        if (window && window->GetDlgCtrlID() == kLink && hitTest == HTCLIENT &&
            mouseMessage == WM_MOUSEMOVE) {
            ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        return CDialog::OnSetCursor(window, hitTest, mouseMessage);
    }
    afx_msg LRESULT OnHelp(WPARAM, LPARAM lParam) {
        help.push_back(*reinterpret_cast<const HELPINFO*>(lParam));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()

private:
    HBRUSH m_panel;
};

BEGIN_MESSAGE_MAP(CQuestionsDialog, CDialog)
ON_WM_CTLCOLOR()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_HELP, OnHelp)
END_MESSAGE_MAP()

QRgb rgbOf(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Looks for the pair anywhere in the log, so repeated paints and the order of the controls make no
// difference.
bool askedAs(const CQuestionsDialog& d, int id, UINT kind) {
    for (auto [i, k] : d.asked) {
        if (i == id && k == kind) {
            return true;
        }
    }
    return false;
}

TEST(ControlQuestions, ColoursComeFromTheDialogAndReadOnlyEditsAskAsStatics) {
    CQuestionsDialog dialog;
    QRgb painted = 0, plain = 0, edit = 0;
    QColor paintedText, editText;
    bool readOnlyAsStatic = false, editAsEdit = false, editAsStaticAfter = false;
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        auto* label = mfctest::widget(d, kPainted);
        // Below the text line.
        painted = label->grab().toImage().pixel(label->width() - 3, label->height() - 3);
        QWidget* other = mfctest::widget(d, kPlain);
        plain = other->grab().toImage().pixel(other->width() - 3, other->height() - 3);
        auto* line = mfctest::widget(d, kEdit);
        // Halfway across and four rows above the bottom, the pixel lies beyond the short text and
        // inside the border, so it shows the background brush.
        edit = line->grab().toImage().pixel(line->width() / 2, line->height() - 4);
        paintedText = label->palette().color(QPalette::WindowText);
        editText = line->palette().color(QPalette::Text);
        readOnlyAsStatic = askedAs(dialog, kReadOnly, CTLCOLOR_STATIC);
        editAsEdit = askedAs(dialog, kEdit, CTLCOLOR_EDIT);
        // Both earlier answers are taken before the log is emptied. After that, a CTLCOLOR_STATIC
        // entry for kEdit can only stem from the switch to read-only or the paint that follows.
        dialog.asked.clear();
        ::SendMessage(::GetDlgItem(d, kEdit), EM_SETREADONLY, TRUE, 0);
        // The picture itself is not used; grabbing it makes the edit paint at once, and so ask for
        // its colours.
        line->grab();
        editAsStaticAfter = askedAs(dialog, kEdit, CTLCOLOR_STATIC);
        dialog.EndDialog(IDOK);
    });
    EXPECT_EQ(painted, rgbOf(kPanel)) << "the static on the dialog's brush";
    EXPECT_NE(plain, rgbOf(kPanel)) << "a static the dialog leaves alone keeps its colours";
    EXPECT_EQ(edit, rgbOf(kPanel)) << "the edit on the dialog's brush";
    EXPECT_EQ(paintedText, QColor(255, 255, 255));
    EXPECT_EQ(editText, QColor(255, 255, 255));
    EXPECT_TRUE(readOnlyAsStatic);
    EXPECT_TRUE(editAsEdit);
    EXPECT_TRUE(editAsStaticAfter) << "made read-only, the edit asks as a static";
}

// The columns where ink starts on the image's middle row band (runs of at least `gap` blank
// columns end a run).
std::vector<int> inkStarts(const QImage& image, int top, int bottom, int gap = 6) {
    std::vector<int> starts;
    // Starting with a full gap lets ink in column 0 count as a start. With a gap of 6 and ink in
    // columns 3 to 5, 8 and 20, the result is 3 and 20: column 8 follows only two blanks.
    int blank = gap;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y) {
            ink = qGray(image.pixel(x, y)) < 128;
        }
        if (ink && blank >= gap) {
            starts.push_back(x);
        }
        blank = ink ? 0 : blank + 1;
    }
    return starts;
}

TEST(ControlQuestions, ListBoxesAndMultiLineEditsExpandTabsToTheirStops) {
    CQuestionsDialog dialog;
    std::vector<int> starts;
    int stop = 0;
    BOOL set = FALSE, refused = TRUE, oneLine = TRUE, multiLine = FALSE;
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        HWND list = ::GetDlgItem(d, kList);
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A\tB"));
        // The stops are in dialog units, so the first one, 60, is turned into pixels with
        // MapDialogRect before it is compared with the picture.
        const int units[] = {60, 90};
        set = BOOL(::SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(units)));
        // The refused list is sent before the row is drawn, so the picture also shows that the
        // stops at 60 and 90 stayed in force.
        const int bad[] = {10, -4};
        refused = BOOL(::SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(bad)));
        RECT r{0, 0, 60, 0};
        ::MapDialogRect(d, &r);
        stop = r.right;
        auto* view = mfctest::widget<QListWidget>(d, kList);
        const QRect row = view->visualItemRect(view->item(0));
        const QImage image = view->viewport()->grab().toImage();
        starts = inkStarts(image, row.top(), row.bottom());
        const int every = 20;
        // The same single stop goes to both edits, so the two results differ by the kind of edit
        // alone.
        oneLine = BOOL(::SendMessage(::GetDlgItem(d, kEdit), EM_SETTABSTOPS, 1,
                                     reinterpret_cast<LPARAM>(&every)));
        multiLine = BOOL(::SendMessage(::GetDlgItem(d, kMultiLine), EM_SETTABSTOPS, 1,
                                       reinterpret_cast<LPARAM>(&every)));
        dialog.EndDialog(IDOK);
    });
    EXPECT_TRUE(set);
    EXPECT_FALSE(refused) << "a negative stop";
    ASSERT_EQ(starts.size(), 2u) << "two columns";
    EXPECT_GE(starts[1], stop) << "the second column starts at the first stop";
    EXPECT_LT(starts[1], stop + 12);
    EXPECT_FALSE(oneLine) << "a one-line edit has no tab stops";
    EXPECT_TRUE(multiLine);
}

TEST(ControlQuestions, F1AsksTheDialogForHelpOnTheFocusedControl) {
    CQuestionsDialog dialog;
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        QWidget* edit = mfctest::widget(d, kEdit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        dialog.EndDialog(IDOK);
    });
    // The size is asserted first because the checks below read element 0.
    ASSERT_EQ(dialog.help.size(), 1u) << "the edit has no help of its own: its dialog's";
    EXPECT_EQ(dialog.help[0].iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(dialog.help[0].iCtrlId, kEdit);
    EXPECT_EQ(dialog.help[0].cbSize, sizeof(HELPINFO));
}

// The pointer over the link asks the dialog, which shows the hand; over the other button the
// dialog leaves it, and the arrow shows.
TEST(ControlQuestions, TheDialogChoosesTheCursorOverItsControls) {
    CQuestionsDialog dialog;
    Qt::CursorShape link = Qt::BlankCursor, other = Qt::BlankCursor;
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        for (int id : {kLink, kOther}) {
            QWidget* button = mfctest::widget(d, id);
            // A blank cursor beforehand tells the cases apart: an arrow afterwards was really set,
            // and is not just what the button had from the start.
            button->setCursor(Qt::BlankCursor);
            // The move is built by hand with no buttons held and sent straight to the button, so
            // the real pointer's position does not matter.
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &move);
            (id == kLink ? link : other) = button->cursor().shape();
        }
        dialog.EndDialog(IDOK);
    });
    // Each button passes the question to the dialog (the move then reaches the dialog too).
    EXPECT_EQ(std::count(dialog.cursorAsked.begin(), dialog.cursorAsked.end(), kLink), 1);
    EXPECT_EQ(std::count(dialog.cursorAsked.begin(), dialog.cursorAsked.end(), kOther), 1);
    EXPECT_EQ(link, Qt::PointingHandCursor);
    EXPECT_EQ(other, Qt::ArrowCursor);
    EXPECT_EQ(::LoadCursor(nullptr, reinterpret_cast<LPCSTR>(1)), nullptr) << "no such cursor";
}

} // namespace
