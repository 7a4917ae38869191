// Work copies: opening copies the user's file into the work folder, edits change only the
// copy, and the home file is replaced only by a save or the user's yes at closing time.
#include "viewer_fixture.h"

#include "VIEWER/Viewer/file_replace.h"
#include "VIEWER/Viewer/work_copies.h"
#include "imaging/pictlib/tests/image_oracle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvia::viewer::test {
namespace {

using pictlib::test::readBytes;

// Starts each test with a two-page home.tif (a, then b) already opened: szPath names the copy in
// the work folder and szHomePath the user's file. The bytes in `original` are read before the copy
// is made, so comparing home.tif with them shows whether anything wrote to it.
class WorkCopy : public ViewerFixture {
protected:
    void SetUp() override {
        ViewerFixture::SetUp();
        work = at("pfv123");
        fs::create_directories(work);
        copies = std::make_unique<WorkCopies>(*doc, host, work.string());
        makePage("a", a, "tif");
        makePage("b", b, "tif");
        join({"a", "b"}, "home.tif");
        fs::permissions(at("home.tif"),
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        original = readBytes(at("home.tif"));
        entry = open(at("home.tif"), 2);
        ASSERT_EQ(copies->MakeWorkCopy(entry, kIdFileOpen), 1);
    }
    PAGEENTRY& e() { return doc->entry(entry); }
    // Makes the work copy newer than the home file, as any edit does.
    void edit() {
        doc->RotatePage(e().szPath, 1, 2);
        // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
        // modification time, set to now. The copy starts out with the home file's time, so the
        // stamp is what makes it count as changed.
        struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        utimensat(AT_FDCWD, e().szPath, times, 0);
    }

    fs::path work;
    std::unique_ptr<WorkCopies> copies;
    std::vector<std::uint8_t> original;
    int entry{-1};
};

TEST_F(WorkCopy, OpeningMakesAWritableNumberedCopyWithTheHomeFilesTime) {
    std::string name = fs::path(e().szPath).filename().string();
    EXPECT_EQ(name.substr(0, 3), "pfv");
    // Twelve characters are "pfv", five digits and ".tif": 3 + 5 + 4.
    EXPECT_EQ(name.size(), 12u);
    EXPECT_EQ(fs::path(e().szPath).parent_path(), work);
    EXPECT_EQ(std::string(e().szHomePath), at("home.tif").string());
    EXPECT_TRUE((fs::status(e().szPath).permissions() & fs::perms::owner_write) != fs::perms::none);
    // The copy carries the home file's time (to the 100 ns the file times keep).
    auto skew = fs::last_write_time(at("home.tif")) - fs::last_write_time(e().szPath);
    // Cutting the time to 100 ns steps can only make the copy slightly older: a home time ending
    // in 789 ns becomes 700 ns, a skew of 89. A copy that came out newer would look edited and
    // bring up the closing question.
    EXPECT_GE(skew.count(), 0);
    EXPECT_LT(skew, std::chrono::microseconds(1));
    EXPECT_EQ(readBytes(e().szPath), original);
    // Unedited: closing asks nothing.
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    EXPECT_TRUE(host.shown.empty());
    // For a single entry, "nothing to do" has its own result, apart from the user's Yes or No.
    EXPECT_EQ(copies->WriteBackEntry(e().szPath), kNothingToWriteBack);
}

// A read-only file is opened into a writable copy, but neither Save nor the closing question
// ever changes it: the save fails with 1001 and the edits stay in the work copy.
TEST_F(WorkCopy, AReadOnlyFileIsNeverReplaced) {
    fs::permissions(at("home.tif"), fs::perms::owner_read | fs::perms::group_read);
    // MakeWorkCopy copies from szPath, which by now names the first copy. It is pointed back at
    // home.tif so that the second copy is made from the read-only file.
    SetField(e().szPath, at("home.tif").string());
    ASSERT_EQ(copies->MakeWorkCopy(entry, kIdFileOpen), 1);
    EXPECT_TRUE((fs::status(e().szPath).permissions() & fs::perms::owner_write) != fs::perms::none);
    edit();
    // abRotate counts pages from 0 while RotatePage and load count from 1, so this is a turn of
    // page 2. The flag marks the entry as having turns still to be written.
    e().abRotate[1] = 1;
    e().dwFlags |= kEntryRotated;
    const std::string copy = e().szPath;

    EXPECT_FALSE(copies->Save(entry));
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], std::make_pair(4, DWORD(1001)));
    // Read only after the failed save, because Save writes the pending turn into the copy before
    // it gives up on the home file. The later comparison then shows that the refused write-back
    // alters nothing more.
    const auto edited = readBytes(copy);
    EXPECT_EQ(tiffPages(copy), 2);
    EXPECT_EQ(load(copy, 2).width, b.height); // the pending turn went into the copy

    host.answers = {kAnswerYes};
    // A Yes that cannot be carried out comes back as Cancel, the result that keeps the Viewer
    // open, so the entry still points at the copy with the edits.
    EXPECT_EQ(copies->WriteBackEntry(copy.c_str()), kAnswerCancel);
    EXPECT_EQ(host.reports.back(), std::make_pair(4, DWORD(1001)));
    EXPECT_EQ(readBytes(copy), edited);
    EXPECT_EQ(std::string(e().szPath), copy);
    EXPECT_EQ(std::string(e().szHomePath), at("home.tif").string());

    EXPECT_EQ(readBytes(at("home.tif")), original);
    EXPECT_EQ(fs::status(at("home.tif")).permissions(),
              fs::perms::owner_read | fs::perms::group_read);
}

// The saved file is the user's file still: its permissions and group stay, whatever the work
// copy's were.
TEST_F(WorkCopy, ASavedFileKeepsItsModeAndGroup) {
    struct stat before {};
    ASSERT_EQ(::stat(at("home.tif").c_str(), &before), 0);
    // The copy is set to 0600 in each round, which differs from three of these four modes, so a
    // save that carried the copy's mode over would show.
    for (mode_t mode : {mode_t(0644), mode_t(0664), mode_t(0600), mode_t(0755)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(at("home.tif").c_str(), mode), 0);
        ::chmod(e().szPath, 0600);
        edit();
        // Assigning replaces the whole queue, so an answer not used up in one round cannot reach
        // the next.
        host.answers = {kAnswerYes};
        EXPECT_TRUE(copies->Save(entry));
        EXPECT_EQ(readBytes(at("home.tif")), readBytes(e().szPath));
        struct stat after {};
        ASSERT_EQ(::stat(at("home.tif").c_str(), &after), 0);
        // The mask drops the file type bits that st_mode also holds and leaves the mode that chmod
        // sets.
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
    }
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(WorkCopy, ANumberInUseIsNeverOverwritten) {
    // The next numbers are taken by files already there; they keep their content.
    std::string first = fs::path(e().szPath).filename().string();
    // The number is the five digits after "pfv", read as decimal despite leading zeros. If the
    // first copy is pfv00012.tif, n is 12, the loop occupies 13 and 14, and the next copy has to
    // be pfv00015.tif.
    int n = std::stoi(first.substr(3, 5));
    for (int k = 1; k <= 2; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "pfv%05d.tif", n + k);
        pictlib::test::writeBytes(work / name, {1, 2, 3});
    }
    int second = open(at("a.tif"), 1);
    ASSERT_EQ(copies->MakeWorkCopy(second, kIdFileOpen), 1);
    EXPECT_EQ(readBytes(doc->entry(second).szPath), readBytes(at("a.tif")));
    char expected[32];
    std::snprintf(expected, sizeof expected, "pfv%05d.tif", n + 3);
    EXPECT_EQ(fs::path(doc->entry(second).szPath).filename(), expected);
    EXPECT_EQ(readBytes(work / first), original);
}

TEST_F(WorkCopy, EditsStayInTheCopyUntilTheUserSaysYes) {
    edit();
    EXPECT_EQ(readBytes(at("home.tif")), original);

    host.answers = {kAnswerNo};
    // The result tells whether closing may go on, not what the user answered: a No leaves the home
    // file alone and still gives Yes. The copy stays newer than the home file, so the next call
    // asks again.
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    EXPECT_EQ(readBytes(at("home.tif")), original);
    // The scripted host's default text carries a %s, so finding the name here shows that it was
    // filled in.
    EXPECT_NE(host.shown.at(0).find("home.tif"), std::string::npos);

    host.answers = {kAnswerCancel};
    EXPECT_EQ(copies->WriteBackAll(), kAnswerCancel);
    EXPECT_EQ(readBytes(at("home.tif")), original);

    // Kept before the write-back, so that the home file is compared with the edited bytes and not
    // with whatever the copy holds afterwards.
    auto edited = readBytes(e().szPath);
    host.answers = {kAnswerYes};
    EXPECT_EQ(copies->WriteBackEntry(e().szPath), kAnswerYes);
    EXPECT_EQ(readBytes(at("home.tif")), edited);
    EXPECT_EQ(tiffPages(at("home.tif")), 2);
    EXPECT_TRUE(host.saved.empty()); // nothing pending: no save command
}

TEST_F(WorkCopy, PendingEditsAreSavedForTheEntryBeingWrittenBack) {
    int other = open(at("a.tif"), 1);
    ASSERT_EQ(copies->MakeWorkCopy(other, kIdFileOpen), 1);
    doc->m_nCurEntry = entry;
    edit();
    // edit() changes only the file; this flag is what makes the entry count as having edits still
    // to be saved.
    e().dwFlags |= kEntryRotated;
    // The current entry is deliberately the other one, so saving whichever entry is current would
    // record the wrong position. The other entry is unedited and asks nothing, so one answer is
    // enough.
    doc->m_nCurEntry = other;
    host.answers = {kAnswerYes};
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    ASSERT_EQ(host.saved, std::vector<int>{entry});
    // The entry being written back is made the current one for the save command and stays current
    // afterwards.
    EXPECT_EQ(doc->m_nCurEntry, entry);
    EXPECT_EQ(doc->m_nScopeAnswer, 1);
}

TEST_F(WorkCopy, SavingWritesTheHomeFileAndLeavesNothingChanged) {
    edit();
    // With kIdFileSave the same call works the other way and writes the copy over the home file.
    // Afterwards the copy no longer counts as newer, so closing shows no question.
    ASSERT_EQ(copies->MakeWorkCopy(entry, kIdFileSave), 1);
    EXPECT_EQ(readBytes(at("home.tif")), readBytes(e().szPath));
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(WorkCopy, ARenamedEntryGoesBackUnderItsNewName) {
    fs::permissions(at("home.tif"), fs::perms::owner_write, fs::perm_options::add);
    edit();
    // Only the display name changes; szHomePath still names home.tif, which is how the old file
    // can be found and removed.
    SetField(e().szName, "renamed.tif");
    ASSERT_EQ(::chmod(at("home.tif").c_str(), 0664), 0);
    // No answer is queued, so the scripted host says Yes to the question about saving.
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    EXPECT_FALSE(fs::exists(at("home.tif")));
    EXPECT_EQ(tiffPages(at("renamed.tif")), 2);
    struct stat st {};
    ASSERT_EQ(::stat(at("renamed.tif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u); // the home file's permissions, not the copy's
}

// A file of the new name that is there already is replaced only when the user says so;
// otherwise the entry goes back under its old name.
TEST_F(WorkCopy, ARenamedEntryTakesOverAnExistingFileOnlyWithYes) {
    struct Case {
        int answer;
        const char* written; // the file that gets the work copy
    } cases[] = {{kAnswerNo, "home.tif"}, {kAnswerYes, "renamed.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        fs::permissions(at("home.tif"), fs::perms::owner_write, fs::perm_options::add);
        fs::copy_file(at("a.tif"), at("renamed.tif"), fs::copy_options::overwrite_existing);
        auto unrelated = readBytes(at("renamed.tif"));
        edit();
        auto edited = readBytes(e().szPath);
        SetField(e().szName, "renamed.tif");
        host.answers = {kAnswerYes, c.answer}; // save the changes; take over renamed.tif
        EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
        EXPECT_EQ(readBytes(at(c.written)), edited);
        // With No, the file that was already there keeps its bytes and home.tif takes the edits.
        // With Yes, the entry has moved to the new name, so home.tif must be gone.
        if (c.answer == kAnswerNo)
            EXPECT_EQ(readBytes(at("renamed.tif")), unrelated);
        else
            EXPECT_FALSE(fs::exists(at("home.tif")));
        // The next round starts from a fresh copy of a fresh home file.
        fs::copy_file(at("a.tif"), at("home.tif"), fs::copy_options::overwrite_existing);
        // Both fields go back before the copy is made: szPath because it is the source, szName
        // because the old name would start the next round as a rename.
        SetField(e().szPath, at("home.tif").string());
        SetField(e().szName, "home.tif");
        ASSERT_EQ(copies->MakeWorkCopy(entry, kIdFileOpen), 1);
    }
}

TEST_F(WorkCopy, ADisplayNameThatIsAPathStaysInTheHomeFolder) {
    edit();
    // Joined to the home folder as it stands, this name would land one level above the test's
    // folder. The edits go back under home.tif instead.
    SetField(e().szName, "../escaped.tif");
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    EXPECT_FALSE(fs::exists(dir.parent_path() / "escaped.tif"));
    EXPECT_EQ(tiffPages(at("home.tif")), 2);
    EXPECT_NE(readBytes(at("home.tif")), original);
}

TEST_F(WorkCopy, HandedOverFaxDocuments) {
    edit();
    copies->m_nHandOverCommand = 1; // send side: never offered
    EXPECT_EQ(copies->WriteBackAll(), kAnswerYes);
    // For one entry, No means that nothing was written; the Yes from WriteBackAll above means only
    // that closing may go on.
    EXPECT_EQ(copies->WriteBackEntry(e().szPath), kAnswerNo);
    EXPECT_TRUE(host.reports.empty());

    copies->m_nHandOverCommand = 2; // received: question 2017, Yes keeps the Viewer open
    host.answers = {kAnswerYes};
    EXPECT_EQ(copies->WriteBackAll(), kAnswerCancel);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], std::make_pair(1, DWORD(2017)));
    host.answers = {kAnswerNo};
    // No to the same question lets closing go on, and the edits are not written to the home file.
    EXPECT_EQ(copies->WriteBackEntry(e().szPath), kAnswerNo);
    EXPECT_EQ(readBytes(at("home.tif")), original);
}

TEST_F(WorkCopy, ACrashBeforeTheSaveLeavesTheHomeFileWhole) {
    // The child has its own copy of the document in memory but shares the files on disk. Its edits
    // therefore reach the work copy, while the parent's entry still names that file and can
    // inspect it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        doc->RotatePage(e().szPath, 1, 1);
        // The list holds page numbers from 1 and ends with 0, so only page 2 is deleted and one
        // page remains.
        DWORD pages[] = {2, 0};
        doc->DeletePages(e().szPath, pages);
        // _exit runs no destructors and no TearDown, so the child ends without any closing work.
        // The code 3 tells the parent that both edits were reached.
        _exit(3); // no save, no closing question
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(readBytes(at("home.tif")), original);
    EXPECT_EQ(tiffPages(e().szPath), 1);
}

TEST_F(WorkCopy, PendingRotationAndInversionAreWrittenTogether) {
    // Page 1 gets both edits and page 2 only the inversion, so the test covers a page with two
    // pending edits beside a page with one.
    e().abRotate[0] = 1;
    e().abInvert[0] = 1;
    e().abInvert[1] = 1;
    e().dwFlags |= kEntryRotated | kEntryInverted;
    copies->ApplyPendingEdits();
    EXPECT_EQ(e().dwFlags & (kEntryRotated | kEntryInverted), 0u);
    EXPECT_EQ(e().abRotate[0] + e().abInvert[0] + e().abInvert[1], 0);
    Picture first = load(e().szPath, 1);
    // A quarter turn of the 40 x 20 page makes it 20 wide, the former height.
    EXPECT_EQ(first.width, a.height);
    Picture second = load(e().szPath, 2);
    ASSERT_EQ(second.rgb.size(), b.rgb.size());
    // Holds only if the inversion was applied an odd number of times: 255 - v once, but v again
    // after a second pass.
    EXPECT_EQ(second.rgb[0], 255 - b.rgb[0]);
    EXPECT_EQ(readBytes(at("home.tif")), original);
}

TEST_F(WorkCopy, TheSweepTakesOnlyWorkCopyNames) {
    // Only the first name has the full form of "pfv", five digits and ".tif". The second has six
    // digits and a longer extension; the third is also twelve characters long but starts with a
    // dot, so length alone does not decide.
    for (const char* name : {"pfv00001.tif", "pfv000001.tiff", ".pfv0001.tif", "other.tif"})
        pictlib::test::writeBytes(work / name, {1});
    // The path is kept as a string first, so the check below does not depend on what the sweep
    // does to the entry.
    std::string copy = e().szPath;
    copies->DeleteWorkCopies();
    EXPECT_FALSE(fs::exists(work / "pfv00001.tif"));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(work / "pfv000001.tiff"));
    EXPECT_TRUE(fs::exists(work / ".pfv0001.tif"));
    EXPECT_TRUE(fs::exists(work / "other.tif"));
    EXPECT_TRUE(fs::exists(at("home.tif")));
}

// The pattern comes from a text resource and ends up as a format, so one with a %s, a %n or a
// second number would ask for arguments that are not there. Such patterns, and those without a
// number, fall back to a name like Viewer0007.tif. A doubled percent sign is plain text, so
// "100%%_%d.tif" still counts as having one integer. For "../%d.tif" the number stays unpadded but
// the path part does not survive.
TEST(TempEntryName, OnlyAPatternWithOneIntegerIsUsed) {
    struct Case {
        const char* pattern;
        const char* name;
    } cases[] = {
        {"Scan%d.tif", "Scan7.tif"},    {"P%03d.tif", "P007.tif"},
        {"100%%_%d.tif", "100%_7.tif"}, {"%s%d.tif", "Viewer0007.tif"},
        {"%d%d.tif", "Viewer0007.tif"}, {"plain.tif", "Viewer0007.tif"},
        {"../%d.tif", "Viewer7.tif"},   {"%n.tif", "Viewer0007.tif"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatTempEntryName(c.pattern, 7), c.name);
    }
}

TEST_F(WorkCopy, TempEntryNamesAreTakenOnce) {
    // Text 3031 supplies the name pattern; numbering starts at 0.
    host.texts[3031] = "New%d.tif";
    char first[MAX_PATH];
    char second[MAX_PATH];
    ASSERT_EQ(copies->MakeTempEntryName(first), 0);
    // The first call has already created its file, and that is what reserves the name: New0.tif
    // exists, so this call moves on to New1.tif.
    ASSERT_EQ(copies->MakeTempEntryName(second), 0);
    EXPECT_NE(std::string(first), std::string(second));
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::path(first).filename(), "New0.tif");
    EXPECT_EQ(fs::path(second).filename(), "New1.tif");
}

} // namespace
} // namespace orvia::viewer::test
