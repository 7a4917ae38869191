// Overlay files: the ".POL" format checked against its bytes; overlay names that would leave
// the work folder refused; making an overlay replaces an existing file only as the job block
// allows; the pages an overlay is drawn on.
#include "driver/emfplay/messages.h"
#include "driver/emfplay/overlay_file.h"
#include "driver/emfplay/tests/job_writer.h"

#include "platform/gdi/gdi.h"
#include "platform/mfc/msgbox.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emfplaytest;
using namespace orvia::emfplay;

namespace {

// Builds overlay files and metafile pages in memory and runs them through the parser, the reader
// and the page collection. The parser is tested on bytes alone. The other file tests share a
// fixture that gives each one a temporary work folder and answers message boxes from a field,
// keeping their texts. A reader is filled with pages and its collections are built before a page
// is selected, and only then is an overlay made or drawn. This one-box page, black from edge to
// edge, makes a drawn overlay visible at whichever pixel is sampled.
std::vector<BYTE> blackPage() {
    return pageEmf(480, 680, 60, {{0, 0, 480, 680}});
}

// One change to a well-formed file. The change gets a newly built copy for each case, so damage
// never adds up from case to case.
struct PolCase {
    const char* name;
    std::function<void(std::vector<BYTE>&)> damage;
    bool accepted;
};

TEST(OverlayFile, HeaderAndDataCheckedAgainstTheFile) {
    const std::vector<BYTE> emf = blackPage();
    const PolCase cases[] = {
        {"as written", [](auto&) {}, true},
        {"other signature", [](auto& b) { b[0] = 'X'; }, false},
        {"version 1", [](auto& b) { b[8] = 1; }, false},
        {"data offset past the end",
         [](auto& b) {
             // Bytes 4 to 7 hold the offset of the data; this value is about 268 million, far
             // beyond the few bytes of the file.
             DWORD v = 0x10000000;
             std::memcpy(&b[4], &v, 4);
         },
         false},
        {"data size past the end",
         [](auto& b) {
             // Bytes 284 to 287 hold the data size. A value this near the 32-bit limit also
             // catches a check that adds offset and size in 32 bits: 0xFFFFFF00 + 288 wraps round
             // to 32, which would seem to fit.
             DWORD v = 0xFFFFFF00;
             std::memcpy(&b[284], &v, 4);
         },
         false},
        {"no data",
         [](auto& b) {
             DWORD v = 0;
             std::memcpy(&b[284], &v, 4);
         },
         false},
        {"header cut", [](auto& b) { b.resize(200); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> file = buildOverlay(0x80060002, DMPAPER_A4, 2100, 2970, 1, emf);
        c.damage(file);
        auto parsed = parseOverlay(file);
        EXPECT_EQ(parsed.has_value(), c.accepted);
        if (parsed) {
            EXPECT_EQ(parsed->header.dwOsVersion, 0x80060002u);
            EXPECT_EQ(parsed->header.wPaperSize, DMPAPER_A4);
            EXPECT_EQ(parsed->header.wOrientation, 1);
            // Both ends are passed, so a metafile that is cut short or has extra bytes fails as
            // well as one with changed bytes.
            EXPECT_TRUE(std::equal(parsed->emf.begin(), parsed->emf.end(), emf.begin(), emf.end()));
        }
    }
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        m_root = orvia::testing::makeTempDirectory("emfplay-overlay");
        // The trailing slash is needed because file names are appended to this string directly, as
        // in m_work + "Form.POL".
        m_work = (m_root / "work").string() + "/";
        fs::create_directories(m_work);
        // The hook reads m_answer when a box is shown, so a test can change the reply after SetUp.
        // It captures this fixture and must be removed in TearDown, before the fixture is
        // destroyed.
        orvia::mfc::setMessageBoxHook([this](const orvia::mfc::MessageBoxRequest& r) {
            m_messages.push_back(r.text);
            return m_answer;
        });
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook(nullptr); }

    // A reader of one page that asks for overlay `name`, in the work folder.
    std::unique_ptr<MemoryReader> readerFor(const std::function<void(DRVDEVMODEA&)>& settings,
                                            int pages = 1) {
        auto r = std::make_unique<MemoryReader>();
        r->setWorkFolder(m_work);
        Devmode d = makeDevmode();
        settings(drv(d));
        for (int i = 0; i < pages; ++i) {
            // Only the first page carries settings; the later ones pass null and still follow
            // them, as the odd-pages test shows when page 3 gets the overlay.
            r->addPage(i ? nullptr : d);
        }
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void.
        EXPECT_TRUE(r->buildCollections());
        return r;
    }

    fs::path m_root;
    std::string m_work;
    std::vector<std::string> m_messages;
    int m_answer = IDYES;
};

TEST_F(OverlayTest, NamesThatLeaveTheWorkFolderAreNotOpened) {
    // A valid overlay file one folder up: reachable only through "..".
    writeFile(m_root / "secret.POL", buildOverlay(0, DMPAPER_A4, 0, 0, 1, blackPage()));
    // "../secret" leads to the valid file written above, so a null result there cannot be put down
    // to a missing or damaged file.
    for (const char* name : {"../secret", "..", "sub/secret", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        m_messages.clear();
        auto r = readerFor([&](DRVDEVMODEA& d) {
            // Value 2 asks for the overlay in szOverlayName to be drawn; the tests that make one
            // use 1 and szOverlayFile.
            d.priv.dwOverlayFlags = 2;
            std::strcpy(d.priv.szOverlayName, name);
        });
        OverlayHeader header{};
        EXPECT_EQ(r->loadOverlay(2, *r->pageDevmode(1), header), nullptr);
        EXPECT_EQ(m_messages.size(), 1u) << "the user is asked whether to go on without it";
    }
}

TEST_F(OverlayTest, MakingAnOverlayRespectsTheJobBlock) {
    const std::string path = m_work + "Form.POL";
    struct Case {
        const char* name;
        bool exists;
        DWORD flags;
        int answer;
        std::size_t questions;
        // True when the path holds a valid overlay afterwards, which includes the case where no
        // file was there before.
        bool replaced;
    } cases[] = {
        {"new file", false, 0, IDYES, 0, true},
        {"existing file, no asking: replaced", true, 0, IDYES, 0, true},
        {"existing file, asked, yes", true, EMFJOB_FLAG_ASKOVERLAY, IDYES, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.exists) {
            // Three bytes that cannot parse as an overlay, so a successful parse at the end proves
            // that the file was rewritten.
            writeFile(path, {'o', 'l', 'd'});
        }
        m_messages.clear();
        m_answer = c.answer;
        auto r = readerFor([](DRVDEVMODEA& d) {
            d.priv.dwOverlayFlags = 1;
            std::strcpy(d.priv.szOverlayFile, "Form");
        });
        // The page's metafile comes from the reader's page file.
        writeFile(m_work + "page1.emf", blackPage());
        r->setPageFile(1, m_work + "page1.emf");
        r->setFlags(c.flags);
        // The collection belongs to the reader, so r has to stay alive as long as col is used.
        PageCollection& col = *r->collections().items[0];
        ASSERT_TRUE(col.selectPage(1));
        EXPECT_EQ(col.makeOverlay(), 1);
        EXPECT_EQ(m_messages.size(), c.questions);
        auto file = readFile(path);
        auto parsed = parseOverlay(file);
        EXPECT_EQ(parsed.has_value(), c.replaced);
    }
}

TEST_F(OverlayTest, MakingAnOverlayUnderAForeignNameWritesNothing) {
    auto r = readerFor([](DRVDEVMODEA& d) {
        d.priv.dwOverlayFlags = 1;
        std::strcpy(d.priv.szOverlayFile, "../escaped");
    });
    PageCollection& col = *r->collections().items[0];
    ASSERT_TRUE(col.selectPage(1));
    // The result is 1 here as well, though no file is made; the message and the absent file are
    // what tell the failure.
    EXPECT_EQ(col.makeOverlay(), 1);
    EXPECT_FALSE(fs::exists(m_root / "escaped.POL"));
    EXPECT_EQ(m_messages, std::vector<std::string>{"Failed to create an overlay file."});
}

TEST_F(OverlayTest, OverlayOnOddPagesOnly) {
    writeFile(m_work + "Form.POL", buildOverlay(0, DMPAPER_A4, 0, 0, 1, blackPage()));
    auto r = readerFor(
        [](DRVDEVMODEA& d) {
            d.priv.dwOverlayFlags = 2;
            std::strcpy(d.priv.szOverlayName, "Form");
            d.priv.wOverlay388 = 3; // odd pages
        },
        4);
    PageCollection& col = *r->collections().items[0];
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap. The size is a
    // tenth of the overlay page's 480 x 680.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 48, 68);
    HGDIOBJ old = SelectObject(dc, bmp);
    std::vector<bool> drawn;
    for (UINT page = 1; page <= 4; ++page) {
        RECT all{0, 0, 48, 68};
        // Without repainting, the black from page 1 would still be there on page 2 and count as
        // drawn.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(col.selectPage(page));
        col.drawOverlay(dc, 2, all);
        drawn.push_back(GetPixel(dc, 24, 34) == RGB(0, 0, 0));
    }
    EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false}));
    // The bitmap has to be selected out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_TRUE(m_messages.empty());
}

TEST(OverlayName, CharactersOfTheRefusedListAndSeparators) {
    EXPECT_TRUE(isAcceptableOverlayName("Letterhead 2"));
    EXPECT_TRUE(isAcceptableOverlayName(std::string(63, 'a')));
    // The dot is refused too, which rules out ".."; names are given without the extension, so
    // "Form" stands for Form.POL.
    for (const char* bad :
         {"a.b", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a|b", "a;b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isAcceptableOverlayName(bad));
    }
}

} // namespace
