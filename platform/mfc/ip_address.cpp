// The IP address control: four fields of 0 to 255 between dots. Typing three digits or a dot
// moves to the next field; a field left above 255 shows 255. The parent hears of the user's
// changes as EN_CHANGE; the window text is the address, "a.b.c.d" (a blank field reads 0).
#include "platform/mfc/controls.h"
#include "platform/mfc/controls_impl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace orvia::mfc {

namespace {

// Moves to the next field on a dot, as the system control does.
class IpFieldKeys : public QObject {
public:
    IpFieldKeys(QLineEdit* next, QObject* parent) : QObject(parent), m_next(next) {}
    // Takes the dot even when the field is empty, but then stays there, so a second dot typed by
    // habit does not skip a field. The last field has no `m_next`; its dot goes on to the
    // validator, which refuses it.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && m_next && static_cast<QKeyEvent*>(e)->text() == ".") {
            auto* field = static_cast<QLineEdit*>(watched);
            if (!field->text().isEmpty()) {
                m_next->setFocus();
                m_next->selectAll();
            }
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_next;
};

} // namespace

IpAddressControl::IpAddressControl(HWND hwnd, QWidget* parent, const CREATESTRUCT&)
    : Control(hwnd, new QWidget(parent)) {
    auto* row = new QHBoxLayout(widget());
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    // Accepts zero digits as well, so a field can be left blank. One validator serves the four
    // fields and belongs to the widget.
    auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), widget());
    for (auto& field : m_fields) {
        field = new QLineEdit(widget());
        field->setValidator(digits);
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
    }
    // A second loop, because each field's handlers keep a pointer to the next one, which must
    // exist by then.
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = m_fields[size_t(i)];
        QLineEdit* next = i < 3 ? m_fields[size_t(i + 1)] : nullptr;
        row->addWidget(field);
        if (next) {
            row->addWidget(new QLabel(".", widget()));
        }
        field->installEventFilter(new IpFieldKeys(next, field));
        // textEdited comes from the user's typing and not from setText, so correcting the text
        // below does not call this handler again.
        QObject::connect(field, &QLineEdit::textEdited, context(), [this, field, next] {
            // Corrected before the length test: typing 300 gives "255", which has three digits and
            // moves on to the next field.
            if (field->text().toInt() > 255) {
                field->setText("255");
            }
            if (next && field->text().size() == 3) {
                next->setFocus();
                next->selectAll();
            }
            if (ready() && !m_programmatic) {
                // The window text is updated before EN_CHANGE goes out, so a parent that reads it
                // in its handler gets the new address.
                window::notePeerText(this->hwnd(), *liveText());
                command(EN_CHANGE);
            }
        });
    }
}

std::optional<std::string> IpAddressControl::liveText() {
    DWORD address = 0;
    getAddress(address);
    return std::to_string(FIRST_IPADDRESS(address)) + "." +
           std::to_string(SECOND_IPADDRESS(address)) + "." +
           std::to_string(THIRD_IPADDRESS(address)) + "." +
           std::to_string(FOURTH_IPADDRESS(address));
}

// Returns how many fields hold a number; a blank field counts as 0 in the address but not in the
// result. The first field ends in the top byte: 10, blank, blank, 1 gives 0x0A000001 and a count
// of 2.
int IpAddressControl::getAddress(DWORD& address) const {
    int filled = 0;
    address = 0;
    for (const QLineEdit* field : m_fields) {
        bool number = false;
        int v = field->text().toInt(&number);
        filled += number ? 1 : 0;
        address = (address << 8) | DWORD(number ? std::clamp(v, 0, 255) : 0);
    }
    return filled;
}

void IpAddressControl::setAddress(DWORD address, bool blank) {
    Programmatic guard(this);
    for (int i = 0; i < 4; ++i) {
        // The shifts are 24, 16, 8 and 0, so 0xC0A80001 fills the fields with 192, 168, 0 and 1.
        // With `blank` the address is ignored.
        int v = int((address >> (8 * (3 - i))) & 0xFF);
        m_fields[size_t(i)]->setText(blank ? QString() : QString::number(v));
    }
    window::notePeerText(hwnd(), *liveText());
}

void IpAddressControl::applyText(const QString& text) {
    // "a.b.c.d": up to four numbers; what is missing stays blank.
    QStringList parts = text.split('.');
    Programmatic guard(this);
    // "10.300.x" gives 10, 255 and two blank fields; parts after the fourth are dropped.
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        int v = i < parts.size() ? parts[i].trimmed().toInt(&number) : 0;
        m_fields[size_t(i)]->setText(number ? QString::number(std::clamp(v, 0, 255)) : QString());
    }
}

LRESULT IpAddressControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (msg) {
    case IPM_CLEARADDRESS:
        setAddress(0, true);
        return 0;
    case IPM_SETADDRESS:
        setAddress(DWORD(lParam), false);
        return TRUE;
    case IPM_GETADDRESS: {
        DWORD address = 0;
        int filled = getAddress(address);
        // The pointer may be null; the caller then gets just the count of filled fields.
        if (auto* out = reinterpret_cast<DWORD*>(lParam)) {
            *out = address;
        }
        return filled;
    }
    case IPM_ISBLANK: {
        DWORD address = 0;
        return getAddress(address) == 0;
    }
    case IPM_SETFOCUS: {
        // A field number above 3 goes to the last field.
        QLineEdit* field = m_fields[std::min<size_t>(size_t(wParam), 3)];
        field->setFocus();
        field->selectAll();
        return 0;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

} // namespace orvia::mfc
