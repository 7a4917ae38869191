// The job readers: the driver's job file read page by page with its devmodes; damaged files
// refused with the player's message and nothing deleted that is not the job's own; the older
// spooler copies read from synthetic files.
#include "driver/emfplay/messages.h"
#include "driver/emfplay/tests/job_writer.h"

#include "platform/base/system.h"
#include "platform/base/text.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emfplaytest;
using namespace orvia::emfplay;

namespace {

// Each refusal test compares the whole list of caught messages with this one text, so a reworded
// message, a second message or none at all fails it.
const char* kBadData = "Cannot read printing data correctly. Quit printing.";

// Stands in for the message box while it lives. The hook keeps a pointer to this object, so it
// must stay where it was built. Only one may be active at a time, because the destructor clears
// the hook instead of putting an earlier one back. The tests declare it before the reader, so it
// outlives the reader and still catches what closing a job might show.
class Messages {
public:
    Messages() {
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return answer;
        });
    }
    ~Messages() { orvia::mfc::setMessageBoxHook(nullptr); }
    std::vector<std::string> texts;
    // The button that the code showing the box is told was pressed.
    int answer = IDOK;
};

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        // The trailing slash matters, since the tests form paths by plain concatenation, as in
        // m_work + "spool/".
        m_work = orvia::testing::makeTempDirectory("emfplay-reader").string() + "/";
    }
    std::string jobFolder(DWORD job) { return jobFolderPath(m_work, job); }
    // Page numbers start at 1 and are padded to five digits: page 1 gives "/EMF00001.DAT" below
    // the job's folder.
    std::string pagePath(DWORD job, int page) {
        char name[32];
        std::snprintf(name, sizeof name, "/EMF%05d.DAT", page);
        return jobFolder(job) + name;
    }
    // Hands back the reader even when openJob fails and leaves the result in m_opened. The refusal
    // tests need the failed reader to ask for its page count and to see what its destruction
    // deletes.
    std::unique_ptr<JobReader> open(DWORD job) {
        auto r = makeDriverFileReader();
        r->setWorkFolder(m_work);
        m_opened = r->openJob(job, EMFJOB_FLAG_PRINT | EMFJOB_FLAG_DRIVERFILE);
        return r;
    }
    std::string m_work;
    bool m_opened = false;
};

std::vector<BYTE> smallPage() {
    return pageEmf(480, 680, 60, {{10, 10, 100, 100}});
}

// The three pages carry an A4 devmode, a Letter one and none. The third must report Letter, which
// shows that a page without a record takes the one most recently read and not the first of the
// job.
TEST_F(ReaderTest, PagesTakeTheLastDevmodeRecord) {
    Devmode first = makeDevmode();
    Devmode second = makeDevmode();
    // Set before writeJob, so that this paper size is what reaches the file; the first devmode
    // keeps A4.
    drv(second).dm.dmPaperSize = DMPAPER_LETTER;
    writeJob(m_work, 50001, "Office", "Report",
             {{first, {}, smallPage()}, {second, {}, smallPage()}, {nullptr, {}, smallPage()}});
    Messages messages;
    auto r = open(50001);
    ASSERT_TRUE(m_opened);
    EXPECT_EQ(r->printerName(), "Office");
    EXPECT_EQ(r->documentName(), "Report");
    ASSERT_EQ(r->pageCount(), 3u);
    EXPECT_EQ(pubOf(*r->pageDevmode(1)).dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(pubOf(*r->pageDevmode(2)).dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(pubOf(*r->pageDevmode(3)).dmPaperSize, DMPAPER_LETTER);
    EXPECT_NE(r->getPage(3), nullptr);
    EXPECT_TRUE(messages.texts.empty());
    // Closing removes the job's work files.
    r.reset();
    EXPECT_FALSE(fs::exists(jobFilePath(m_work, 50001)));
    EXPECT_FALSE(fs::exists(pagePath(50001, 1)));
    EXPECT_FALSE(fs::exists(jobFolder(50001)));
}

// One way to spoil a job. Either function may be null, and the loop below calls only the one that
// is set.
struct Damage {
    const char* name;
    // Changes the job before it is written: the pages, the page count, or the file's bytes.
    std::function<void(std::vector<JobPage>&, long&)> pages;
    // Works on the finished file: the test reads it back after writeJob, passes the bytes here and
    // writes the result again.
    std::function<void(std::vector<BYTE>&)> bytes;
};

// Each case spoils one thing in an otherwise good two-page job. Whatever the damage, the reader
// must refuse the job with a single message, report no pages, and leave the file outside the job
// alone when it is destroyed.
TEST_F(ReaderTest, DamagedJobFilesAreRefused) {
    const std::string outside = orvia::testing::makeTempDirectory("victim").string();
    // Named like a genuine first page file, so only its folder tells it from one the job may
    // delete.
    const std::string victim = outside + "/EMF00001.DAT";
    const Damage cases[] = {
        {"page count 0", [](auto&, long& n) { n = 0; }, nullptr},
        {"page count above the recorded pages", [](auto&, long& n) { n = 3; }, nullptr},
        {"page count beyond any file", [](auto&, long& n) { n = 0x7FFFFFFF; }, nullptr},
        {"page file outside the job folder", [&](auto& p, long&) { p[1].path = victim; }, nullptr},
        {"page file reached through ..",
         [&](auto& p, long&) { p[1].path = jobFolder(50002) + "/../../EMF00001.DAT"; }, nullptr},
        {"page file of another name in the job folder",
         [&](auto& p, long&) { p[1].path = jobFolder(50002) + "/notes.txt"; }, nullptr},
        {"devmode with an unknown private size",
         [](auto& p, long&) { pubOf(*p[1].devmode).dmDriverExtra = 500; }, nullptr},
        {"devmode record shorter than its devmode", nullptr,
         [](std::vector<BYTE>& b) {
             DWORD s = 100;
             // Offset 12 is 8 bytes of file head plus the 4-byte type of the first record, which
             // is the size field of the devmode record.
             std::memcpy(b.data() + 12, &s, 4);
         }},
        {"start record offsets outside the record", nullptr,
         [](std::vector<BYTE>& b) {
             // The start record follows 8 bytes of file head, the devmode record's 8-byte head and
             // the devmode itself. This holds only while the writer puts the devmode record first.
             const std::size_t start = 8 + 8 + sizeof(DRVDEVMODEA);
             DWORD off = 5000;
             // The fourth DWORD of the start record is a text offset counted from the record's
             // start, and 5000 lies far past its end.
             std::memcpy(b.data() + start + 12, &off, 4);
         }},
        {"file cut inside a page path", nullptr,
         [](std::vector<BYTE>& b) { b.resize(b.size() - 30); }},
        {"record size beyond the file", nullptr,
         [](std::vector<BYTE>& b) {
             const std::size_t start = 8 + 8 + sizeof(DRVDEVMODEA);
             // Still positive as a signed 32-bit number, but adding the record's position, at
             // least 16, passes 0x7FFFFFFF. A bounds check that summed in signed 32 bits would
             // wrap and let it through.
             DWORD s = 0x7FFFFFF0;
             std::memcpy(b.data() + start + 4, &s, 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so a deletion in one case can't spoil the check in the next.
        writeFile(victim, smallPage());
        // Built inside the loop because some cases change the pages or a devmode, and the next
        // case must start from undamaged ones.
        std::vector<JobPage> pages{{makeDevmode(), {}, smallPage()},
                                   {makeDevmode(), {}, smallPage()}};
        // Stays -1 unless the case sets a count of its own.
        long count = -1;
        if (c.pages) {
            c.pages(pages, count);
        }
        writeJob(m_work, 50002, "Office", "Damaged", pages, count);
        if (c.bytes) {
            auto b = readFile(jobFilePath(m_work, 50002));
            c.bytes(b);
            writeFile(jobFilePath(m_work, 50002), b);
        }
        Messages messages;
        auto r = open(50002);
        EXPECT_FALSE(m_opened);
        EXPECT_EQ(messages.texts, std::vector<std::string>{kBadData});
        // The first page is intact in several cases, yet a refused job must not offer part of its
        // pages.
        EXPECT_EQ(r->pageCount(), 0u);
        // Destroying the reader is the step that removes work files, so the check on the outside
        // file is only meaningful after it.
        r.reset();
        EXPECT_TRUE(fs::exists(victim)) << "a file outside the job was deleted";
        // A refused job may leave its folder behind, and every case uses the same job number.
        fs::remove_all(jobFolder(50002));
    }
}

TEST_F(ReaderTest, MissingJobFileGivesTheMessage) {
    // No job is written for this number, so the reader meets an empty work folder.
    Messages messages;
    auto r = open(50003);
    EXPECT_FALSE(m_opened);
    EXPECT_EQ(messages.texts, std::vector<std::string>{kBadData});
}

// --- the older spoolers' copies ---

std::vector<BYTE> wideText(const std::string& s) {
    std::u16string w = orvia::base::utf8ToUtf16(s);
    // One extra unit stays zero as the terminator: "Office" becomes (6 + 1) x 2 = 14 bytes.
    std::vector<BYTE> out((w.size() + 1) * 2, 0);
    std::memcpy(out.data(), w.data(), w.size() * 2);
    return out;
}

// Rebuilds a narrow devmode in the wide layout. The two structures differ in their two text
// fields, so the numeric blocks before and after the form name are copied whole, and the private
// data moves to follow the larger public part. The form name is left empty.
std::vector<BYTE> wideDevmode(const Devmode& narrow) {
    const DEVMODEA& a = pubOf(*narrow);
    std::vector<BYTE> out(sizeof(DEVMODEW) + a.dmDriverExtra, 0);
    DEVMODEW w{};
    // Widens one byte at a time, which is right for ASCII names. A name filling all 32 places ends
    // up without a terminator.
    for (int i = 0; i < 32 && a.dmDeviceName[i]; ++i) {
        w.dmDeviceName[i] = a.dmDeviceName[i];
    }
    std::memcpy(&w.dmSpecVersion, &a.dmSpecVersion,
                offsetof(DEVMODEA, dmFormName) - offsetof(DEVMODEA, dmSpecVersion));
    std::memcpy(&w.dmLogPixels, &a.dmLogPixels, sizeof(DEVMODEA) - offsetof(DEVMODEA, dmLogPixels));
    // The block copied above brought along the narrow structure's size, so this has to come after
    // it.
    w.dmSize = sizeof(DEVMODEW);
    std::memcpy(out.data(), &w, sizeof w);
    std::memcpy(out.data() + sizeof w, narrow->data() + sizeof(DEVMODEA), a.dmDriverExtra);
    return out;
}

// A shadow file of the 2000/XP layout and an EMF spool file with `pages` pages.
void writeSpoolCopies(const std::string& spool, DWORD job, int pages, bool nt4, BYTE firstByte) {
    std::vector<BYTE> shadow(96, 0);
    // Overwrites four bytes in place and never grows the buffer, so the position must already
    // exist.
    auto put32 = [](std::vector<BYTE>& b, std::size_t at, DWORD v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    // Returns where the data begins, before padding to a multiple of four. That value is what the
    // header fields store as an offset.
    auto append = [](std::vector<BYTE>& b, const std::vector<BYTE>& d) {
        const DWORD at = DWORD(b.size());
        b.insert(b.end(), d.begin(), d.end());
        while (b.size() % 4)
            b.push_back(0);
        return at;
    };
    // The append finishes before put32 takes the buffer's address, so growth of the vector does no
    // harm. The first text lands at 96 and, padded from 14 to 16 bytes, puts the next at 112. In
    // the NT 4.0 layout each of these fields sits four bytes earlier.
    put32(shadow, nt4 ? 32 : 36, append(shadow, wideText("Office")));
    put32(shadow, nt4 ? 20 : 24, append(shadow, wideText("alice")));
    put32(shadow, nt4 ? 40 : 44, append(shadow, wideDevmode(makeDevmode())));
    put32(shadow, nt4 ? 84 : 88, DWORD(pages));
    char name[32];
    std::snprintf(name, sizeof name, "XLE%05u.SHD", unsigned(job));
    writeFile(spool + name, shadow);

    std::vector<BYTE> spl(16, 0);
    put32(spl, 0, 0x10000);
    put32(spl, 4, 16);
    put32(spl, 8, append(spl, wideText("Spooled document")));
    // Replaces only the low byte of the first DWORD, so it must follow the write of 0x10000: 0
    // leaves that value as it was and 0x1B makes it 0x1001B.
    spl[0] = firstByte;
    const DWORD header = DWORD(spl.size());
    // The header's length includes the document name: 16 bytes plus 34 of text padded to 36 gives
    // 52, where the first page record starts.
    put32(spl, 4, header);
    for (int p = 0; p < pages; ++p) {
        const std::vector<BYTE> emf = smallPage();
        std::vector<BYTE> rec(8, 0);
        // An NT 4.0 page is one record of type 1. In the newer layout it is type 12, followed by
        // an empty record of type 13.
        put32(rec, 0, nt4 ? 1 : 12);
        // Counts the metafile alone, without the 8 bytes of record head before it.
        put32(rec, 4, DWORD(emf.size()));
        rec.insert(rec.end(), emf.begin(), emf.end());
        spl.insert(spl.end(), rec.begin(), rec.end());
        if (!nt4) {
            std::vector<BYTE> end(8, 0);
            put32(end, 0, 13);
            spl.insert(spl.end(), end.begin(), end.end());
        }
    }
    std::snprintf(name, sizeof name, "XLE%05u.SPL", unsigned(job));
    writeFile(spool + name, spl);
}

struct CopyCase {
    const char* name;
    DWORD kind;
    BYTE firstByte;
    bool opens;
};

// The last two cases write identical files and differ only in the reader: a first byte of 0x1B
// makes the 2000 reader refuse the job, while the XP reader still opens it. The copies must be
// gone afterwards in either case.
TEST_F(ReaderTest, SpoolerCopies) {
    const CopyCase cases[] = {
        {"NT 4.0", kKindNT4, 0, true},
        {"2000", kKind2K, 0, true},
        {"XP", kKindXP, 0, true},
        {"2000, raw printer data", kKind2K, 0x1B, false},
        {"XP reads the same file as metafile data", kKindXP, 0x1B, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses job 7, so both files are rewritten before each reader opens them.
        writeSpoolCopies(m_work + "spool/", 7, 2, c.kind == kKindNT4, c.firstByte);
        Messages messages;
        auto r = makeSpoolCopyReader(c.kind);
        r->setWorkFolder(m_work);
        EXPECT_EQ(r->openJob(7, EMFJOB_FLAG_PRINT), c.opens);
        if (c.opens) {
            EXPECT_EQ(r->printerName(), "Office");
            EXPECT_EQ(r->userName(), "alice");
            EXPECT_EQ(r->documentName(), "Spooled document");
            EXPECT_EQ(r->pageCount(), 2u);
            EXPECT_NE(r->getPage(2), nullptr);
            EXPECT_TRUE(messages.texts.empty());
        } else {
            EXPECT_EQ(messages.texts, std::vector<std::string>{kBadData});
        }
        r.reset();
        EXPECT_FALSE(fs::exists(m_work + "spool/XLE00007.SPL"));
        EXPECT_FALSE(fs::exists(m_work + "spool/XLE00007.SHD"));
    }
}

TEST_F(ReaderTest, Windows9xCopyTakesTheDataFileWithFlag2) {
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectory(windows, sizeof windows), 0u);
    const std::string temp = std::string(windows) + "/TEMP/";
    // The 9x copy: count, 12 bytes, the devmode, the header record, then page records whose
    // paths name page files beside the copy.
    writeFile(temp + "EMF00001.DAT", smallPage());
    // The count takes the first four bytes and the other twelve stay zero. The devmode follows
    // directly at 16, without a record head of its own.
    std::vector<BYTE> file(16, 0);
    DWORD one = 1;
    std::memcpy(file.data(), &one, 4);
    Devmode dm = makeDevmode();
    file.insert(file.end(), dm->begin(), dm->end());
    const std::string doc = "Nine";
    std::vector<BYTE> header(16 + doc.size() + 1, 0);
    // Type, size and two text offsets counted from the record's start. "Nine" sits at 16, and the
    // second offset, 16 + 4 = 20, points at its closing zero byte.
    DWORD h[4] = {EMFJOB_REC_START, DWORD(header.size()), 16, DWORD(16 + doc.size())};
    std::memcpy(header.data(), h, 16);
    std::memcpy(header.data() + 16, doc.data(), doc.size());
    file.insert(file.end(), header.begin(), header.end());
    const std::string page = temp + "EMF00001.DAT";
    appendRecord(file, EMFJOB_REC_PAGEFILE, page.c_str(), page.size() + 1);
    appendRecord(file, EMFJOB_REC_END, nullptr, 0);
    writeFile(temp + "XLE00009.DAT", file);
    // Holds the same bytes as the .DAT file, so only its survival at the end tells which of the
    // two names the reader took.
    writeFile(temp + "XLE00009.SPL", file); // the other name is not read with flag 0x02
    Messages messages;
    auto r = make9xReader();
    r->setWorkFolder(m_work);
    ASSERT_TRUE(r->openJob(9, EMFJOB_FLAG_DRIVERFILE));
    EXPECT_EQ(r->documentName(), "Nine");
    EXPECT_EQ(r->printerName(), "Office");
    EXPECT_FALSE(r->hasWorldTransforms());
    EXPECT_NE(r->getPage(1), nullptr);
    r.reset();
    EXPECT_FALSE(fs::exists(temp + "XLE00009.DAT"));
    EXPECT_TRUE(fs::exists(temp + "XLE00009.SPL"));
}

} // namespace
