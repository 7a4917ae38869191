// Dragging log rows out of telesend's list with the mouse: the rows' keys travel under the
// program's own format; a folder of single jobs beeps at a selection of several; an outbox job
// dropped as a link leaves the outbox but keeps its document; a sent row whose waiting retry
// the user cancels goes onto the clipboard instead of into a drag.
// The device records name a field "slots", which the tests' precompiled Qt headers define.
#undef slots
#include "fax/app/log_drag_data.h"
#include "fax/telesend/log_command_set.h"
#include "fax/telesend/telesend_view.h"
#include "fax/telesend/tests/telesend_fixture.h"
#include "platform/db/tests/dao_fixture.h"
#include "platform/mfc/control.h"
#include "platform/mfc/ole_drag.h"
#include "platform/testing/test_support.h"
#include "platform/window/message.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvia::telesend::test {
namespace {

namespace fs = std::filesystem;
using orvia::db::test::sqliteTool;

class TelesendDragTest : public ::testing::Test, public TelesendFixture {
protected:
    void SetUp() override {
        window::setBeepHandler([this](UINT) { ++beeps; });
        mfc::setDragDropHook([this](const QMimeData& data, DROPEFFECT allowed) {
            allowedEffects = allowed;
            const QByteArray bytes = data.data(QString::fromStdString(
                mfc::mimeTypeOfFormat(frame->View().Commands()->DragFormat())));
            dragged.push_back(faxapp::ReadDragData(std::vector<BYTE>(bytes.begin(), bytes.end())));
            return dropEffect;
        });
        frame = Start();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        mfc::setDragDropHook(nullptr);
        window::setBeepHandler(nullptr);
        Stop();
    }
    std::string Sql(const std::string& statement) { return sqliteTool(LogFile(), statement); }
    std::string Document(const std::string& name) {
        const fs::path path = folder / name;
        std::ofstream(path) << "II*";
        return path.string();
    }
    void Show(UINT command, std::initializer_list<int> rows) {
        frame->ExecuteCommand(int(command));
        CListCtrl& list = frame->View().GetListCtrl();
        for (int row : rows)
            list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    // Presses on the row and moves down with the button held, as a person starts a drag.
    void DragRow(int row) {
        auto* tree = qobject_cast<QTreeView*>(frame->View().GetListCtrl().GetWidget());
        ASSERT_NE(tree, nullptr);
        const QPoint at = tree->visualRect(tree->model()->index(row, 0)).center();
        auto mouse = [&](QEvent::Type type, QPoint to, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(to), QPointF(tree->viewport()->mapToGlobal(to)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, {});
            QApplication::sendEvent(tree->viewport(), &e);
        };
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            mouse(QEvent::MouseMove, at + QPoint(0, 12 * step), Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at + QPoint(0, 48), Qt::NoButton);
    }

    fs::path folder = orvia::testing::makeTempDirectory("telesenddrag");
    int beeps{0};
    DROPEFFECT allowedEffects{0}, dropEffect{DROPEFFECT_COPY};
    std::vector<std::optional<faxapp::LogDragRows>> dragged;
};

TEST_F(TelesendDragTest, RowsTravelByTheirKeysAndALinkedJobLeavesTheOutbox) {
    const std::string a = Document("a.tif"), b = Document("b.tif");
    Sql("INSERT INTO UNSENDLOG (Name, [Transmission and Reception file name]) VALUES ('Ann', '" +
        a + "'), ('Bob', '" + b + "');");
    Sql("INSERT INTO RECEIVELOG ([Sender Information], [Transmission and Reception file name]) "
        "VALUES ('Cay', '" +
        a + "'), ('Dee', '" + b + "');");

    // Two outbox jobs: one job at a time.
    Show(kCmdShowOutbox, {0, 1});
    DragRow(0);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dragged.empty());

    // One job, dropped as a link: it leaves the outbox, its document stays.
    Show(kCmdShowOutbox, {});
    frame->View().GetListCtrl().SetItemState(1, 0, LVIS_SELECTED);
    frame->View().GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    const std::string dragName = std::string(frame->View().GetListCtrl().GetItemText(0, 0));
    const std::string draggedKey =
        Sql("SELECT AutoNo FROM UNSENDLOG WHERE Name = '" + dragName + "';");
    dropEffect = DROPEFFECT_LINK;
    DragRow(0);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(allowedEffects, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    ASSERT_TRUE(dragged[0]);
    EXPECT_EQ(dragged[0]->kind, faxapp::kDragOutbox);
    ASSERT_EQ(dragged[0]->keys.size(), 1u);
    EXPECT_EQ(std::to_string(dragged[0]->keys[0]) + "\n", draggedKey);
    EXPECT_EQ(Sql("SELECT Name FROM UNSENDLOG;"),
              std::string(dragName == "Ann" ? "Bob" : "Ann") + "\n");
    EXPECT_EQ(frame->View().GetListCtrl().GetItemCount(), 1);
    EXPECT_TRUE(fs::exists(a) && fs::exists(b));

    // Two received faxes travel together; a copy deletes nothing.
    dropEffect = DROPEFFECT_COPY;
    Show(kCmdShowReceived, {0, 1});
    DragRow(1);
    ASSERT_EQ(dragged.size(), 2u);
    ASSERT_TRUE(dragged[1]);
    EXPECT_EQ(dragged[1]->kind, faxapp::kDragReceived);
    EXPECT_EQ(dragged[1]->keys.size(), 2u);
    EXPECT_EQ(Sql("SELECT count(*) FROM RECEIVELOG;"), "2\n");
    EXPECT_EQ(beeps, 1);
}

TEST_F(TelesendDragTest, ASentRowWhoseRetryIsCancelledGoesOntoTheClipboard) {
    const std::string doc = Document("sent.tif");
    Sql("INSERT INTO UNSENDLOG (Name, [Transmission and Reception file name], [Retry Number]) "
        "VALUES ('Ann', '" +
        doc + "', 1);");
    const std::string job = Sql("SELECT AutoNo FROM UNSENDLOG;");
    Sql("INSERT INTO SENDLOG (Name, [Transmission and Reception file name], [Untransmission Record "
        "Key]) VALUES "
        "('Ann', '" +
        doc + "', " + job.substr(0, job.size() - 1) + ");");
    boxAnswer = IDOK; // cancel the waiting retry
    Show(kCmdShowSent, {0});
    DragRow(0);
    EXPECT_TRUE(dragged.empty()); // no drag
    EXPECT_EQ(Sql("SELECT count(*) FROM UNSENDLOG;"), "0\n");
    COleDataObject clipboard;
    ASSERT_TRUE(clipboard.AttachClipboard());
    HGLOBAL block = clipboard.GetGlobalData(frame->View().Commands()->DragFormat());
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    const auto rows = faxapp::ReadDragData(std::vector<BYTE>(bytes, bytes + GlobalSize(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->kind, faxapp::kDragSent);
    EXPECT_EQ(rows->keys.size(), 1u);
}

} // namespace
} // namespace orvia::telesend::test
