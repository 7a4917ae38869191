// The Edit class: QLineEdit for one line, QPlainTextEdit for ES_MULTILINE. Windows separates
// lines of a multi-line edit with CR LF; Qt with LF: the text is converted at this border.
// Undo is the system edit's single step, kept here rather than Qt's undo stack, so that
// EM_EMPTYUNDOBUFFER and EM_UNDO act as filters of typed and pasted text expect.
#include "platform/mfc/control_colours.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/keys.h"
#include "platform/mfc/tab_stops.h"
#include "platform/window/mouse.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextCursor>

namespace orvia::mfc {

namespace {
// A one-line edit whose editing keys and left-button presses reach the window as WM_KEYDOWN
// and WM_LBUTTONDOWN first; the edit's own handling of those messages applies the event held
// here, so a class handling them sees the caret moved after calling the default.
class MessageLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QKeyEvent* pendingKey{nullptr};
    QMouseEvent* pendingPress{nullptr};
    bool applyPendingKey() {
        if (!pendingKey)
            return false;
        QLineEdit::keyPressEvent(pendingKey);
        pendingKey = nullptr;
        return true;
    }
    bool applyPendingPress() {
        if (!pendingPress)
            return false;
        QLineEdit::mousePressEvent(pendingPress);
        pendingPress = nullptr;
        return true;
    }
};

// The keys that move the caret or delete: they change the selection without typing.
bool isEditingKey(int key) {
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

QWidget* makeEdit(const CREATESTRUCT& cs, QWidget* parent) {
    DWORD style = DWORD(cs.style);
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(style & ES_READONLY);
        // Without ES_AUTOHSCROLL lines wrap, a word longer than the line breaking anywhere.
        edit->setLineWrapMode((style & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                       : QPlainTextEdit::WidgetWidth);
        edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The bars the style asks for are always shown, as a Windows edit shows them; no others.
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
        return edit;
    }
    auto* edit = new MessageLineEdit(parent);
    edit->setReadOnly(style & ES_READONLY);
    edit->setAlignment(style & ES_RIGHT ? Qt::AlignRight
                                        : (style & ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft));
    if (style & ES_PASSWORD) {
        edit->setEchoMode(QLineEdit::Password);
    }
    if (style & ES_NUMBER) {
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    }
    edit->setFrame(true);
    return edit;
}
// Typed characters and the paste key become WM_CHAR and WM_PASTE sent to the edit's window, so
// that a class handling them (an input filter) sees them before the edit inserts anything. A
// typed character is first offered to PreTranslateMessage, as a message loop would, and goes
// on as that left it; Backspace is the character 8, as on Windows. The undo key becomes
// WM_UNDO; the edit has no redo.
class TypedCharacters : public QObject {
public:
    TypedCharacters(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* messageEdit = dynamic_cast<MessageLineEdit*>(watched);
        if (event->type() == QEvent::MouseButtonPress && messageEdit) {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() != Qt::LeftButton)
                return false;
            const QPoint at = press->position().toPoint();
            messageEdit->pendingPress = press;
            SendMessage(m_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, pointToLParam(at.x(), at.y()));
            messageEdit->pendingPress = nullptr;
            return true;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (messageEdit && isEditingKey(key->key())) {
            messageEdit->pendingKey = key;
            SendMessage(m_hwnd, WM_KEYDOWN, virtualKeyOf(key->key()), 1);
            messageEdit->pendingKey = nullptr;
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            SendMessage(m_hwnd, WM_PASTE, 0, 0);
            return true;
        }
        if (key->matches(QKeySequence::Undo)) {
            SendMessage(m_hwnd, WM_UNDO, 0, 0);
            return true;
        }
        if (key->matches(QKeySequence::Redo)) {
            return true;
        }
        const QString text = key->text();
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool backspace = key->key() == Qt::Key_Backspace && plain;
        if (!backspace &&
            (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127 || !plain))
            return false; // editing keys and shortcuts stay the widget's
        MSG msg{m_hwnd, WM_CHAR, WPARAM(backspace ? 8 : text[0].unicode()), 0, 0, {}};
        if (!preTranslate(msg)) {
            SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
        }
        return true;
    }

private:
    HWND m_hwnd;
};

} // namespace

EditControl::EditControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, makeEdit(cs, parent)), m_multiLine(cs.style & ES_MULTILINE) {
    widget()->installEventFilter(new TypedCharacters(hwnd, widget()));
    installControlColours(hwnd, widget(), true);
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        QObject::connect(line, &QLineEdit::textChanged, context(), [this] { onEdited(); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget())) {
        QObject::connect(text, &QPlainTextEdit::textChanged, context(), [this] { onEdited(); });
    }
}

QString EditControl::currentText() const {
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        return line->text();
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget())) {
        return text->toPlainText();
    }
    return {};
}

void EditControl::setCurrentText(const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        line->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget())) {
        edit->setPlainText(text);
    }
}

void EditControl::onEdited() {
    if (m_settingText) {
        m_undo.reset();
    } else if (!m_quiet) {
        if (!(m_typing && m_undoIsTyping && m_undo)) {
            m_undo = m_lastText;
        }
        m_undoIsTyping = m_typing;
    }
    m_lastText = currentText();
    if (!ready()) {
        return;
    }
    if (m_multiLine && m_limit > 0) {
        auto* text = static_cast<QPlainTextEdit*>(widget());
        QString now = text->toPlainText();
        if (now.toUtf8().size() > m_limit) {
            {
                Programmatic guard(this);
                const bool quiet = m_quiet;
                m_quiet = true;
                text->setPlainText(qs(now.toUtf8().left(m_limit).toStdString()));
                text->moveCursor(QTextCursor::End);
                m_quiet = quiet;
            }
            command(EN_MAXTEXT); // the insertion was cut at the limit
        }
    }
    if (!m_programmatic) {
        m_modified = true;
    }
    // Windows tells the parent of every change, also of one made with WM_SETTEXT: first that the
    // changed text is about to be shown (the caret already after what was typed), then that it
    // changed.
    command(EN_UPDATE);
    command(EN_CHANGE);
}

std::optional<std::string> EditControl::liveText() {
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        return line->text().toStdString();
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget())) {
        return text->toPlainText().replace("\n", "\r\n").toStdString();
    }
    return std::nullopt;
}

void EditControl::applyText(const QString& text) {
    m_settingText = true;
    QString plain = text;
    setCurrentText(m_multiLine ? plain.replace("\r\n", "\n") : plain);
    m_settingText = false;
    m_lastText = currentText();
    m_undo.reset(); // WM_SETTEXT cannot be undone
    m_undoIsTyping = false;
    m_modified = false;
}

bool EditControl::undo() {
    if (!m_undo) {
        return false;
    }
    const QString before = *m_undo, now = currentText();
    m_quiet = true;
    setCurrentText(before);
    m_quiet = false;
    m_undo = now;
    m_undoIsTyping = false;
    // The caret goes to the end of the part that came back.
    qsizetype suffix = 0;
    while (suffix < before.size() && suffix < now.size() &&
           before[before.size() - 1 - suffix] == now[now.size() - 1 - suffix]) {
        ++suffix;
    }
    const int caret = int(before.size() - suffix);
    if (auto* line = qobject_cast<QLineEdit*>(widget())) {
        line->setCursorPosition(caret);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget())) {
        QTextCursor c = edit->textCursor();
        c.setPosition(caret);
        edit->setTextCursor(c);
    }
    return true;
}

LRESULT EditControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    auto* line = qobject_cast<QLineEdit*>(widget());
    auto* multi = qobject_cast<QPlainTextEdit*>(widget());
    handled = true;
    switch (msg) {
    case EM_SETTABSTOPS: {
        // Only a multi-line edit expands tabs to stops.
        TabStops stops;
        if (!multi ||
            !tabStopsOf(hwnd(), multi, wParam, reinterpret_cast<const int*>(lParam), stops)) {
            return FALSE;
        }
        QTextOption option = multi->document()->defaultTextOption();
        applyTabStops(option, stops);
        multi->document()->setDefaultTextOption(option);
        return TRUE;
    }
    case EM_LIMITTEXT:
        m_limit = int(wParam);
        if (line) {
            line->setMaxLength(m_limit > 0 ? m_limit : 32767);
        }
        return 0;
    case EM_GETLIMITTEXT:
        return m_limit > 0 ? m_limit : 30000;
    case EM_SETPASSWORDCHAR:
        // The toolkit draws its own mask character; 0 shows the text again.
        if (line) {
            line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
        }
        return 0;
    case EM_SETREADONLY:
        if (line) {
            line->setReadOnly(wParam != 0);
        } else if (multi) {
            multi->setReadOnly(wParam != 0);
        }
        SetWindowLongPtr(hwnd(), GWL_STYLE,
                         wParam ? LONG_PTR(style() | ES_READONLY)
                                : LONG_PTR(style() & ~ES_READONLY));
        return TRUE;
    case EM_SETSEL: {
        int start = int(static_cast<int>(wParam)), end = int(lParam);
        if (line) {
            int len = int(line->text().size());
            if (start < 0) {
                line->deselect();
                return 0;
            }
            end = (end < 0 || end > len) ? len : end;
            line->setSelection(start, end - start);
        } else if (multi) {
            QTextCursor c = multi->textCursor();
            int len = int(multi->toPlainText().size());
            c.setPosition(std::min(std::max(start, 0), len));
            c.setPosition(end < 0 || end > len ? len : end, QTextCursor::KeepAnchor);
            multi->setTextCursor(c);
        }
        return 0;
    }
    case EM_GETSEL: {
        int start = 0, end = 0;
        if (line) {
            start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            end = start + int(line->selectedText().size());
        } else if (multi) {
            start = multi->textCursor().selectionStart();
            end = multi->textCursor().selectionEnd();
        }
        if (wParam) {
            *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
        }
        if (lParam) {
            *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
        }
        return LRESULT(MAKELONG(WORD(start), WORD(end)));
    }
    case EM_REPLACESEL: {
        QString text = qs(reinterpret_cast<const char*>(lParam));
        if (line) {
            line->insert(text);
        } else if (multi) {
            multi->insertPlainText(text.replace("\r\n", "\n"));
        }
        if (!wParam) {
            m_undo.reset(); // the caller said this replacement cannot be undone
        }
        window::notePeerText(hwnd(), *liveText());
        return 0;
    }
    // The clipboard and undo commands act on the selection, as the user's keys would.
    case WM_UNDO:
    case EM_UNDO:
        if ((line && line->isReadOnly()) || (multi && multi->isReadOnly())) {
            return FALSE;
        }
        return (undo() || line) ? TRUE : FALSE; // a one-line edit always says it did
    case EM_CANUNDO:
        return m_undo.has_value();
    case EM_EMPTYUNDOBUFFER:
        m_undo.reset();
        m_undoIsTyping = false;
        return 0;
    case WM_CUT:
        if (line) {
            line->cut();
        } else if (multi) {
            multi->cut();
        }
        return 0;
    case WM_COPY:
        if (line) {
            line->copy();
        } else if (multi) {
            multi->copy();
        }
        return 0;
    case WM_PASTE:
        if (line) {
            line->paste();
        } else if (multi) {
            multi->paste();
        }
        return 0;
    case EM_SCROLLCARET:
        if (multi)
            multi->ensureCursorVisible();
        return TRUE; // a line edit keeps its caret in view by itself
    case WM_CHAR: {
        // A character reaches the text only through this message (see TypedCharacters).
        const QChar ch{char16_t(wParam)};
        if (ch.unicode() == 8) {
            if (line && !line->isReadOnly())
                line->backspace();
            else if (multi && !multi->isReadOnly())
                multi->textCursor().deletePreviousChar();
        } else if (ch.unicode() >= 32 && ch.unicode() != 127) {
            m_typing = true;
            if (line && !line->isReadOnly())
                line->insert(QString(ch));
            else if (multi && !multi->isReadOnly())
                multi->insertPlainText(QString(ch));
            m_typing = false;
        }
        return 0;
    }
    // Held events of MessageLineEdit; a message the program sends itself has none.
    case WM_KEYDOWN:
        if (auto* held = dynamic_cast<MessageLineEdit*>(widget()); held && held->applyPendingKey())
            return 0;
        return Control::handle(msg, wParam, lParam, handled);
    case WM_LBUTTONDOWN:
        if (auto* held = dynamic_cast<MessageLineEdit*>(widget());
            held && held->applyPendingPress())
            return 0;
        return Control::handle(msg, wParam, lParam, handled);
    case WM_CLEAR:
        if (line) {
            if (!line->isReadOnly()) {
                line->del();
            }
        } else if (multi && !multi->isReadOnly()) {
            multi->textCursor().removeSelectedText();
        }
        return 0;
    case EM_GETLINECOUNT:
        return multi ? multi->document()->blockCount() : 1;
    case EM_GETMODIFY:
        return m_modified;
    case EM_SETMODIFY:
        m_modified = wParam != 0;
        return 0;
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
