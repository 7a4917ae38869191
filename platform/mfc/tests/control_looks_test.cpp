// How controls look inside their rectangles, as dialogs laid out for Windows expect: a titled
// group box keeps its frame and title inside its rectangle, a multi-line edit shows the
// scroll bars its style asks for and wraps unless it scrolls sideways, and an owner-drawn
// static shows only what its owner draws.
#include "mfc_test_support.h"

#include "platform/mfc/owner_draw.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

enum { kAbove = 501, kGroup, kInGroup, kWrapped, kSideways, kNoBars, kDrawn, kUntitled };

const DialogTemplate kLooks = {
    WS_POPUP | WS_CAPTION,
    0,
    0,
    0,
    260,
    160,
    "Looks",
    nullptr,
    0,
    {
        {kAbove, WC_EDIT, "above", WS_BORDER, 5, 5, 120, 12},
        {kGroup, WC_BUTTON, "Other Pages", BS_GROUPBOX, 5, 19, 120, 50},
        {kInGroup, WC_BUTTON, "Inside", BS_AUTOCHECKBOX, 12, 34, 80, 10},
        {kWrapped, WC_EDIT, "", ES_MULTILINE | WS_VSCROLL | WS_BORDER, 135, 5, 110, 40},
        {kSideways, WC_EDIT, "", ES_MULTILINE | ES_AUTOHSCROLL | WS_HSCROLL | WS_BORDER, 135, 50,
         110, 40},
        {kNoBars, WC_EDIT, "", ES_MULTILINE | WS_BORDER, 135, 95, 110, 40},
        {kDrawn, WC_STATIC, "Owner text", SS_OWNERDRAW, 5, 80, 120, 30},
        {kUntitled, WC_BUTTON, "", BS_GROUPBOX, 5, 115, 120, 30},
    }};

constexpr QRgb kRed = 0xFF0000;

// Draws a red square in the top left corner of the owner-drawn static, nothing else.
class CLooksDialog : public CDialog {
public:
    CLooksDialog() : CDialog(&kLooks) {}
    int draws = 0;

protected:
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT d) {
        if (id != kDrawn) {
            CDialog::OnDrawItem(id, d);
            return;
        }
        ++draws;
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT corner{0, 0, 10, 10};
        FillRect(d->hDC, &corner, red);
        DeleteObject(red);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLooksDialog, CDialog)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

// Clearly darker than the background: a frame's shadow line or a title's ink.
bool dark(const QImage& image, int x, int y, QRgb background) {
    return qGray(image.pixel(x, y)) < qGray(background) - 40;
}

TEST(ControlLooks, GroupBoxFrameRunsThroughTheMiddleOfItsTitle) {
    CLooksDialog dialog;
    QImage box, untitled;
    int titleHeight = 0, titleWidth = 0;
    mfctest::runModal(dialog, [&] {
        QWidget* group = mfctest::widget(dialog.m_hWnd, kGroup);
        const QFontMetrics fm(group->font());
        titleHeight = fm.height();
        titleWidth = fm.horizontalAdvance("Other Pages");
        box = mfctest::pictureOf(group);
        untitled = mfctest::pictureOf(mfctest::widget(dialog.m_hWnd, kUntitled));
        dialog.EndDialog(IDOK);
    });
    ASSERT_FALSE(box.isNull());
    const QRgb background = box.pixel(box.width() / 2, box.height() / 2);
    const int frameTop = titleHeight / 2 - 1;
    // Left of the title: nothing above the top line, the line at half the title's height.
    for (int y = 0; y < frameTop; ++y) {
        EXPECT_FALSE(dark(box, 3, y, background)) << "above the frame at row " << y;
    }
    EXPECT_TRUE(dark(box, 3, frameTop, background)) << "the frame's top line";
    EXPECT_TRUE(dark(box, 0, box.height() / 2, background)) << "the left line";
    EXPECT_TRUE(dark(box, box.width() / 2, box.height() - 2, background)) << "the bottom line";
    EXPECT_TRUE(dark(box, box.width() - 2, box.height() / 2, background)) << "the right line";
    // The title on the top line, from a little inside the left edge: its ink lies within the
    // title's line and its own width, and the line stops short of it.
    int inkTop = box.height(), inkBottom = -1, inkLeft = box.width(), inkRight = -1;
    for (int y = 0; y < box.height() / 2; ++y) {
        for (int x = 4; x < box.width() - 4; ++x) {
            if (y != frameTop && dark(box, x, y, background)) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    }
    ASSERT_GE(inkBottom, 0) << "no title drawn";
    EXPECT_GE(inkTop, 0);
    EXPECT_LT(inkBottom, titleHeight);
    EXPECT_LT(inkTop, frameTop) << "the title's ink reaches above the line";
    EXPECT_GT(inkBottom, frameTop) << "and below it";
    EXPECT_GE(inkLeft, 6);
    EXPECT_LE(inkRight, 8 + titleWidth + 1);
    EXPECT_FALSE(dark(box, inkLeft - 1, frameTop, background)) << "a gap before the title";
    // Without a title the frame keeps its place, its top line unbroken.
    ASSERT_FALSE(untitled.isNull());
    EXPECT_FALSE(dark(untitled, untitled.width() / 2, frameTop - 1, background));
    for (int x = 0; x < untitled.width() - 1; x += 5) {
        EXPECT_TRUE(dark(untitled, x, frameTop, background)) << "the top line at " << x;
    }
}

std::string manyLines() {
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(ControlLooks, MultiLineEditsShowTheScrollBarsTheirStyleAsksFor) {
    CLooksDialog dialog;
    struct Shown {
        bool vertical, horizontal, wraps;
        int sideways; // how far the text scrolls sideways
    } fits{}, wrapped{}, sideways{}, noBars{};
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        const std::string longWord(300, 'w');
        ::SetWindowText(::GetDlgItem(d, kSideways), (longWord + "\r\nshort").c_str());
        ::SetWindowText(::GetDlgItem(d, kNoBars), manyLines().c_str());
        QApplication::processEvents();
        auto shown = [&](int id) {
            auto* edit = mfctest::widget<QPlainTextEdit>(d, id);
            if (!edit) {
                ADD_FAILURE() << "no multi-line edit " << id;
                return Shown{};
            }
            mfctest::pictureOf(edit);
            return Shown{edit->verticalScrollBar()->isVisible(),
                         edit->horizontalScrollBar()->isVisible(),
                         edit->lineWrapMode() != QPlainTextEdit::NoWrap,
                         edit->horizontalScrollBar()->maximum()};
        };
        ::SetWindowText(::GetDlgItem(d, kWrapped), "short");
        fits = shown(kWrapped);
        ::SetWindowText(::GetDlgItem(d, kWrapped),
                        (longWord + " and more words\r\n" + manyLines()).c_str());
        wrapped = shown(kWrapped);
        sideways = shown(kSideways);
        noBars = shown(kNoBars);
        dialog.EndDialog(IDOK);
    });
    // WS_VSCROLL without ES_AUTOHSCROLL: a vertical bar, shown while the text fits too, and
    // lines (a long word too) wrapped.
    EXPECT_TRUE(fits.vertical);
    EXPECT_FALSE(fits.horizontal);
    EXPECT_TRUE(wrapped.vertical);
    EXPECT_FALSE(wrapped.horizontal);
    EXPECT_TRUE(wrapped.wraps);
    EXPECT_EQ(wrapped.sideways, 0) << "a word longer than the line breaks";
    // ES_AUTOHSCROLL | WS_HSCROLL: one long line scrolled sideways, no vertical bar.
    EXPECT_FALSE(sideways.vertical);
    EXPECT_TRUE(sideways.horizontal);
    EXPECT_FALSE(sideways.wraps);
    EXPECT_GT(sideways.sideways, 0);
    // Neither bar asked for: none shown, however long the text.
    EXPECT_FALSE(noBars.vertical);
    EXPECT_FALSE(noBars.horizontal);
}

TEST(ControlLooks, OwnerDrawnStaticShowsOnlyWhatItsOwnerDraws) {
    CLooksDialog dialog;
    QImage before, after;
    QString toolkitText;
    int drawsBefore = 0, drawsAfter = 0;
    char text[32] = {};
    mfctest::runModal(dialog, [&] {
        HWND d = dialog.m_hWnd;
        auto* label = mfctest::widget<QLabel>(d, kDrawn);
        before = mfctest::pictureOf(label);
        drawsBefore = dialog.draws;
        ::SetWindowText(::GetDlgItem(d, kDrawn), "Changed text");
        after = mfctest::pictureOf(label);
        drawsAfter = dialog.draws;
        toolkitText = label->text();
        ::GetWindowText(::GetDlgItem(d, kDrawn), text, sizeof text);
        dialog.EndDialog(IDOK);
    });
    EXPECT_TRUE(toolkitText.isEmpty())
        << "the toolkit holds text to draw: " << toolkitText.toStdString();
    EXPECT_STREQ(text, "Changed text") << "the window keeps its text for the owner";
    EXPECT_GT(drawsAfter, drawsBefore) << "new text asks the owner to draw again";
    for (const QImage* picture : {&before, &after}) {
        ASSERT_FALSE(picture->isNull());
        EXPECT_EQ(picture->pixel(5, 5) & 0xFFFFFF, kRed);
        const QRgb background = picture->pixel(picture->width() - 1, picture->height() - 1);
        int other = 0;
        for (int y = 0; y < picture->height(); ++y) {
            for (int x = 0; x < picture->width(); ++x) {
                other += (x >= 10 || y >= 10) && picture->pixel(x, y) != background;
            }
        }
        EXPECT_EQ(other, 0) << "pixels the owner did not draw";
    }
}

} // namespace
