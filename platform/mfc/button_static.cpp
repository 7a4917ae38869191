// The Button class (push buttons, check boxes, radio buttons, group boxes) and the Static
// class. Radio buttons with BS_AUTORADIOBUTTON check themselves and clear the others of
// their group (from a WS_GROUP control up to the next), as the Windows dialog manager does.
#include "platform/gdi/qt_bridge.h"
#include "platform/mfc/app.h"
#include "platform/mfc/control_colours.h"
#include "platform/mfc/controls_impl.h"
#include "platform/mfc/icons.h"
#include "platform/mfc/image_button.h"
#include "platform/mfc/mouse.h"
#include "platform/mfc/owner_draw_impl.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

namespace orvia::mfc {

namespace {

DWORD kindOf(DWORD style) {
    return style & BS_TYPEMASK;
}

// A group box laid out as on Windows: an etched frame inside the rectangle whose top line
// runs through the middle of the title's line, and the title on that line, so the box
// stays clear of the controls the template puts just above it.
class FramedGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int kTitleInset = 8; // from the box's left edge to its title
        QPainter p(this);
        const QFontMetrics fm(font());
        const QString text = title();
        const int right = width() - 1, bottom = height() - 1;
        const int top = std::max(0, fm.height() / 2 - 1); // with or without a title
        const int textWidth =
            text.isEmpty() ? 0 : std::min(fm.horizontalAdvance(text), width() - 2 * kTitleInset);
        // The top line leaves a gap of a pixel either side of the title.
        const int gapFrom = kTitleInset - 1, gapTo = kTitleInset + textWidth;
        auto topLine = [&](int y, int from, int to) {
            if (textWidth <= 0) {
                p.drawLine(from, y, to, y);
                return;
            }
            if (from < gapFrom) {
                p.drawLine(from, y, gapFrom - 1, y);
            }
            if (to > gapTo) {
                p.drawLine(gapTo + 1, y, to, y);
            }
        };
        // Etched: a shadow rectangle with a highlight one pixel to the right and below it.
        p.setPen(palette().color(QPalette::Light));
        topLine(top + 1, 1, right - 1);
        p.drawLine(1, top + 1, 1, bottom - 1);
        p.drawLine(0, bottom, right, bottom);
        p.drawLine(right, top, right, bottom);
        p.setPen(palette().color(QPalette::Dark));
        topLine(top, 0, right - 1);
        p.drawLine(0, top, 0, bottom - 1);
        p.drawLine(0, bottom - 1, right - 1, bottom - 1);
        p.drawLine(right - 1, top, right - 1, bottom - 1);
        if (textWidth > 0) {
            style()->drawItemText(&p, QRect(kTitleInset, 0, textWidth, fm.height()),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, palette(),
                                  isEnabled(), text, QPalette::WindowText);
        }
    }
};

bool checkKind(DWORD style) {
    switch (kindOf(style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

QWidget* makeButtonWidget(DWORD style, QWidget* parent) {
    if ((style & BS_PUSHLIKE) && checkKind(style)) {
        auto* push = new ImageButton(parent, style & BS_MULTILINE);
        push->setCheckable(true);
        push->setAutoDefault(false);
        return push;
    }
    if ((style & (BS_ICON | BS_BITMAP | BS_MULTILINE)) && !checkKind(style) &&
        kindOf(style) != BS_GROUPBOX && kindOf(style) != BS_OWNERDRAW) {
        auto* push = new ImageButton(parent, style & BS_MULTILINE);
        push->setDefault(kindOf(style) == BS_DEFPUSHBUTTON);
        push->setAutoDefault(false);
        return push;
    }
    switch (kindOf(style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: {
        auto* box = new QCheckBox(parent);
        box->setTristate(kindOf(style) == BS_3STATE || kindOf(style) == BS_AUTO3STATE);
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(parent);
        radio->setAutoExclusive(false); // the group is ours to manage, as on Windows
        return radio;
    }
    case BS_GROUPBOX:
        return new FramedGroupBox(parent);
    default: {
        auto* push = new QPushButton(parent);
        push->setDefault(kindOf(style) == BS_DEFPUSHBUTTON);
        push->setAutoDefault(false);
        return push;
    }
    }
}

Qt::CheckState toQt(UINT state) {
    return state == BST_CHECKED
               ? Qt::Checked
               : (state == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
}

} // namespace

ButtonControl::ButtonControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, makeButtonWidget(DWORD(cs.style), parent)) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
        QObject::connect(button, &QAbstractButton::clicked, context(), [this] { onClicked(); });
    }
    if (kindOf(DWORD(cs.style)) == BS_OWNERDRAW) {
        installOwnerDrawnPaint(hwnd, widget(), ODT_BUTTON);
        installMouseMoves(hwnd, widget()); // the owner may follow the pointer (hover looks)
    }
}

void ButtonControl::applyText(const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget())) {
        group->setTitle(withoutMnemonics(text));
    }
}

UINT ButtonControl::checkState() const {
    if (auto* box = qobject_cast<QCheckBox*>(widget())) {
        return box->checkState() == Qt::Checked
                   ? BST_CHECKED
                   : (box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                : BST_UNCHECKED);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isCheckable()) {
        return button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    }
    return BST_UNCHECKED;
}

void ButtonControl::setCheckState(UINT state) {
    Programmatic guard(this);
    if (auto* box = qobject_cast<QCheckBox*>(widget())) {
        box->setCheckState(toQt(state));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget());
               button && button->isCheckable()) {
        button->setChecked(state == BST_CHECKED);
    }
    m_check = state;
}

void ButtonControl::onClicked() {
    DWORD kind = kindOf(style());
    if (kind == BS_CHECKBOX || kind == BS_3STATE || kind == BS_RADIOBUTTON) {
        setCheckState(m_check); // a plain (not "auto") button leaves its state to the program
    } else if (kind == BS_AUTORADIOBUTTON) {
        setCheckState(BST_CHECKED);
        clearGroupRadios();
    } else {
        m_check = checkState();
    }
    command(BN_CLICKED);
}

void ButtonControl::clearGroupRadios() {
    HWND parent = GetParent(hwnd());
    // The group starts at the nearest control at or before us that has WS_GROUP.
    HWND first = hwnd();
    for (HWND h = hwnd(); h; h = GetWindow(h, GW_HWNDPREV)) {
        first = h;
        if (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP) {
            break;
        }
    }
    for (HWND h = first; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != first && (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)) {
            break;
        }
        auto* other = dynamic_cast<ButtonControl*>(controlOf(h));
        if (h != hwnd() && other && kindOf(other->style()) == BS_AUTORADIOBUTTON) {
            other->setCheckState(BST_UNCHECKED);
        }
    }
    (void)parent;
}

LRESULT ButtonControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    handled = true;
    switch (msg) {
    case BM_GETCHECK:
        return checkState();
    case BM_SETCHECK:
        setCheckState(UINT(wParam));
        return 0;
    case BM_GETSTATE:
        return checkState();
    case BM_CLICK:
        if (auto* button = qobject_cast<QAbstractButton*>(widget());
            button && button->isEnabled()) {
            button->click();
        }
        return 0;
    case BM_GETIMAGE:
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(m_image) : 0;
    case BM_SETIMAGE: {
        if (wParam != IMAGE_ICON) {
            return 0;
        }
        HICON before = m_image;
        m_image = reinterpret_cast<HICON>(lParam);
        if (auto* button = dynamic_cast<ImageButton*>(widget())) {
            button->setImage(iconImage(m_image)); // an unknown icon shows the text alone
        }
        return reinterpret_cast<LRESULT>(before);
    }
    case BM_SETSTYLE: {
        DWORD s = (style() & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
        SetWindowLongPtr(hwnd(), GWL_STYLE, LONG_PTR(s));
        if (auto* push = qobject_cast<QPushButton*>(widget())) {
            push->setDefault(kindOf(s) == BS_DEFPUSHBUTTON);
        }
        return 0;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

StaticControl::StaticControl(HWND hwnd, QWidget* parent, const CREATESTRUCT& cs)
    : Control(hwnd, new QLabel(parent)) {
    auto* label = static_cast<QLabel*>(widget());
    DWORD kind = DWORD(cs.style) & SS_TYPEMASK;
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    m_wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
    label->setWordWrap(m_wraps);
    if (m_wraps) {
        label->installEventFilter(new WrapWatch(this, label));
    }
    if (kind == SS_ETCHEDHORZ) {
        label->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    } else if (cs.style & SS_SUNKEN) {
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    } else if (cs.style & WS_BORDER) {
        // The one-pixel outline the style asks for: a gauge drawn inside it shows how full it
        // is only against its outline.
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setLineWidth(1);
    }
    if (kind == SS_OWNERDRAW) {
        installOwnerDrawnPaint(hwnd, widget(), ODT_STATIC);
    } else {
        installControlColours(hwnd, widget(), false);
    }
    if (cs.style & SS_NOTIFY) {
        widget()->installEventFilter(new StaticClicks(this, widget()));
        // A static that takes clicks is hit by the pointer: it asks its parent for the cursor.
        installMouseMoves(hwnd, widget());
    }
}

bool StaticControl::StaticClicks::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        m_control->command(STN_CLICKED);
    }
    return false;
}

bool StaticControl::WrapWatch::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Resize || e->type() == QEvent::FontChange) {
        m_control->fitWrap();
    }
    return false;
}

void StaticControl::fitWrap() {
    auto* label = static_cast<QLabel*>(widget());
    const QString text = label->text();
    QFontMetricsF metrics(label->font());
    bool fits = true;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        fits =
            fits && std::lround(metrics.horizontalAdvance(line)) <= label->contentsRect().width();
    }
    label->setWordWrap(!fits);
}

void StaticControl::applyText(const QString& text) {
    if ((style() & SS_TYPEMASK) == SS_OWNERDRAW) {
        // The owner draws the text, if any: the label keeps none of its own to draw.
        widget()->update();
        return;
    }
    if ((style() & SS_TYPEMASK) == SS_ICON || (style() & SS_TYPEMASK) == SS_BITMAP) {
        return; // a picture static shows its picture, never its title
    }
    static_cast<QLabel*>(widget())->setText(withoutMnemonics(text));
    if (m_wraps) {
        fitWrap();
    }
}

LRESULT StaticControl::handle(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    constexpr WPARAM kImageBitmap = 0, kImageIcon = 1;
    switch (msg) {
    case STM_GETICON:
        handled = true;
        return reinterpret_cast<LRESULT>(m_icon);
    case STM_GETIMAGE:
        handled = true;
        return wParam == kImageBitmap ? reinterpret_cast<LRESULT>(m_bitmap)
               : wParam == kImageIcon ? reinterpret_cast<LRESULT>(m_icon)
                                      : 0;
    case STM_SETICON: {
        handled = true;
        HICON before = std::exchange(m_icon, reinterpret_cast<HICON>(wParam));
        showPicture();
        return reinterpret_cast<LRESULT>(before);
    }
    case STM_SETIMAGE: {
        handled = true;
        LRESULT before = 0;
        if (wParam == kImageBitmap) {
            before = reinterpret_cast<LRESULT>(
                std::exchange(m_bitmap, reinterpret_cast<HBITMAP>(lParam)));
        } else if (wParam == kImageIcon) {
            before =
                reinterpret_cast<LRESULT>(std::exchange(m_icon, reinterpret_cast<HICON>(lParam)));
        } else {
            return 0;
        }
        showPicture();
        return before;
    }
    default:
        return Control::handle(msg, wParam, lParam, handled);
    }
}

void showTemplatePicture(HWND control, DWORD style, LPCSTR ordinal) {
    const DWORD kind = style & SS_TYPEMASK;
    const HINSTANCE modules[] = {AfxGetResourceHandle(), GetModuleHandle(nullptr)};
    if (kind == SS_ICON) {
        for (HINSTANCE m : modules) {
            if (HICON icon = LoadIcon(m, ordinal)) {
                SendMessage(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
                return;
            }
        }
    } else if (kind == SS_BITMAP) {
        // The template's bitmaps are shared by every dialog made from it, as long as the
        // process lives.
        static std::mutex lock;
        static auto* loaded = new std::map<std::pair<HINSTANCE, UINT>, HBITMAP>;
        std::lock_guard g(lock);
        for (HINSTANCE m : modules) {
            const auto key = std::pair(m, UINT(reinterpret_cast<std::uintptr_t>(ordinal)));
            HBITMAP& bitmap = (*loaded)[key];
            if (!bitmap) {
                bitmap = LoadBitmap(m, ordinal);
            }
            if (bitmap) {
                SendMessage(control, STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(bitmap));
                return;
            }
        }
    }
}

// The picture the static holds: its bitmap, else its icon, else none.
void StaticControl::showPicture() {
    auto* label = static_cast<QLabel*>(widget());
    QImage picture = m_bitmap ? orvia::gdi::imageOfBitmap(m_bitmap) : iconImage(m_icon);
    if (picture.isNull()) {
        label->clear();
    } else {
        label->setPixmap(QPixmap::fromImage(picture));
    }
}

} // namespace orvia::mfc
