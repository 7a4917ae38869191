// The entry list's table operations with a recording list control: the 100-entry limit, files
// handed over by another program, removing and hiding entries, the command line's files.
#include "VIEWER/Viewer/entry_list.h"
#include "VIEWER/Viewer/file_commands.h"
#include "viewer_fixture.h"

#include "platform/base/files.h"
#include "platform/base/system.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>

namespace orvia::viewer::test {
namespace {

// Stands in for the list control. It behaves like one as far as items and selection go and counts
// or records the other calls for the tests to check.
class RecordingList : public EntryListHost {
public:
    void InsertItem(int index, const std::string& text) override {
        items.insert(items.begin() + index, text);
    }
    void DeleteItem(int index) override {
        items.erase(items.begin() + index);
        // Items behind the deleted one move up, and the selection has to follow. With 1 and 3
        // selected, deleting 1 drops it and turns 3 into 2.
        std::set<int> moved;
        for (int s : selected)
            if (s != index)
                moved.insert(s > index ? s - 1 : s);
        selected = moved;
    }
    void SetItemImage(int, int) override {}
    std::vector<int> SelectedItems() const override { return {selected.begin(), selected.end()}; }
    // Replaces the whole selection, so a test that finds a single selected item cannot tell
    // whether the others were deselected one by one.
    void SelectItem(int index) override { selected = {index}; }
    void DeselectItem(int index) override { selected.erase(index); }
    void RefreshThumbnails() override { ++refreshes; }
    void RemoveOwnedTempFile(int entry) override { removedAux.push_back(entry); }
    void UpdateAllViews() override { ++updates; }
    void SetTitle(const std::string& t) override { title = t; }
    void PostLoadFailure() override { ++loadFailures; }
    void PostClose() override { ++closes; }
    void WriteImageFileDir(const std::string& path) override { imageFileDir = path; }

    std::vector<std::string> items;
    std::set<int> selected;
    std::vector<int> removedAux;
    int refreshes{0}, updates{0}, loadFailures{0}, closes{0};
    std::string title, imageFileDir;
};

// Gives each test an empty folder for work copies, a TIFF and a bitmap. The entry list itself is
// made by the test, because the start mode changes its behaviour.
class EntryListTest : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        work = dir / "work";
        fs::create_directories(work);
        makePage("a", a, "tif");
        makePage("b", b, "bmp");
    }
    std::unique_ptr<EntryList> list(int startMode) {
        return std::make_unique<EntryList>(*doc, host, items, work.string(), startMode);
    }
    // Builds the block another program hands over: fixed slots of kHandedPathSize bytes, filled
    // with zeros. Copying one byte less than the slot leaves each path terminated, and slots
    // without a path stay empty.
    std::vector<char> block(const std::vector<std::string>& paths, std::size_t slots) {
        std::vector<char> b(slots * kHandedPathSize, 0);
        for (std::size_t i = 0; i < paths.size(); ++i)
            std::strncpy(&b[i * kHandedPathSize], paths[i].c_str(), kHandedPathSize - 1);
        return b;
    }
    fs::path work;
    RecordingList items;
};

TEST_F(EntryListTest, HandedFilesOpenOnceWithWorkCopies) {
    auto l = list(START_NONE);
    std::string ta = at("a.tif").string(), tb = at("b.bmp").string();
    auto paths = block({ta, tb}, 2);
    EXPECT_EQ(l->OpenFiles(2, paths.data()), 0);
    ASSERT_EQ(doc->m_nEntryCount, 2);
    EXPECT_EQ(doc->m_nTotalEntries, 2);
    EXPECT_EQ(items.items, (std::vector<std::string>{"a.tif", "b.bmp"}));
    EXPECT_STREQ(doc->entry(0).szHomePath, ta.c_str());
    EXPECT_EQ(fs::path(doc->entry(0).szPath).parent_path(), work); // edited as a work copy
    EXPECT_EQ(doc->entry(0).nPages, 1);
    // The file number tells entries apart, for example in the undo slots, so two entries must not
    // share one.
    EXPECT_NE(doc->entry(0).nFileNo, doc->entry(1).nFileNo);
    EXPECT_EQ(doc->m_nCurEntry, 1); // the last one handed is selected
    EXPECT_EQ(items.title, "b.bmp");
    EXPECT_EQ(items.imageFileDir, tb);
    EXPECT_EQ(doc->m_bUndoOff, 0);

    // Already open (the home path in another case): nothing is added, the last is reselected.
    std::string upper = ta;
    // Only the spelling is changed; no file has to exist under the upper-case name, which shows
    // that the check compares paths.
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    auto again = block({upper}, 1);
    l->OpenFiles(1, again.data());
    EXPECT_EQ(doc->m_nEntryCount, 2);
    // The folder is remembered even though no entry was added.
    EXPECT_EQ(items.imageFileDir, upper);

    // More than 100, or no block: nothing.
    auto many = block({ta}, 101);
    l->OpenFiles(101, many.data());
    l->OpenFiles(1, nullptr);
    EXPECT_EQ(doc->m_nEntryCount, 2);
}

TEST_F(EntryListTest, AHandedSlotIsReadOnlyToItsEnd) {
    auto l = list(START_NONE);
    // A reader looking for a terminator would run past the end of the vector, so the slot's size
    // has to bound the copy.
    std::vector<char> paths(kHandedPathSize, 'x'); // no terminator anywhere in the slot
    l->OpenFiles(1, paths.data());
    ASSERT_EQ(doc->m_nEntryCount, 1);
    EXPECT_EQ(std::strlen(doc->entry(0).szName), 100u); // a display name keeps 100 characters
}

TEST_F(EntryListTest, AFullTableRefusesTheNextEntry) {
    for (int startMode : {START_V, START_NONE}) {
        SCOPED_TRACE(startMode);
        // Document, list and reports start afresh for each mode, so the table is empty again and
        // the counts below belong to this pass alone.
        doc = std::make_unique<CDIRavovDoc>(host);
        items = RecordingList{};
        host.reports.clear();
        auto l = list(startMode);
        l->workCopies().SetWorkCopyMode(0);
        PAGEENTRY t{};
        t.dwFlags = kEntryOpened;
        std::strcpy(t.szPath, at("a.tif").c_str());
        std::strcpy(t.szName, "a.tif");
        for (int i = 0; i < kMaxEntries; ++i)
            ASSERT_EQ(l->AddEntry(t, -1), i);
        EXPECT_EQ(l->AddEntry(t, -1), -1);
        // Inserting at a given place must be refused like appending, and each attempt makes its
        // own report.
        EXPECT_EQ(l->AddEntry(t, kMaxEntries), -1);
        EXPECT_EQ(doc->m_nTotalEntries, kMaxEntries);
        EXPECT_EQ(items.items.size(), std::size_t(kMaxEntries));
        ASSERT_EQ(host.reports.size(), 2u);
        // Only the message number depends on the start mode; the limit is the same for both.
        EXPECT_EQ(host.reports[0], std::make_pair(2, DWORD(startMode == START_V ? 2012 : 2013)));
    }
}

TEST_F(EntryListTest, ScannedPagesBecomeANewSelectedEntry) {
    // The pattern for the names of new entries comes from the host's texts, so the test supplies
    // it.
    host.texts[3031] = "Scan%d.tif";
    char folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPath(MAX_PATH, folder), 0u);
    const fs::path temp(folder);
    // A file of the pattern's first name is there already: the scans take the next free ones.
    std::ofstream(temp / "Scan0.tif").put('x');
    auto l = list(START_NONE);
    makePage("c", c, "tif");
    makePage("d", d, "tif");
    join({"c", "d"}, "scan1.tif");
    join({"d", "c"}, "scan2.tif");
    std::ofstream(at("other.tif")).put('x');
    // An entry is open and selected before the first scan, so the check of the selection below
    // proves that the earlier one was given up.
    l->OpenFiles(1, block({at("other.tif").string()}, 1).data());
    struct Case {
        const char* scanned;
        const char* name; // the entry's display name; nullptr: nothing added
    } cases[] = {{"scan1.tif", "Scan1.tif"}, {"scan2.tif", "Scan2.tif"}, {"gone.tif", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanned);
        const int before = doc->m_nEntryCount;
        const auto start = std::time(nullptr);
        // Set beforehand so that the 0 expected at the end shows that adding the entry cleared it.
        doc->m_bScanBusy = 1;
        const int added = l->AddScannedEntry(at(c.scanned).string());
        // The missing file fails only at the rename, after Scan3.tif was created to reserve the
        // name: Scan0 was there from the start and the two good scans took 1 and 2.
        if (!c.name) {
            EXPECT_EQ(added, -1);
            EXPECT_EQ(doc->m_nEntryCount, before);
            // The name it had taken is given up again.
            EXPECT_FALSE(fs::exists(temp / "Scan3.tif"));
            continue;
        }
        ASSERT_EQ(added, before);
        const PAGEENTRY& e = doc->entry(added);
        EXPECT_STREQ(e.szName, c.name);
        EXPECT_EQ(e.nPages, 2);
        // Asks that all bits of the mask are set and leaves the remaining flags open.
        EXPECT_EQ(e.dwFlags & 0x60401u, 0x60401u);
        // The scan's file moved to its name; it is the entry's home file and goes with it.
        EXPECT_FALSE(fs::exists(at(c.scanned)));
        EXPECT_EQ(fs::path(e.szHomePath), temp / c.name);
        EXPECT_STREQ(e.szAuxPath, e.szHomePath);
        EXPECT_EQ(tiffPages(e.szHomePath), 2);
        // The entry's time is taken during the call, so it must lie between the clock before the
        // call and the clock now.
        EXPECT_GE(e.nFileDay, int(start));
        EXPECT_LE(e.nFileDay, int(std::time(nullptr)));
        EXPECT_EQ(items.selected, std::set<int>{added});
        EXPECT_EQ(doc->m_nCurEntry, added);
        EXPECT_EQ(doc->m_bScanBusy, 0);
    }
}

TEST_F(EntryListTest, RemovingEntriesAsksAndDeletesFilesOnlyInTheOrdinaryMode) {
    for (int startMode : {START_NONE, START_P}) {
        SCOPED_TRACE(startMode);
        doc = std::make_unique<CDIRavovDoc>(host);
        items = RecordingList{};
        // The first pass runs in the ordinary mode and deletes c.tif, so the pictures are made
        // again for the second.
        makePage("a", a, "tif");
        makePage("c", c, "tif");
        auto l = list(startMode);
        auto paths = block({at("a.tif").string(), at("c.tif").string()}, 2);
        l->OpenFiles(2, paths.data());
        std::string work0 = doc->entry(0).szPath, work1 = doc->entry(1).szPath;
        // Slot 0 belongs to the entry that stays and slot 1 to the one removed, to show that both
        // are invalidated.
        doc->m_undo[0] = UNDOSLOT{1, doc->entry(0).nFileNo, {}, 0, 0, {}};
        doc->m_undo[1] = UNDOSLOT{1, doc->entry(1).nFileNo, {}, 0, 0, {}};

        items.selected = {1};
        host.answers = {kAnswerNo};
        l->RemoveEntries(0);
        EXPECT_EQ(doc->m_nEntryCount, 2);
        // The question is itself a report, so it is recorded even when the answer is No and
        // nothing is removed.
        EXPECT_EQ(host.reports.back(), std::make_pair(1, DWORD(2003)));

        // The queue of answers is used up by now, and the host then answers Yes.
        l->RemoveEntries(0); // Yes
        EXPECT_EQ(doc->m_nEntryCount, 1);
        EXPECT_EQ(doc->m_nTotalEntries, 1);
        EXPECT_EQ(items.items, std::vector<std::string>{"a.tif"});
        EXPECT_EQ(doc->m_nCurEntry, 0);      // the removed one was current and last
        EXPECT_EQ(doc->m_undo[0].bValid, 0); // every shown entry's slot goes
        EXPECT_EQ(doc->m_undo[1].bValid, 0);
        // Both modes drop the entry from the table and the list, but only the ordinary one deletes
        // its work copy and home file.
        bool ordinary = startMode == START_NONE;
        EXPECT_EQ(fs::exists(work1), !ordinary);
        EXPECT_EQ(fs::exists(at("c.tif")), !ordinary);
        EXPECT_TRUE(fs::exists(work0));
        EXPECT_TRUE(fs::exists(at("a.tif")));
        // The owned temporary file is asked for by the index the entry had before the table closed
        // up.
        EXPECT_EQ(items.removedAux, ordinary ? std::vector<int>{1} : std::vector<int>{});
    }
}

TEST_F(EntryListTest, HidingMovesClosedEntriesBehindTheShownOnes) {
    makePage("c", c, "tif");
    auto l = list(START_NONE);
    auto paths = block({at("a.tif").string(), at("b.bmp").string(), at("c.tif").string()}, 3);
    l->OpenFiles(3, paths.data());
    doc->m_nMarkEntry = 1;
    // Closed but still in the table: this flag is what the pass below looks for. The argument 1
    // selects hiding, in contrast to the 0 for removing the selected entries.
    doc->entry(0).dwFlags = kEntryClosed;
    l->RemoveEntries(1);
    EXPECT_EQ(doc->m_nEntryCount, 2);
    EXPECT_EQ(doc->m_nTotalEntries, 3); // the frame lowers it
    // The order goes from a, b, c to b, c, a: the shown entries close up and the hidden one is
    // kept behind them.
    EXPECT_STREQ(doc->entry(0).szName, "b.bmp");
    // The serial numbers are set anew to match the places, for the hidden entry as well.
    EXPECT_EQ(doc->entry(0).nSerial, 0);
    EXPECT_STREQ(doc->entry(2).szName, "a.tif");
    EXPECT_EQ(doc->entry(2).nSerial, 2);
    // The marked entry has moved, so its old index would name another one; the mark is cleared.
    EXPECT_EQ(doc->m_nMarkEntry, -1);
    EXPECT_EQ(items.items, (std::vector<std::string>{"b.bmp", "c.tif"}));
}

TEST_F(EntryListTest, CommandLineFilesAndLoadFailures) {
    auto l = list(START_P);
    CViewerCommandLineInfo info;
    info.ParseParam(at("a.tif").c_str(), FALSE, FALSE);
    // The last argument marks the end of the command line.
    info.ParseParam(at("b.bmp").c_str(), FALSE, TRUE);
    l->TakePendingFiles(info);
    // The files are taken out of the info, so a second call would find none to open again.
    EXPECT_EQ(info.m_nFileCount, 0);
    EXPECT_EQ(doc->m_nEntryCount, 2);
    // Files from the command line select the first one, while files handed over in a block select
    // the last.
    EXPECT_EQ(doc->m_nCurEntry, 0);
    EXPECT_EQ(items.selected, std::set<int>{0});

    l->DropUnreadableEntry(0);
    // Index 0 again, because the second entry has moved up after the first was dropped.
    l->DropUnreadableEntry(0);
    EXPECT_EQ(items.loadFailures, 2);
    EXPECT_EQ(doc->m_nTotalEntries, 0);
    EXPECT_EQ(l->OnLoadFailure(), 1);
    EXPECT_EQ(items.closes, 1); // started for its files: nothing left to show

    auto ordinary = list(START_NONE);
    // In the ordinary mode an empty table is no reason to close, so the count of close requests
    // stays at 1.
    ordinary->OnLoadFailure();
    EXPECT_EQ(items.closes, 1);
    int selected[4];
    // Set on the recording list alone; the table is empty by now, so the call works from the
    // list's selection.
    items.selected = {0, 2};
    EXPECT_EQ(ordinary->GetSelectedEntries(selected), 2);
    // Indices come back counted from 1 and end with a 0: items 0 and 2 give 1, 3, 0. The array
    // needs one place more than the selection.
    EXPECT_EQ(selected[0], 1);
    EXPECT_EQ(selected[1], 3);
    EXPECT_EQ(selected[2], 0);
}

} // namespace
} // namespace orvia::viewer::test

namespace orvia::viewer::test {
namespace {

// Save As succeeds without writing anything; its counter shows whether a command went that way.
class Frame : public FileCommandsHost {
public:
    bool SaveAs() override {
        ++saveAs;
        return true;
    }
    void ClearViews() override { ++cleared; }
    int saveAs{0}, cleared{0};
};

// Adds the commands on top of the entry list's fixture. The commands are built on the entry list
// and declared after it, so they are destroyed first.
class FileCommandsTest : public EntryListTest {
protected:
    void SetUp() override {
        EntryListTest::SetUp();
        entries = list(START_NONE);
        commands = std::make_unique<FileCommands>(*doc, host, *entries, items, frame);
    }
    Frame frame;
    std::unique_ptr<EntryList> entries;
    std::unique_ptr<FileCommands> commands;
};

TEST_F(FileCommandsTest, OpenChecksCountsAndPages) {
    std::vector<std::string> many(101, at("a.tif").string());
    // One file over the limit turns down the whole request, not just the last file.
    commands->Open(many);
    EXPECT_EQ(host.reports.back(), std::make_pair(2, DWORD(1060)));
    EXPECT_EQ(doc->m_nEntryCount, 0);

    // 1,000 pages are too many; a file that is no image is reported and left out.
    std::vector<std::string> pages(1000, at("a.tif").string());
    std::vector<std::string> command{"tiffcp"};
    // Naming the same small file a thousand times makes a valid TIFF of 1,000 pages without
    // drawing them.
    command.insert(command.end(), pages.begin(), pages.end());
    command.push_back(at("big.tif").string());
    ASSERT_EQ(pictlib::test::run(command), 0);
    std::ofstream(at("bad.tif")) << "not an image";
    host.reports.clear();
    commands->Open({at("big.tif").string(), at("bad.tif").string()});
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_EQ(host.reports[0].first, 4);
    // Neither file could be opened here, which ends in 1055. Below, the same oversized file beside
    // two good ones gives 1054 and the good ones still open.
    EXPECT_EQ(host.reports[1], std::make_pair(2, DWORD(1055)));
    EXPECT_EQ(doc->m_nEntryCount, 0);

    host.reports.clear();
    commands->Open({at("big.tif").string(), at("a.tif").string(), at("b.bmp").string()});
    EXPECT_EQ(host.reports, (std::vector<std::pair<int, DWORD>>{{2, 1054}}));
    EXPECT_EQ(doc->m_nEntryCount, 2);
    EXPECT_EQ(doc->m_nCurEntry, 0); // the first opened is selected
    EXPECT_NE(doc->m_image.GetDIBAddress(), nullptr);

    // A file whose path is an entry's home path (in any case) is not opened again.
    std::string upper = at("A.TIF").string();
    commands->Open({upper});
    EXPECT_EQ(doc->m_nEntryCount, 2);
}

TEST_F(FileCommandsTest, CloseAndTheSavePassBeforeClosing) {
    makePage("c", c, "tif");
    commands->Open({at("a.tif").string(), at("c.tif").string()});
    ASSERT_EQ(doc->m_nEntryCount, 2);
    // The first entry's work copy changed after its home file.
    std::string work = doc->entry(0).szPath;
    fs::copy_file(at("c.tif"), work, fs::copy_options::overwrite_existing);
    // The time is set explicitly to an hour after the home file, so that the copy counts as newer
    // whatever the resolution of the file system's clock.
    fs::last_write_time(work, fs::last_write_time(at("a.tif")) + std::chrono::hours(1));
    doc->entry(0).dwFlags |= kEntryRotated;

    // Closing it, answering Cancel: it stays open and unchanged.
    items.selected = {0};
    // Changing the recording list's set tells no one, so the entry list is told by hand; the close
    // command then works on entry 0.
    entries->SelectionChanged();
    host.answers = {kAnswerCancel};
    commands->CloseEntry();
    EXPECT_EQ(doc->m_nEntryCount, 2);
    EXPECT_EQ(doc->entry(0).dwFlags & kEntryRotated, kEntryRotated);

    // At close, Yes: the work copy becomes the home file; the home file is never missing.
    host.answers = {kAnswerYes};
    host.saved.clear();
    // 1 lets the Viewer close and 0 keeps it open.
    EXPECT_EQ(commands->SaveBeforeClose(), 1);
    EXPECT_EQ(host.saved, std::vector<int>{0}); // pending edits saved first
    // The home file now shows c's picture, which only the work copy held.
    EXPECT_EQ(load(at("a.tif"), 1), load(at("c.tif"), 1));
    EXPECT_FALSE(fs::exists(work));

    // Cancel in the pass keeps the Viewer open.
    doc->entry(1).dwFlags |= kEntryMadeByViewer;
    host.answers = {kAnswerCancel};
    EXPECT_EQ(commands->SaveBeforeClose(), 0);
    EXPECT_EQ(frame.saveAs, 0);
}

TEST_F(FileCommandsTest, InsertingStopsAt999Pages) {
    makePage("c", c, "tif");
    join({"a", "c"}, "two.tif");
    commands->Open({at("two.tif").string()});
    ASSERT_EQ(doc->m_nEntryCount, 1);
    // The current page counts from 0, so this is the second page.
    doc->m_nCurPage = 1;
    commands->InsertFiles({at("c.tif").string(), at("a.tif").string()}, kInsertBefore);
    // Inserting c and a before the second page of a, c gives a, c, a, c. Both files go in and keep
    // their order.
    EXPECT_EQ(tiffPages(doc->entry(0).szPath), 4);
    EXPECT_EQ(load(doc->entry(0).szPath, 2), load(at("c.tif"), 1));
    EXPECT_EQ(load(doc->entry(0).szPath, 3), load(at("a.tif"), 1));
    // Index 2 is page 3, where a.tif landed.
    EXPECT_EQ(doc->m_nCurPage, 2); // the last inserted page
    EXPECT_STREQ(doc->entry(0).szName, "two.tif");

    // Only the entry's count is raised. The limit is checked against it, so no file of 999 pages
    // is needed, and the real file must still have its four pages afterwards.
    doc->entry(0).nPages = 999;
    host.reports.clear();
    commands->InsertFiles({at("a.tif").string()}, kInsertAfter);
    EXPECT_EQ(host.reports, (std::vector<std::pair<int, DWORD>>{{2, 2011}}));
    EXPECT_EQ(tiffPages(doc->entry(0).szPath), 4);
}

} // namespace
} // namespace orvia::viewer::test
