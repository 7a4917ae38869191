// The number box's edit field through real key presses and clicks on its widget: the position
// kept after typing, clicking, selecting with the keys and dragging.
#include "fax/engine/sel_keep_edit.h"
#include "platform/mfc/control.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Links the edit field in the template below to the member that subclasses it in OnInitDialog.
constexpr int kNumberEdit = 1001;

const DialogTemplate kNumberDialog = {WS_POPUP | WS_CAPTION,
                                      0,
                                      0,
                                      0,
                                      200,
                                      60,
                                      "Number",
                                      nullptr,
                                      0,
                                      {
                                          {kNumberEdit, WC_EDIT, "", WS_BORDER, 5, 5, 150, 14},
                                      }};

// Puts a CSelKeepEdit behind the template's plain edit field, so that input to the field's widget
// passes through the class under test.
class CNumberDialog : public CDialog {
public:
    CNumberDialog() : CDialog(&kNumberDialog) {}
    CSelKeepEdit number;

protected:
    BOOL OnInitDialog() override {
        // The edit field already exists at this point, created from the template, and the base
        // class finishes its own set-up before the field is taken over.
        CDialog::OnInitDialog();
        number.SubclassDlgItem(kNumberEdit, this);
        return TRUE;
    }
};

// The widget point where a click puts the caret before character `position`.
QPoint pointBefore(QLineEdit* line, int position) {
    // Tries the points at half height from the left edge on and returns the first one that Qt maps
    // to the position. The text must already be in the field, since the answer depends on its
    // characters. If no point fits, the test is marked as failed but goes on with the left edge.
    const int y = line->height() / 2;
    for (int x = 0; x < line->width(); ++x)
        if (line->cursorPositionAt(QPoint(x, y)) == position)
            return QPoint(x, y);
    ADD_FAILURE() << "no point before " << position;
    return QPoint(0, y);
}

// A move event names no button of its own and reports the left one through held alone. For a
// release held must be empty, because Qt expects the buttons still down after the event.
void send(QLineEdit* line, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), line->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    // Delivered at once, before the call returns, so the event can live on the stack and the steps
    // of a drag keep their order.
    QApplication::sendEvent(line, &event);
}

TEST(SelKeepEdit, KeepsTheCaretOfTheLastKeyCharacterOrClick) {
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> act;
        WORD kept;
        // Differs from kept in the drag case alone, where the selection begins to the left of the
        // press.
        int selectionStart; // as the edit shows it afterwards
        QString text;
    };
    // Typing leaves the caret behind the fourth character. Shift and Left twice move it from 4 to
    // 2, which selects characters 2 to 4. Home and Delete remove the leading 0 with the caret at
    // 0. The drag presses at 3 and ends at 1: the edit then shows a selection starting at 1, while
    // the kept position stays 3.
    const Case cases[] = {
        {"typing 0312", [](QLineEdit* line) { QTest::keyClicks(line, "0312"); }, 4, 4, "0312"},
        {"click between the second and third character",
         [](QLineEdit* line) {
             QTest::keyClicks(line, "0312");
             QTest::mouseClick(line, Qt::LeftButton, {}, pointBefore(line, 2));
         },
         2, 2, "0312"},
        {"shift and left twice select back from the end",
         [](QLineEdit* line) {
             QTest::keyClicks(line, "0312");
             QTest::keyClick(line, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(line, Qt::Key_Left, Qt::ShiftModifier);
         },
         2, 2, "0312"},
        {"home, then delete",
         [](QLineEdit* line) {
             QTest::keyClicks(line, "0312");
             QTest::keyClick(line, Qt::Key_Home);
             QTest::keyClick(line, Qt::Key_Delete);
         },
         0, 0, "312"},
        {"a drag keeps the press's position",
         [](QLineEdit* line) {
             QTest::keyClicks(line, "0312");
             const QPoint from = pointBefore(line, 3);
             const QPoint to = pointBefore(line, 1);
             // Press, move and release are sent one by one, because a mouse click from QTest would
             // press and release at a single point.
             send(line, QEvent::MouseButtonPress, from, Qt::LeftButton);
             send(line, QEvent::MouseMove, to, Qt::LeftButton);
             send(line, QEvent::MouseButtonRelease, to, Qt::NoButton);
         },
         3, 1, "0312"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case starts with an empty field and a kept position of 0.
        CNumberDialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(&kNumberDialog));
        dialog.ShowWindow(SW_SHOW);
        // The widget behind the handle exists only once the dialog has been created. The cast
        // gives null for a widget that is not a line edit.
        auto* line = qobject_cast<QLineEdit*>(orvia::mfc::widgetOf(dialog.number.m_hWnd));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(dialog.number.m_nSelStart, 0);
        line->setFocus();
        c.act(line);
        EXPECT_EQ(line->text(), c.text);
        EXPECT_EQ(dialog.number.m_nSelStart, c.kept);
        int start = 0, end = 0;
        // Asks the edit field itself for its selection, to set it against the position kept in
        // m_nSelStart.
        dialog.number.GetSel(start, end);
        EXPECT_EQ(start, c.selectionStart);
        dialog.DestroyWindow();
    }
}

} // namespace
