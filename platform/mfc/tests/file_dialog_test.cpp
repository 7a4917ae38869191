// The file dialogs: MFC filter strings, the default extension, what a hook is asked, and Qt's
// own dialog answered offscreen; and the edit control's clipboard and undo commands.
#include "mfc_test_support.h"
#include "platform/mfc/file_dialog.h"
#include "platform/mfc/folder_dialog.h"
#include "platform/mfc/font_dialog.h"
#include "platform/testing/modal_answer.h"
#include "platform/testing/recording_window.h"
#include "platform/testing/test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <cstring>

namespace {

using Filters = std::vector<std::pair<std::string, std::string>>;

// A filter string alternates description and pattern, separated by bars and closed by two. The
// cases show that the closing bars may be missing, that several patterns after one description
// stay a single string, and that an empty, bars-only or null filter gives an empty list.
TEST(FileDialog, FilterStrings) {
    struct Case {
        const char* filter;
        Filters expected;
    };
    const Case cases[] = {
        {"Text files (*.txt)|*.txt|All files (*.*)|*.*||",
         {{"Text files (*.txt)", "*.txt"}, {"All files (*.*)", "*.*"}}},
        {"Images|*.tif;*.bmp", {{"Images", "*.tif;*.bmp"}}},
        {"", {}},
        {"||", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(CFileDialog::parseFilter(c.filter), c.expected);
    }
    EXPECT_EQ(CFileDialog::parseFilter(nullptr), Filters{});
}

// For tests that install a file dialog hook. TearDown removes it even when an ASSERT leaves the
// test early, which matters because the hook is global and refers to the test's local variables.
class FileDialogHookTest : public ::testing::Test {
protected:
    void TearDown() override { orvia::mfc::setFileDialogHook(nullptr); }
};

TEST_F(FileDialogHookTest, TheHookIsAskedAndTheDefaultExtensionAdded) {
    orvia::mfc::FileDialogRequest asked;
    // Read by the hook at each call, so the loop changes the reply by assigning here instead of
    // installing a new hook. An empty optional stands for Cancel.
    std::optional<std::string> answer;
    orvia::mfc::setFileDialogHook([&](const orvia::mfc::FileDialogRequest& r) {
        asked = r;
        return answer;
    });
    struct Case {
        std::optional<std::string> answer;
        INT_PTR result;
        const char *path, *name, *title, *ext;
    };
    // The extension "txt" is added only where the answer has none: "/logs/today" becomes
    // "/logs/today.txt", while "/logs/today.log" keeps its own.
    const Case cases[] = {
        {"/logs/today", IDOK, "/logs/today.txt", "today.txt", "today", "txt"},
        {"/logs/today.log", IDOK, "/logs/today.log", "today.log", "today", "log"},
        {std::nullopt, IDCANCEL, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("cancelled"));
        answer = c.answer;
        CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                           "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
        EXPECT_EQ(dialog.DoModal(), c.result);
        // FALSE as the first constructor argument asks for a save dialog, and the request has to
        // say so.
        EXPECT_FALSE(asked.open);
        EXPECT_EQ(asked.flags, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        EXPECT_EQ(asked.defaultExt, "txt");
        EXPECT_EQ(asked.filters.size(), 2u);
        // The name getters are compared only after IDOK; for the cancelled case the result code is
        // what counts.
        if (c.result == IDOK) {
            EXPECT_EQ(std::string(dialog.GetPathName()), c.path);
            EXPECT_EQ(std::string(dialog.GetFileName()), c.name);
            EXPECT_EQ(std::string(dialog.GetFileTitle()), c.title);
            EXPECT_EQ(std::string(dialog.GetFileExt()), c.ext);
        }
    }
}

TEST(FileDialog, QtsDialogAnsweredLikeAPerson) {
    orvia::mfc::ensureMfc();
    auto dir = orvia::testing::makeTempDirectory("dialog");
    QStringList shown;
    // Has to be armed before DoModal, which does not return until the dialog is closed. Each way
    // out of the lambda that has not accepted the dialog rejects it, so a failure is reported and
    // does not leave the test waiting.
    orvia::testing::answerModalWhenShown([&](QWidget* shownWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(shownWidget);
        if (!dialog) {
            ADD_FAILURE() << "not a file dialog";
            static_cast<QDialog*>(shownWidget)->reject();
            return;
        }
        shown = dialog->nameFilters();
        // The name typed into the name field: selectFile leaves a field that has the focus as
        // it is (a person may be typing), and the focus may arrive before or after this.
        dialog->setDirectory(QString::fromStdString(dir.string()));
        // The object name that Qt's own widget dialog gives its name field. A native dialog would
        // have no such child, and the test would report that.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!name) {
            ADD_FAILURE() << "no name field";
            dialog->reject();
            return;
        }
        name->setText("typed");
        // Called by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept"); // as the Save button does
        if (dialog->isVisible()) { // it ignored the answer: ended, so that the test goes on
            ADD_FAILURE() << "the dialog stayed open with "
                          << dialog->selectedFiles().join(", ").toStdString();
            dialog->reject();
        }
    });
    CFileDialog dialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, (QStringList{"Text files (*.txt)", "All files (*.*)"}));
    // "typed" was entered without an extension, so this also checks that the default one is added
    // to an answer from the real dialog and not just to one from the hook.
    EXPECT_EQ(std::string(dialog.GetPathName()), (dir / "typed.txt").string());

    // Arms a second answer for the next dialog, this time an open dialog that is cancelled.
    orvia::testing::answerModalWhenShown(
        [](QWidget* open) { static_cast<QDialog*>(open)->reject(); });
    CFileDialog cancelled(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, "All|*.*||");
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

// The font dialog starts from the caller's font and gives back the chosen one: face, weight,
// size in tenths of a point and the height in the device's pixels; Cancel changes nothing.
TEST(FontDialog, StartsFromTheCallersFontAndReturnsTheChoice) {
    orvia::mfc::ensureMfc();
    LOGFONT lf{};
    lf.lfHeight = -16; // 12 points at 96 pixels per inch
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, "DejaVu Serif");
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof choose;
    choose.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT is what makes the dialog start from the LOGFONT; the font seen in
    // started depends on it.
    choose.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_TTONLY;
    QFont started;
    orvia::testing::answerModalWhenShown([&](QWidget* shown) {
        auto* dialog = qobject_cast<QFontDialog*>(shown);
        ASSERT_NE(dialog, nullptr);
        started = dialog->currentFont();
        QFont chosen("DejaVu Sans");
        chosen.setPointSize(15);
        chosen.setBold(true);
        dialog->setCurrentFont(chosen);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(ChooseFontA(&choose));
    EXPECT_EQ(started.family().toStdString(), "DejaVu Serif");
    EXPECT_DOUBLE_EQ(started.pointSizeF(), 12.0);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    // Tenths of a point: 15 points are 150.
    EXPECT_EQ(choose.iPointSize, 150);
    // 15 points at 96 pixels per inch are 15 * 96 / 72 = 20 pixels. The minus sign marks a
    // character height, without the internal leading, as in the -16 passed in.
    EXPECT_EQ(lf.lfHeight, -20);
    EXPECT_EQ(lf.lfWeight, 700);

    // Kept to compare the whole structure after Cancel, so a change to a field that is not checked
    // by name would show as well.
    const LOGFONT before = lf;
    orvia::testing::answerModalWhenShown(
        [](QWidget* shown) { static_cast<QDialog*>(shown)->reject(); });
    EXPECT_FALSE(ChooseFontA(&choose));
    EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0);
    // Without a LOGFONT there is nowhere to put the choice. No answer is armed for this call, so
    // it must fail without opening a dialog.
    choose.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFontA(&choose));
}

// The folder browser starts where its callback says at BFFM_INITIALIZED and hands the chosen
// folder back as an item list; Qt's own dialog is answered offscreen as a person would.
TEST(FolderDialog, StartsWhereTheCallbackSaysAndReturnsTheChoice) {
    orvia::mfc::ensureMfc();
    auto dir = orvia::testing::makeTempDirectory("folders");
    std::filesystem::create_directory(dir / "scans");
    // The callback gets this text as a bare pointer through an LPARAM, so the string has to stay
    // alive and unchanged during each browse that uses info.
    static std::string s_start;
    s_start = dir.string();
    // Captures nothing, since only such a lambda converts to the plain function pointer BROWSEINFO
    // takes. The start folder therefore travels in the data argument.
    auto callback = [](HWND hwnd, UINT msg, LPARAM, LPARAM data) {
        if (msg == BFFM_INITIALIZED) {
            // TRUE says that data is a path string and not an item list.
            SendMessage(hwnd, BFFM_SETSELECTION, TRUE, data);
        }
        return 0;
    };
    char name[MAX_PATH] = "";
    BROWSEINFO info{nullptr,
                    nullptr,
                    name,
                    "Pick one",
                    BIF_RETURNONLYFSDIRS | BIF_EDITBOX,
                    callback,
                    reinterpret_cast<LPARAM>(s_start.c_str()),
                    0};
    std::optional<orvia::mfc::FolderDialogRequest> asked;
    orvia::mfc::setFolderDialogHook([&](const orvia::mfc::FolderDialogRequest& r) {
        asked = r;
        return std::optional<std::string>((dir / "scans").string());
    });
    LPITEMIDLIST list = SHBrowseForFolder(&info);
    ASSERT_NE(list, nullptr);
    // Checked before asked is dereferenced below: it is empty if the hook was never called.
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Pick one");
    // This path was given only to the callback, so finding it in the request proves that
    // BFFM_INITIALIZED was sent and its reply used before the hook was asked.
    EXPECT_EQ(asked->startFolder, dir.string());
    char path[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(std::string(path), (dir / "scans").string());
    // The buffer receives the folder's display name, the last part of the path, while the full
    // path comes from the item list.
    EXPECT_STREQ(name, "scans");
    // The caller owns the returned list and must free it; the second successful browse below does
    // the same.
    CoTaskMemFree(list);

    orvia::mfc::setFolderDialogHook([](const auto&) { return std::nullopt; });
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr);
    // With no hook set, the next browse opens Qt's dialog.
    orvia::mfc::setFolderDialogHook(nullptr);

    orvia::testing::answerModalWhenShown([&](QWidget* shownWidget) {
        auto* dialog = qobject_cast<QFileDialog*>(shownWidget);
        if (!dialog) {
            ADD_FAILURE() << "not a file dialog";
            static_cast<QDialog*>(shownWidget)->reject();
            return;
        }
        // Entering the folder, not selecting it: a selection waits on the dialog's directory
        // listing, which a loaded machine may not have read yet.
        dialog->setDirectory(QString::fromStdString((dir / "scans").string()));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    list = SHBrowseForFolder(&info);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(std::string(path), (dir / "scans").string());
    CoTaskMemFree(list);
}

// WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and WM_UNDO act on the selection; EM_SETSEL 0, -1
// selects everything.
TEST(EditCommands, ClipboardUndoAndSelectAll) {
    orvia::mfc::ensureMfc();
    orvia::testing::RecordingWindow parent("edit parent", {.style = WS_OVERLAPPEDWINDOW});
    // The same sequence runs on a single-line and a multi-line edit, and both must give identical
    // texts and positions.
    for (DWORD style : {DWORD(0), DWORD(ES_MULTILINE | ES_AUTOVSCROLL)}) {
        SCOPED_TRACE(style ? "multi-line" : "one line");
        HWND edit = CreateWindow(WC_EDIT, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 80, parent,
                                 reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_TRUE(edit);
        auto text = [edit] {
            char buffer[128] = "";
            GetWindowText(edit, buffer, sizeof buffer);
            return std::string(buffer);
        };
        SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("alpha beta"));
        // The pair 0, -1 selects everything; EM_GETSEL then reports real positions, 0 and 10 for
        // "alpha beta".
        SendMessage(edit, EM_SETSEL, 0, -1);
        DWORD start = 0, end = 0;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                    reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 10u);

        // Positions 0 to 6 take in the space after "alpha", so the cut leaves "beta" and the
        // clipboard holds "alpha " with its blank.
        SendMessage(edit, EM_SETSEL, 0, 6);
        SendMessage(edit, WM_CUT, 0, 0);
        EXPECT_EQ(text(), "beta");
        EXPECT_EQ(QApplication::clipboard()->text(), "alpha ");
        // Equal positions select nothing and only place the caret, here at the end of "beta", so
        // the paste adds text without replacing any.
        SendMessage(edit, EM_SETSEL, 4, 4);
        SendMessage(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(text(), "betaalpha ");
        SendMessage(edit, EM_SETSEL, 0, 4);
        SendMessage(edit, WM_COPY, 0, 0);
        EXPECT_EQ(QApplication::clipboard()->text(), "beta");
        // Deletes the selection that WM_COPY left in place.
        SendMessage(edit, WM_CLEAR, 0, 0);
        EXPECT_EQ(text(), "alpha ");
        EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
        // Takes back the last change alone, the clearing; the paste before it stays.
        SendMessage(edit, WM_UNDO, 0, 0);
        EXPECT_EQ(text(), "betaalpha ");
        DestroyWindow(edit);
    }
}

// The edit keeps one undo step, as the system edit does: a run of typed characters is one
// change, a second undo redoes, and the program can empty the step (EM_EMPTYUNDOBUFFER,
// WM_SETTEXT, EM_REPLACESEL without undo).
TEST(EditCommands, OneUndoStepThatTheProgramCanEmpty) {
    orvia::mfc::ensureMfc();
    orvia::testing::RecordingWindow parent("undo parent", {.style = WS_OVERLAPPEDWINDOW});
    HWND edit = CreateWindow(WC_EDIT, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, parent,
                             reinterpret_cast<HMENU>(8), nullptr, nullptr);
    ASSERT_TRUE(edit);
    auto text = [edit] {
        char buffer[64] = "";
        GetWindowText(edit, buffer, sizeof buffer);
        return std::string(buffer);
    };
    // Keys are sent to the Qt widget behind the handle, as typing would arrive, while the commands
    // go through window messages. Both routes have to share one undo step.
    auto* widget = orvia::mfc::widgetOf(edit);
    QTest::keyClicks(widget, "abc");
    // Removes all three letters at once; the same message sent again brings them back, since
    // undoing is itself the change that can be undone.
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(text(), "");
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(text(), "abc");

    SendMessage(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // With the step emptied this must do nothing, neither removing "abc" nor redoing an older
    // change.
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(text(), "abc");

    QApplication::clipboard()->setText("xy");
    // The paste is a change of its own, so the undo key below removes "xy" and leaves the "abc"
    // that was there before.
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "abcxy");
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier); // the undo key
    EXPECT_EQ(text(), "abc");

    SetWindowText(edit, "new");
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // FALSE inserts the text without recording it, so there is still nothing to undo. The next
    // call passes TRUE, and its undo takes away "?" but leaves this "!".
    SendMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("!"));
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("?"));
    SendMessage(edit, EM_UNDO, 0, 0);
    EXPECT_EQ(text(), "new!");
    DestroyWindow(edit);
}

} // namespace
