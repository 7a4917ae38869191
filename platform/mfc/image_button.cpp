/*
 * Paints a push button that shows a picture with its caption below, and works out the size such a
 * button wants. The size hint and the painting each add up picture, gap and text with the same
 * margins and text flags, so a change to one layout has to be made in the other too. The bevel,
 * caption and focus frame are left to the widget's style, so the button follows the desktop's
 * look.
 */
#include "platform/mfc/image_button.h"

#include <QIcon>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace orvia::mfc {

namespace {

constexpr int kTextFlags =
    Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

void ImageButton::setImage(const QImage& image) {
    m_image = image;
    updateGeometry();
    update();
}

QSize ImageButton::sizeHint() const {
    const QFontMetrics fm(font());
    const QString caption = shownText();
    // The caption is measured in a box 1000 pixels wide, so a usual caption counts as unwrapped
    // here.
    const QRect box =
        caption.isEmpty() ? QRect() : fm.boundingRect(QRect(0, 0, 1000, 1000), kTextFlags, caption);
    const int gap = !m_image.isNull() && !caption.isEmpty() ? kGap : 0;
    return QSize(std::max(m_image.width(), box.width()) + 2 * kMargin,
                 m_image.height() + gap + box.height() + 2 * kMargin);
}

void ImageButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (isDown() || isChecked()) {
        area.translate(1, 1); // pressed in, as the frame is
    }
    const QFontMetrics fm(font());
    const QString caption = shownText();
    // Measured at the button's real width, so that lines added by wrapping count towards the
    // height being centred.
    const QRect textSize =
        caption.isEmpty() ? QRect()
                          : fm.boundingRect(QRect(0, 0, area.width(), 1000), kTextFlags, caption);
    const int gap = !m_image.isNull() && !caption.isEmpty() ? kGap : 0;
    // The picture and the text as one block, centred in the button.
    const int blockHeight = m_image.height() + gap + textSize.height();
    // A block taller than the button starts at the top edge instead of above it.
    int y = area.top() + std::max(0, (area.height() - blockHeight) / 2);
    if (!m_image.isNull()) {
        QPixmap picture = QPixmap::fromImage(m_image);
        if (!isEnabled()) {
            picture = QIcon(picture).pixmap(picture.size(), QIcon::Disabled);
        }
        p.drawPixmap(area.left() + (area.width() - m_image.width()) / 2, y, picture);
        y += m_image.height() + gap;
    }
    if (!caption.isEmpty()) {
        // bottom() is the last row inside the area, so the + 1 keeps that row for the text.
        style()->drawItemText(&p, QRect(area.left(), y, area.width(), area.bottom() - y + 1),
                              kTextFlags, palette(), isEnabled(), caption, QPalette::ButtonText);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

} // namespace orvia::mfc
