// The conversion of scanned page files into TIFF, PDF, JPEG and BMP results, read back by
// libtiff's tools, netpbm, djpeg, qpdf and poppler; the joining of TIFF pages; the hand-off
// file's checks and the names of one scan.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/testing/test_support.h"
#include "scan/pagesend/convert_pages.h"
#include "scan/pagesend/psh_info.h"
#include "scan/pagesend/scan_names.h"
#include "scan/pagesend/tests/scan_pages.h"
#include "scan/pagesend/tiff_join.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>

using namespace pagesend_test;

namespace {

// The shape of one generated page. A maxval of 1 marks a bilevel page, which the tests compare
// exactly.
struct Page {
    int channels, maxval, width, height;
};
// 203 is not a multiple of 8 (25 bytes and 3 bits), so each packed row ends in a partly used byte.
// The three pages differ in size, so a swapped page shows up as a wrong picture size.
constexpr Page kBilevel{1, 1, 203, 91};
constexpr Page kGrey{1, 255, 120, 64};
constexpr Page kColour{3, 255, 97, 50};

// Gives a test its own system root and a temporary directory with an empty "work" folder for pages
// and an empty "save" folder for results. Tests that loop over cases call SetUp again for each
// one, so files of an earlier case cannot block or satisfy a later one; `dir` then points at the
// newest directory.
class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        orvia::testing::useFreshSysroot();
        dir = orvia::testing::makeTempDirectory("pagesend");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "save");
    }
    // Page files base.tif, or base_001.tif ... for several pages; the pictures come back.
    std::vector<PnmImage> makePages(const std::vector<Page>& pages, int dpi) {
        std::vector<PnmImage> pictures;
        // Pictures count from 0 and page files from 1: picture i belongs to pageFile(i + 1, n).
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Page& p = pages[i];
            pictures.push_back(pagePicture(p.channels, p.maxval, p.width, p.height, int(i)));
            writePage(pageFile(i + 1, pages.size()), pictures.back(), dpi);
        }
        return pictures;
    }
    // The total n decides the form of the name, as in DeriveScanNames: page 1 of 1 is
    // 20261218_101500.tif, page 2 of 3 is 20261218_101500_002.tif. Passing another total than the
    // one used in makePages gives the name of a different file.
    fs::path pageFile(std::size_t i, std::size_t n) const {
        return n == 1 ? dir / "work" / "20261218_101500.tif"
                      : dir / "work" / NumberedFile("20261218_101500_001.tif", unsigned(i));
    }
    // With `numbered` set this is the first name of a series; the later names come from
    // NumberedFile.
    fs::path output(const char* ext, bool numbered) const {
        return dir / "save" / (std::string("20261218_101500") + (numbered ? "_001" : "") + ext);
    }
    fs::path dir;
};

// Converts one, three mixed and two equal pages, then lets tiffinfo count the directories and
// tiffsplit take the result apart again, so the check does not rest on the program's own reader.
TEST_F(Convert, TiffResultHoldsEveryPageInOrderAsLibtiffReadsIt) {
    struct Case {
        std::vector<Page> pages;
    } cases[] = {{{kBilevel}}, {{kBilevel, kGrey, kColour}}, {{kColour, kColour}}};
    for (const auto& c : cases) {
        SetUp();
        auto pictures = makePages(c.pages, 200);
        fs::path out = output(".tif", false);
        ASSERT_TRUE(ConvertScanPages(pageFile(1, c.pages.size()).c_str(), unsigned(c.pages.size()),
                                     out.c_str(), FILETYPE_TIFF));
        std::string info = toolOutput({"tiffinfo", out.string()});
        std::size_t directories = 0;
        // Counts the directory headings in tiffinfo's text; stepping `at` one past a match keeps
        // find from returning the same one for ever.
        for (std::size_t at = 0;
             (at = info.find("TIFF Directory at offset", at)) != std::string::npos; ++at)
            ++directories;
        EXPECT_EQ(directories, c.pages.size()) << info;
        // The 200 dpi given to the page files must arrive in the result.
        EXPECT_NE(info.find("Resolution: 200, 200 pixels/inch"), std::string::npos) << info;
        // tiffsplit adds a three-letter suffix to the prefix, counting aaa, aab, aac in directory
        // order, so picture 1 is expected in split_aab.tif.
        ASSERT_EQ(runTool({"tiffsplit", out.string(), (dir / "split_").string()}), 0);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            std::string name = std::string("split_aa") + char('a' + i) + ".tif";
            // A difference of 0 demands that storage as TIFF loses nothing, for bilevel, grey and
            // colour alike.
            EXPECT_EQ(largestDifference(readPicture(dir / name), pictures[i]), 0) << name;
        }
        // The page files stay for the caller, which deletes them after a success.
        EXPECT_TRUE(fs::exists(pageFile(1, c.pages.size())));
    }
}

// Both types hold one picture per file, so several pages must give a numbered series and a single
// page a plain name.
TEST_F(Convert, JpegAndBmpGiveOneFilePerPageNumbered) {
    struct Case {
        std::uint32_t type;
        const char* ext;
        std::vector<Page> pages;
        // The largest mean difference allowed for grey and colour pages. JPEG changes sample
        // values, so it gets 16; BMP has to match with 0.
        double tolerance;
    } cases[] = {
        {FILETYPE_JPEG, ".jpg", {kGrey, kColour, kGrey}, 16.0},
        {FILETYPE_JPEG, ".jpg", {kColour}, 16.0},
        {FILETYPE_BMP, ".bmp", {kColour, kGrey}, 0.0},
        {FILETYPE_BMP, ".bmp", {kBilevel}, 0.0},
    };
    for (const auto& c : cases) {
        SetUp();
        auto pictures = makePages(c.pages, 300);
        const bool numbered = c.pages.size() > 1;
        fs::path first = output(c.ext, numbered);
        ASSERT_TRUE(ConvertScanPages(pageFile(1, c.pages.size()).c_str(), unsigned(c.pages.size()),
                                     first.c_str(), c.type));
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            // The converter is given just the first name; the others must follow the NumberedFile
            // pattern, so page 2 of 20261218_101500_001.jpg is looked for in
            // 20261218_101500_002.jpg.
            fs::path file =
                numbered ? fs::path(NumberedFile(first.string(), unsigned(i + 1))) : first;
            ASSERT_TRUE(fs::exists(file)) << file;
            PnmImage read = readPicture(file);
            // A bilevel page is judged by its largest difference, so one wrong pixel is enough to
            // fail; a mean could hide it among the others.
            if (pictures[i].maxval == 1) {
                EXPECT_EQ(largestDifference(read, pictures[i]), 0) << file;
            } else {
                EXPECT_LE(meanDifference(read, pictures[i]), c.tolerance) << file;
            }
        }
    }
}

// Follows one PDF through four outside views: qpdf for its structure, pdfinfo for page sizes and
// creator, pdfimages -list for the encodings, and pdfimages again for the pixels of the first
// page.
TEST_F(Convert, PdfPagesKeepTheirSizeAndEmbedBilevelAsCcittOthersAsJpeg) {
    HKEY key = nullptr;
    // The version has to be stored before the conversion, because the creator text checked further
    // down contains it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char version[] = "2.30";
    // For an array sizeof counts the closing zero, which belongs to the data of a REG_SZ value.
    RegSetValueEx(key, "VersionStr", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                  sizeof version);
    RegCloseKey(key);

    auto pictures = makePages({kBilevel, kGrey, kColour}, 150);
    fs::path out = output(".pdf", false);
    // An existing PDF does not stop the conversion, while an existing TIFF, JPEG or BMP result
    // does, as the refusal test below shows. The temporary stream is closed at the end of this
    // statement, before the converter opens the path.
    std::ofstream(out) << "an older result of the same name";
    ASSERT_TRUE(ConvertScanPages(pageFile(1, 3).c_str(), 3, out.c_str(), FILETYPE_PDF));
    int rc = -1;
    std::string check = toolOutput({"qpdf", "--check", out.string()}, &rc);
    EXPECT_EQ(rc, 0) << check;
    std::string info = toolOutput({"pdfinfo", "-f", "1", "-l", "3", out.string()});
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Arventa Orvalis 2.30"), std::string::npos) << info;
    // 72 points an inch: 203 x 91 pixels at 150 dpi.
    EXPECT_NE(info.find("Page    1 size:  97.44 x 43.68 pts"), std::string::npos) << info;
    // 120 x 64 pixels at 150 dpi: 120 * 72 / 150 = 57.6 and 64 * 72 / 150 = 30.72.
    EXPECT_NE(info.find("Page    2 size:  57.6 x 30.72 pts"), std::string::npos) << info;
    // 97 * 72 / 150 = 46.56 and 50 * 72 / 150 = 24, which pdfinfo prints without decimals.
    EXPECT_NE(info.find("Page    3 size:  46.56 x 24 pts"), std::string::npos) << info;
    std::string images = toolOutput({"pdfimages", "-list", out.string()});
    // Picks page, width, height, colour and encoding out of a table row and skips the image
    // number, component count and bit depth. The table's heading has no digits in these places, so
    // it does not match.
    std::regex row(R"(\n\s+(\d)\s+\d+\s+image\s+(\d+)\s+(\d+)\s+(\w+)\s+\d+\s+\d+\s+(\w+))");
    std::vector<std::string> seen;
    for (std::sregex_iterator it(images.begin(), images.end(), row), end; it != end; ++it)
        seen.push_back((*it)[1].str() + " " + (*it)[2].str() + "x" + (*it)[3].str() + " " +
                       (*it)[4].str() + " " + (*it)[5].str());
    // The grey page is expected as an rgb JPEG: only the bilevel page keeps a single channel.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 203x91 gray ccitt", "2 120x64 rgb jpeg",
                                              "3 97x50 rgb jpeg"}))
        << images;
    // The bilevel page comes back pixel for pixel; the temporary JPEG is gone.
    ASSERT_EQ(runTool({"pdfimages", "-f", "1", "-l", "1", out.string(), (dir / "img").string()}),
              0);
    // CCITT coding is lossless, so the extracted picture must equal the page that went in.
    EXPECT_EQ(largestDifference(readPicture(dir / "img-000.pbm"), pictures[0]), 0);
    // The temporary file has the result's name with .jpg in place of .pdf, which is why a user's
    // file of that name makes the PDF case below fail.
    EXPECT_FALSE(fs::exists(dir / "save" / "20261218_101500.jpg"));
}

// Each case must be refused without a trace: no new file in the save folder, the user's file
// unchanged and the pages still readable with the same pixels.
TEST_F(Convert, RefusedRequestsLeaveEveryFileAsItWas) {
    struct Case {
        const char* name;
        // `pages` and `asked` differ on purpose in some cases: two files made and three asked for
        // leaves 20261218_101500_003.tif missing.
        unsigned pages; // page files made
        unsigned asked; // count handed over
        std::uint32_t type;
        // For the third JPEG the blocking file is the last of the series, so a refusal noticed
        // only there must not leave results 001 and 002 behind.
        const char* existing; // an output file present before
    } cases[] = {
        {"no pages", 1, 0, FILETYPE_TIFF, nullptr},
        {"1000 pages", 1, 1000, FILETYPE_TIFF, nullptr},
        {"unknown type", 1, 1, 4, nullptr},
        {"tiff exists", 2, 2, FILETYPE_TIFF, "20261218_101500.tif"},
        {"third jpeg exists", 3, 3, FILETYPE_JPEG, "20261218_101500_003.jpg"},
        {"bmp exists", 1, 1, FILETYPE_BMP, "20261218_101500.bmp"},
        {"missing page file", 2, 3, FILETYPE_TIFF, nullptr},
        {"jpeg of the pdf exists", 1, 1, FILETYPE_PDF, "20261218_101500.jpg"},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<Page> pages(c.pages, kGrey);
        makePages(pages, 200);
        if (c.existing)
            std::ofstream(dir / "save" / c.existing) << "the user's";
        // Builds the name that OutputExtension would give, with .dat for the unknown type 4, so
        // the extension is not what sets the refused request apart.
        const char* ext = c.type == FILETYPE_JPEG  ? ".jpg"
                          : c.type == FILETYPE_BMP ? ".bmp"
                          : c.type == FILETYPE_PDF ? ".pdf"
                          : c.type == 4            ? ".dat"
                                                   : ".tif";
        fs::path out = output(ext, SeveralOutputFiles(c.asked, c.type));
        // A count of 0 would select the numbered form of the name; using 1 instead names the page
        // file that exists, so the zero count itself is what gets tested.
        std::string page1 = pageFile(1, c.asked == 0 ? 1 : c.asked).string();
        std::vector<PnmImage> before;
        for (unsigned i = 1; i <= c.pages; ++i)
            before.push_back(readPicture(pageFile(i, c.pages)));
        EXPECT_FALSE(ConvertScanPages(page1.c_str(), c.asked, out.c_str(), c.type)) << c.name;
        // Only the user's file and nothing new in the save folder; the pages are untouched.
        std::size_t files = 0;
        // Two checks work together: a leftover result would not contain the user's text, and the
        // count below notices if the user's file has vanished.
        for (const auto& e : fs::directory_iterator(dir / "save")) {
            ++files;
            EXPECT_EQ(readText(e.path()), "the user's") << c.name << " " << e.path();
        }
        EXPECT_EQ(files, c.existing ? 1u : 0u) << c.name;
        for (unsigned i = 1; i <= c.pages; ++i)
            EXPECT_EQ(largestDifference(readPicture(pageFile(i, c.pages)), before[i - 1]), 0)
                << c.name;
    }
}

// Joins two sound pages first, then damages the second in several ways. After each refusal the
// output path must be empty, even though the join before it may have written the first page
// already.
TEST_F(Convert, JoinRefusesPagesThatPointOutsideThemselvesAndDeletesItsOutput) {
    makePages({kGrey, kGrey}, 200);
    // A one-page TIFF written by the image library, then damaged in its strip offset.
    auto rewrite = [&](const fs::path& page) {
        // The converted copy goes to a sibling name and is then renamed over the page, since the
        // converter reads the page while it writes. An ASSERT inside the lambda leaves only the
        // lambda, not the test.
        ASSERT_TRUE(
            ConvertScanPages(page.c_str(), 1, (page.string() + ".one.tif").c_str(), FILETYPE_TIFF));
        fs::rename(page.string() + ".one.tif", page);
    };
    rewrite(pageFile(1, 2));
    rewrite(pageFile(2, 2));
    fs::path out = dir / "joined.tif";
    // Shows that the undamaged pair can be joined, so the refusals below come from the damage. Its
    // result is left in place, and the first damaged join must not leave it standing either.
    ASSERT_TRUE(JoinTiffPages({pageFile(1, 2).string(), pageFile(2, 2).string()}, out.string()));
    EXPECT_EQ(toolOutput({"tiffinfo", "-D", out.string()}).find("error"), std::string::npos);

    struct Damage {
        const char* name;
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"IFD beyond the end",
         [](std::string& b) {
             // Bytes 4 to 7 of a classic TIFF header hold the offset of the first directory; this
             // value lies far beyond the end of such a small page.
             std::uint32_t v = 0x7FFFFFF0;
             std::memcpy(&b[4], &v, 4);
         }},
        {"IFD inside the dropped header",
         [](std::string& b) {
             // The header takes 8 bytes, so offset 2 points into the header itself, which the
             // joined file does not take over from a later page.
             std::uint32_t v = 2;
             std::memcpy(&b[4], &v, 4);
         }},
        {"big-endian header", [](std::string& b) { b[0] = b[1] = 'M'; }},
        {"cut short", [](std::string& b) { b.resize(b.size() / 3); }},
    };
    // Each damage is applied to a copy of these bytes, so the cases do not add up.
    std::string sound = readText(pageFile(2, 2));
    for (const auto& d : damages) {
        std::string bytes = sound;
        d.apply(bytes);
        std::ofstream(pageFile(2, 2), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(
            JoinTiffPages({pageFile(1, 2).string(), pageFile(2, 2).string()}, out.string()))
            << d.name;
        EXPECT_FALSE(fs::exists(out)) << d.name;
    }
}

// Starts from a valid record and spoils one property per case, so that each result code can be
// traced to a single check in ReadPshFile.
TEST_F(Convert, HandOffFileIsCheckedBeforeAnyOfItIsUsed) {
    PSH_INFO valid{};
    std::memcpy(valid.version, "010", 4);
    valid.following = kPshFollowing;
    std::strcpy(valid.saveFolder, "/tmp/x");
    struct Case {
        const char* name;
        // An empty function means that no file is written, which is how the "missing" case reaches
        // the failed open.
        std::function<std::string()> bytes; // empty: no file
        bool link;
        int expected;
    } cases[] = {
        {"valid", [&] { return std::string(reinterpret_cast<const char*>(&valid), sizeof valid); },
         false, kPshValid},
        {"543 bytes", [&] { return std::string(reinterpret_cast<const char*>(&valid), 543); },
         false, kPshInvalid},
        {"545 bytes",
         [&] { return std::string(reinterpret_cast<const char*>(&valid), sizeof valid) + "x"; },
         false, kPshInvalid},
        {"version 011",
         [&] {
             auto s = std::string(reinterpret_cast<const char*>(&valid), sizeof valid);
             // Index 2 is the last of the three version characters that ReadPshFile compares,
             // turning 010 into 011.
             s[2] = '1';
             return s;
         },
         false, kPshInvalid},
        {"save folder unterminated",
         [&] {
             auto v = valid;
             // Fills the 260 bytes without a zero while the record stays 544 bytes long, so the
             // size check passes and the terminator check has to refuse it.
             std::memset(v.saveFolder, 'a', sizeof v.saveFolder);
             return std::string(reinterpret_cast<const char*>(&v), sizeof v);
         },
         false, kPshInvalid},
        {"application unterminated",
         [&] {
             auto v = valid;
             std::memset(v.customApp, 'a', sizeof v.customApp);
             return std::string(reinterpret_cast<const char*>(&v), sizeof v);
         },
         false, kPshInvalid},
        {"missing", {}, false, kPshCannotOpen},
        {"a link to a valid file",
         [&] { return std::string(reinterpret_cast<const char*>(&valid), sizeof valid); }, true,
         kPshCannotOpen},
    };
    for (const auto& c : cases) {
        fs::path file = dir / (std::string(c.name) + ".psh");
        if (c.bytes) {
            // For the link case the valid bytes go into target.psh and the tested name is a link
            // to it. O_NOFOLLOW makes the open fail, so the result is kPshCannotOpen although the
            // content would pass.
            fs::path target = c.link ? dir / "target.psh" : file;
            std::ofstream(target, std::ios::binary) << c.bytes();
            if (c.link)
                fs::create_symlink(target, file);
        }
        PSH_INFO read{};
        EXPECT_EQ(ReadPshFile(file.c_str(), &read), c.expected) << c.name;
    }
    PSH_INFO read{};
    // The missing path is caught before the open, hence kPshInvalid and not kPshCannotOpen.
    EXPECT_EQ(ReadPshFile(nullptr, &read), kPshInvalid);
}

// Checks the derived names as plain strings; the paths need not exist.
TEST_F(Convert, NamesOfOneScan) {
    PSH_INFO info{};
    struct Case {
        const char* psh;
        unsigned pages;
        std::uint32_t type;
        const char* saveFolder;
        // In field order: work folder, base name, first page, save folder, output. The cases cover
        // a trailing slash, a numbered JPEG series, a PDF whose pages are numbered but whose
        // result is not, and a name cut to 20 characters with the unknown type 7.
        ScanNames expected;
    } cases[] = {
        {"/w/Orvwork/20261218_101500.psh",
         1,
         FILETYPE_TIFF,
         "/home/u/Scans/",
         {"/w/Orvwork/", "20261218_101500", "/w/Orvwork/20261218_101500.tif", "/home/u/Scans",
          "/home/u/Scans/20261218_101500.tif"}},
        {"/w/Orvwork/20261218_101500.psh",
         3,
         FILETYPE_JPEG,
         "/s",
         {"/w/Orvwork/", "20261218_101500", "/w/Orvwork/20261218_101500_001.tif", "/s",
          "/s/20261218_101500_001.jpg"}},
        {"/w/Orvwork/20261218_101500.psh",
         3,
         FILETYPE_PDF,
         "",
         {"/w/Orvwork/", "20261218_101500", "/w/Orvwork/20261218_101500_001.tif", "/docs/Arventa",
          "/docs/Arventa/20261218_101500.pdf"}},
        {"/w/a_very_long_base_name_of_a_scan.psh",
         2,
         7,
         "/s",
         {"/w/", "a_very_long_base_nam", "/w/a_very_long_base_nam_001.tif", "/s",
          "/s/a_very_long_base_nam_001.dat"}},
    };
    for (const auto& c : cases) {
        info.fileType = c.type;
        // `info` is reused, so bytes of a longer earlier folder may remain behind the zero;
        // DeriveScanNames stops at the zero and does not see them.
        std::strcpy(info.saveFolder, c.saveFolder);
        ScanNames n = DeriveScanNames(c.psh, c.pages, info, "/docs");
        EXPECT_EQ(n.workFolder, c.expected.workFolder) << c.psh;
        EXPECT_EQ(n.baseName, c.expected.baseName) << c.psh;
        EXPECT_EQ(n.firstPage, c.expected.firstPage) << c.psh;
        EXPECT_EQ(n.saveFolder, c.expected.saveFolder) << c.psh;
        EXPECT_EQ(n.output, c.expected.output) << c.psh;
    }
    // Number 12 becomes 012 in the three places before ".jpg".
    EXPECT_EQ(NumberedFile("/s/x_001.jpg", 12), "/s/x_012.jpg");
    // No VersionStr is stored in this test, so the text ends in the default 1.0x instead of a
    // registry value.
    EXPECT_EQ(PdfCreatorText(), "Arventa Orvalis 1.0x");
}

} // namespace
