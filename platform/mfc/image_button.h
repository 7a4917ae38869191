// A push button that shows an image (BM_SETIMAGE with IMAGE_ICON): the image alone, or with
// BS_MULTILINE the image and its text under it, broken over lines to the button's width;
// checkable for the push-like check boxes and radio buttons (BS_PUSHLIKE), which stay pressed
// while checked. Without an image it shows its text alone, so a button whose picture is missing
// still reads.
#pragma once

#include <QImage>
#include <QPushButton>

namespace orvia::mfc {

class ImageButton : public QPushButton {
public:
    ImageButton(QWidget* parent, bool textWithImage)
        : QPushButton(parent), m_textWithImage(textWithImage) {}

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

    QSize sizeHint() const override;

    // The space around the picture and the text inside the button's frame, and between them.
    static constexpr int kMargin = 4, kGap = 2;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString shownText() const { return m_image.isNull() || m_textWithImage ? text() : QString(); }

    QImage m_image;
    bool m_textWithImage;
};

} // namespace orvia::mfc
