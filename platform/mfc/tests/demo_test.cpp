// The demo dialog: every control answers the user, and its picture is written for people
// to look at (mfc_demo_dialog.png in the build folder).
#include "demo_dialog.h"
#include "mfc_test_support.h"

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Opens the dialog modally and works its controls from a callback that runs while it is open.
// After each action the callback stores the dialog's last report, so the order of the actions must
// match the list compared at the end. The picture is taken before OK closes the dialog.
TEST(DemoDialogTest, ControlsAnswerAndPictureIsWritten) {
    orvia::mfc::ensureMfc();
    demo::CDemoDialog dlg;
    std::vector<std::string> seen;
    INT_PTR result = mfctest::runModal(dlg, [&] {
        HWND h = dlg.m_hWnd;
        auto* list = mfctest::widget<QListWidget>(h, demo::IDC_LIST);
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list widget. Item 2 is the third row, "Scans".
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(2)).center());
        seen.push_back(dlg.m_lastEvent.str());
        // Index 1 differs from the 0 selected at start, which matters because Qt signals only a
        // real change of index.
        mfctest::widget<QComboBox>(h, demo::IDC_COLOR)->setCurrentIndex(1);
        seen.push_back(dlg.m_lastEvent.str());
        auto* items = mfctest::widget<QTreeWidget>(h, demo::IDC_ITEMS);
        QTest::mouseClick(items->viewport(), Qt::LeftButton, {},
                          items->visualItemRect(items->topLevelItem(1)).center());
        seen.push_back(dlg.m_lastEvent.str());
        mfctest::click(h, demo::IDC_APPLY);
        seen.push_back(dlg.m_lastEvent.str());

        QPixmap picture = dlg.GetWidget()->grab();
        EXPECT_TRUE(picture.save(ORVIA_DEMO_PNG, "PNG"));
        QImage image = picture.toImage();
        EXPECT_GT(image.width(), 300);
        // Not a blank picture: the controls drew something of more than one colour.
        std::set<QRgb> colours;
        // Samples every seventh pixel both ways; the set keeps distinct colours, and at least six
        // are required.
        for (int y = 0; y < image.height(); y += 7) {
            for (int x = 0; x < image.width(); x += 7) {
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 5u);
        mfctest::click(h, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Folder: Scans", "Paper: Letter", "Device: Lab scanner",
                                        "Applied 1 time(s) for \"Scanner 1\"."}));
}

} // namespace
