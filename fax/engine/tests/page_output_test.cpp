// The header line drawn into a page (against the same texts drawn by the graphics layer, read
// back by tesseract and by libtiff's tools), fitting texts, the rectangle cut, and printing
// into page images of a file printer.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/header_line.h"
#include "fax/engine/image_error.h"
#include "fax_page_support.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/file_printer.h"
#include "platform/testing/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace orvia::faxengine::test {
namespace {

namespace fs = std::filesystem;

// The corner (x, y) is the upper left of the text's first character cell, in page dots, which is
// where TextOut puts it under the default alignment.
struct TextAt {
    int x;
    int y;
    std::string text;
};

// The three values go unchanged into CreateFont. A positive height there asks for the height of
// the whole character cell, so a 28-high font takes 28 rows from the text's top.
struct FontSpec {
    int height;
    int width;
    int weight;
};

// The caller owns the returned font and has to delete it once it is no longer selected into a DC.
HFONT headerFont(const FontSpec& f) {
    return CreateFont(f.height, f.width, 0, 0, f.weight, 0, 0, 0, DEFAULT_CHARSET, 1, 1, 0, 0,
                      "Courier New");
}

// Text widths in the font, measured on a screen-compatible DC.
class Measure {
public:
    // The previous font is kept in old because the new one may not be deleted while the DC still
    // has it selected. With no mapping mode set, the measured extents are in dots.
    explicit Measure(const FontSpec& f) : screen(GetDC(nullptr)), dc(CreateCompatibleDC(screen)) {
        font = headerFont(f);
        old = SelectObject(dc, font);
    }
    // Undoes the constructor backwards: the old font goes back in first, which frees ours for
    // DeleteObject, and the screen DC is released last.
    ~Measure() {
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
    }
    SIZE of(const std::string& text) const {
        SIZE s{0, 0};
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &s);
        return s;
    }

private:
    // Declared before dc on purpose. Members are initialised in the order of declaration, and dc
    // is created from screen.
    HDC screen;
    HDC dc;
    HFONT font;
    HGDIOBJ old;
};

// The page with the texts drawn by the graphics layer on a monochrome bitmap.
Bilevel drawnByTheGraphicsLayer(const Bilevel& page, const FontSpec& f,
                                const std::vector<TextAt>& texts) {
    // This one DIB serves both ways: its header and colour table describe the bits going into the
    // bitmap, and the drawn result is read back into the same memory.
    BITMAPINFOHEADER* dib = dibOf(page, true);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateBitmap(page.width, page.height, 1, 1, nullptr);
    // Copied in before the bitmap is selected, because SetDIBits must not be called on a bitmap
    // that is selected into a DC.
    SetDIBits(dc, bitmap, 0, UINT(page.height), DIBBitsAddress(dib),
              reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = headerFont(f);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // TextOut fills the character cells with the background by default, so a text also clears what
    // lay beneath its cells. Blanks in a text therefore count as drawing too.
    for (const TextAt& t : texts)
        TextOut(dc, t.x, t.y, t.text.c_str(), int(t.text.size()));
    SelectObject(dc, oldFont);
    // The bitmap has to leave the DC before GetDIBits reads it, for the same reason as with
    // SetDIBits above.
    SelectObject(dc, oldBitmap);
    GetDIBits(dc, bitmap, 0, UINT(page.height), DIBBitsAddress(dib),
              reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    Bilevel drawn = bilevelOf(dib);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    FreeDIB(dib);
    return drawn;
}

// A white page with fax content in its lower half.
Bilevel pageWithContent(int width, int height) {
    // Zero is white here. With a height of 240 the content takes height / 2 = 120 rows and starts
    // at row 240 - 120 = 120. For an odd height the extra row stays white, and the copy still ends
    // exactly at the end of the page.
    Bilevel page{width, height, std::vector<std::uint8_t>(std::size_t(width) * height, 0)};
    const Bilevel content = faxLikePage(width, height / 2, 7);
    std::copy(content.black.begin(), content.black.end(),
              page.black.begin() + std::ptrdiff_t(width) * (height - height / 2));
    return page;
}

// The result lives in one static buffer that the next call overwrites, so callers must copy it at
// once, as the conversion to TextAt's string does. Longer results are cut to 63 characters.
char* fmt(const char* format, const std::string& text) {
    static char out[64];
    std::snprintf(out, sizeof out, format, text.c_str());
    return out;
}

// The layout rules are worked out a second time in the loop below, from measured text widths, and
// the resulting texts are drawn by drawnByTheGraphicsLayer. Both pages must then agree in every
// dot, so a change to a font, a margin or a gap in DrawHeaderLine has to be repeated here.
TEST(HeaderLine, MatchesTheTextsDrawnByTheGraphicsLayer) {
    struct Case {
        const char* name;
        // The horizontal resolution stays 204 in all cases, so the expected font and top row
        // depend on this value alone.
        LONG yResolution;
        FontSpec font;
        int top;
        std::string left[3];
        bool white_first;
    };
    // Three of these with their two gaps are 74 characters. Together with the date and page fields
    // they need more than the 1728 dots of the line allow, which forces the date out of its usual
    // place.
    const std::string longText(24, 'X');
    // 196 is not rounded to 200: it gets a font 18 high instead of 28, though the top row is 14
    // for both. That case also leaves the left texts empty, so the date and page fields stand
    // alone.
    const Case cases[] = {
        {"fine, three short texts",
         200,
         {28, 15, 500},
         14,
         {"OFFICE", "TEL 555 0100", "ROOM"},
         true},
        {"standard", 100, {18, 16, 400}, 7, {"OFFICE", "", "ROOM"}, false},
        {"superfine", 400, {57, 15, 500}, 28, {"OFFICE", "", ""}, true},
        {"other resolution", 196, {18, 15, 500}, 14, {"", "", ""}, true},
        {"left texts past the date field",
         200,
         {28, 15, 500},
         14,
         {longText, longText, longText},
         true},
    };
    const std::string date = "2026/12/18 FRI 12:34";
    const std::string pageText = "P.1/3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header has to fall into the 120 white rows of the upper half. The tallest case
        // starts at row 28 with a 57-high font and so ends by row 85.
        const Bilevel page = pageWithContent(1728, 240);
        CFaxImage holder;
        holder.SetImage(dibOf(page, !c.white_first), 204, c.yResolution, 2);
        for (int i = 0; i < 3; ++i)
            holder.SetHeaderText(CFaxImage::HeaderText(i), c.left[i].c_str());
        holder.SetHeaderText(CFaxImage::kDateText, date.c_str());
        holder.SetHeaderText(CFaxImage::kPageText, pageText.c_str());
        ASSERT_TRUE(holder.DrawHeaderLine(FALSE, nullptr));

        const Measure m(c.font);
        const int gap = m.of("W").cx;
        std::vector<TextAt> texts;
        int x = 60;
        // An empty text takes neither room nor gap. With "OFFICE", "" and "ROOM" the third text
        // starts one gap behind the first, at 60 + 7 character widths. No gap is added behind the
        // third text, because the date's position brings its own.
        for (int i = 0; i < 3; ++i) {
            if (c.left[i].empty())
                continue;
            texts.push_back({x, c.top, c.left[i]});
            x += m.of(c.left[i]).cx + (i < 2 ? gap : 0);
        }
        // The two patterns measure the widest date and page text, 25 and 9 characters, and match
        // the %25.25s and %9.9s used below. The fields therefore keep their places whatever the
        // real texts are.
        const int dateWidth = m.of("9999/99/99 XXX XXXX 99:99").cx;
        // Counted from the right margin at 1728 - 60 = 1668. With characters w dots wide the date
        // starts at 1668 - 37w, which is 3 gaps, 25 date characters and 9 page characters to the
        // left.
        int dateX = 1728 - 3 * gap - dateWidth - m.of("P.999/999").cx - 60;
        if (c.left[0] == longText) {
            ASSERT_LT(dateX, x + gap); // the case is what it says
            // Left texts that reach into the date field push it to one gap behind them. At 15 dots
            // a character they end at 60 + 74 x 15 = 1170, so the date moves from 1113 to 1185.
            dateX = x + gap;
        }
        // Both texts are set flush right in their fields. The date has 20 characters and gets 5
        // leading blanks, the page text has 5 and gets 4.
        texts.push_back({dateX, c.top, fmt("%25.25s", date)});
        texts.push_back({dateX + dateWidth + gap, c.top, fmt("%9.9s", pageText)});
        const Bilevel expected = drawnByTheGraphicsLayer(page, c.font, texts);
        const Bilevel got = bilevelOf(holder.GetImage());
        EXPECT_TRUE(got == expected);
        // Without this, the comparison above would also pass if neither side had drawn anything.
        EXPECT_NE(got, page);
        // The colour order of the page is its own.
        EXPECT_EQ(IsBlackFirst(holder.GetImage()), !c.white_first);
        // Checks the right edge without relying on the layout repeated above. The page field ends
        // at 1668 - 2 gaps, so its last black dot must lie within 4 gaps of the margin and not
        // beyond it.
        if (c.left[0] == "OFFICE" && c.yResolution == 200) {
            // The page text ends near the right margin, the date left of it.
            int rightmost = 0;
            // Rows of the upper half only, because the content below has black dots of its own.
            for (int y = 0; y < got.height / 2; ++y)
                for (int xx = 0; xx < got.width; ++xx)
                    if (got.at(xx, y))
                        rightmost = std::max(rightmost, xx);
            EXPECT_GT(rightmost, 1728 - 60 - 4 * gap);
            EXPECT_LE(rightmost, 1728 - 60);
        }
    }
}

TEST(HeaderLine, BottomTextSitsAboveTheBottomEdge) {
    const Bilevel page = pageWithContent(1728, 240);
    // Content only at the top this time, so the bottom is free.
    Bilevel flipped = page;
    // Reversing the whole dot array turns the page by 180 degrees, so the content comes to lie in
    // rows 0 to 119, mirrored left to right as well.
    std::reverse(flipped.black.begin(), flipped.black.end());
    CFaxImage holder;
    holder.SetImage(dibOf(flipped), 204, 98, 2);
    // No header texts were set, so the bottom text is the one text expected on the page.
    ASSERT_TRUE(holder.DrawHeaderLine(TRUE, "Forwarded by the office"));
    const FontSpec font{18, 15, 500};
    const Measure m(font);
    const int y = 240 - m.of("Forwarded by the office").cy - 20;
    EXPECT_TRUE(bilevelOf(holder.GetImage()) ==
                drawnByTheGraphicsLayer(flipped, font, {{60, y, "Forwarded by the office"}}));
}

TEST(HeaderLine, PageWithHeaderReadsBackThroughLibtiffAndTesseract) {
    const fs::path dir = orvia::testing::makeTempDirectory("headerline");
    CFaxImage holder;
    holder.SetImage(dibOf(pageWithContent(1728, 400)), 204, 200, 2);
    holder.SetHeaderText(CFaxImage::kLeftText1, "OFFICE");
    holder.SetHeaderText(CFaxImage::kLeftText2, "TEL 555 0100");
    holder.SetHeaderText(CFaxImage::kDateText, "2026/12/18 FRI 12:34");
    holder.SetHeaderText(CFaxImage::kPageText, "P.1/3");
    ASSERT_TRUE(holder.DrawHeaderLine(FALSE, nullptr));
    const fs::path tif = dir / "page.tif";
    ASSERT_TRUE(holder.StoreTIFFFile(tif.c_str()));
    // With -D tiffinfo also decompresses the image data instead of just listing the tags.
    EXPECT_EQ(run({"tiffinfo", "-D", tif.string()}, dir / "info.txt"), 0);
    ASSERT_EQ(run({"convert", tif.string(), (dir / "page.pbm").string()}), 0);
    const Bilevel stored = readPbm(dir / "page.pbm");
    // Bilevel coding loses nothing, so the stored page must equal the held one dot for dot.
    EXPECT_TRUE(stored == bilevelOf(holder.GetImage()));

    // The header rows alone, for the OCR.
    Bilevel header{stored.width, 60, {}};
    // At 200 lines the header starts at row 14 in a 28-high font and ends by row 42, so 60 rows
    // hold it with some white below.
    header.black.assign(stored.black.begin(),
                        stored.black.begin() + std::ptrdiff_t(60) * stored.width);
    writePbm(dir / "header.pbm", header);
    // Keeps tesseract's OpenMP code to one thread. The setting stays in the environment of this
    // test process afterwards.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // Page segmentation mode 7 takes the picture as a single line of text. The output name "-"
    // sends the result to standard output, which is collected in ocr.txt.
    ASSERT_EQ(run({"tesseract", (dir / "header.pbm").string(), "-", "--psm", "7"}, dir / "ocr.txt"),
              0);
    std::ifstream in(dir / "ocr.txt");
    std::stringstream text;
    text << in.rdbuf();
    for (const char* word : {"OFFICE", "555", "2026/12/18", "12:34", "P.1/3"})
        EXPECT_NE(text.str().find(word), std::string::npos) << word << " in " << text.str();
}

TEST(FitText, KeepsWhatFitsAndBlanksTheCut) {
    CFaxImage holder;
    HDC dc = nullptr;
    // The call also creates the DC it measures with and returns it through dc. From here on the
    // test owns that DC and deletes it at the end.
    ASSERT_EQ(holder.GetHeaderLineWidth(dc), 1588);
    ASSERT_NE(dc, nullptr);
    SIZE one{0, 0};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "W", 1, &one));
    const int w = one.cx; // a fixed-pitch face: every character as wide
    ASSERT_GT(w, 0);
    struct Case {
        int remaining;
        const char* text;
        const char* fitted;
        int left;
    };
    // A text that fits is kept whole and its width is taken off the remaining room. A text that is
    // cut uses up all the room and ends in blanks: "ABCDE" in 3w has room for three characters,
    // two of which are blanked, giving "A  ". In w + 1 the single character that fits is blanked,
    // and the odd dot is lost as well.
    const Case cases[] = {
        {0, "ABC", "", 0},          {10 * w, "ABC", "ABC", 7 * w},
        {3 * w, "ABCDE", "A  ", 0}, {w + 1, "AB", " ", 0},
        {w, "X", "X", 0},           {w - 1, "X", "", 0},
        {5 * w, "", "", 5 * w},
    };
    for (const Case& c : cases) {
        int remaining = c.remaining;
        // The old content shows whether the string is really replaced, also in the cases where
        // nothing fits.
        std::string fitted = "stale";
        FitTextToWidth(dc, remaining, c.text, fitted);
        EXPECT_EQ(fitted, c.fitted) << c.text << " in " << c.remaining;
        EXPECT_EQ(remaining, c.left) << c.text << " in " << c.remaining;
    }
    // Texts are taken up to 255 bytes.
    int remaining = 1000 * w;
    std::string fitted;
    FitTextToWidth(dc, remaining, std::string(400, 'A').c_str(), fitted);
    EXPECT_EQ(fitted.size(), 255u);
    DeleteDC(dc);
}

// The plain dot-by-dot reference for GetRectImage. Right and bottom are exclusive, and dots are
// written as 0 or 1 so that the results can be compared directly.
Bilevel crop(const Bilevel& page, const RECT& r) {
    Bilevel out{int(r.right - r.left), int(r.bottom - r.top), {}};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.black.push_back(page.at(x, y) ? 1 : 0);
    return out;
}

TEST(RectImage, CutsTheRectangleOfABilevelPage) {
    const Bilevel page = faxLikePage(64, 16, 3);
    // The left edges cover a shift of 3 bits, no shift, and a shift of 5 bits in the second byte
    // (13 = 8 + 5) with a width of 27 that is no multiple of 8. The last rectangle is a single
    // dot, the lowest bit of the first byte in the bottom row.
    const RECT rects[] = {{3, 0, 64, 16}, {0, 0, 64, 16}, {13, 5, 40, 9}, {7, 15, 8, 16}};
    for (bool blackFirst : {false, true}) {
        CFaxImage holder;
        holder.SetImage(dibOf(page, blackFirst), 204, 196, 2);
        for (const RECT& r : rects) {
            BITMAPINFOHEADER* cut = holder.GetRectImage(r);
            ASSERT_NE(cut, nullptr) << r.left << "," << r.top;
            EXPECT_EQ(IsBlackFirst(cut), blackFirst);
            EXPECT_TRUE(bilevelOf(cut) == crop(page, r)) << r.left << "," << r.top;
            FreeDIB(cut);
        }
    }
    // Left 3: each byte is the low five bits of one source byte and the high three of the next.
    CFaxImage holder;
    holder.SetImage(dibOf(page), 204, 196, 2);
    BITMAPINFOHEADER* cut = holder.GetRectImage({3, 0, 64, 16});
    ASSERT_NE(cut, nullptr);
    const BYTE* from = DIBRowFromTop(holder.GetImage(), 4);
    const BYTE* to = DIBRowFromTop(cut, 4);
    // The cut is 64 - 3 = 61 dots wide: seven full bytes and five dots in an eighth. That eighth
    // byte has no source byte following it in the row, so the formula is checked for the first
    // seven alone.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(to[i], BYTE((from[i] << 3) | (from[i + 1] >> 5))) << i;
    FreeDIB(cut);
}

TEST(RectImage, RefusesWhatItCannotCut) {
    struct Case {
        const char* name;
        int bits; // 0: no image
        RECT rect;
        DWORD error;
    };
    // The page is 64 x 16, so 65 and 17 exceed it by a single dot. The empty rectangle has left
    // equal to right, although its height is not zero.
    const Case cases[] = {
        {"no image", 0, {0, 0, 4, 4}, kImageErrorNoImage},
        {"8 bits", 8, {0, 0, 4, 4}, kImageErrorNeedsBilevel},
        {"too wide", 1, {0, 0, 65, 16}, kImageErrorRectangle},
        {"too high", 1, {0, 0, 64, 17}, kImageErrorRectangle},
        {"empty", 1, {5, 5, 5, 9}, kImageErrorRectangle},
        {"negative", 1, {-1, 0, 8, 8}, kImageErrorRectangle},
    };
    for (const Case& c : cases) {
        // A new holder for each case, so the error read below cannot be left over from an earlier
        // one.
        CFaxImage holder;
        if (c.bits)
            holder.SetImage(CreateDIB(64, 16, c.bits), 204, 196, 2);
        EXPECT_EQ(holder.GetRectImage(c.rect), nullptr) << c.name;
        EXPECT_EQ(holder.GetLastError(), c.error) << c.name;
    }
    CFaxImage empty;
    EXPECT_EQ(empty.GetColorCount(), 0);
    EXPECT_FALSE(empty.DrawHeaderLine(FALSE, nullptr));
    empty.SetImage(CreateDIB(8, 8, 8), 200, 200, 2);
    EXPECT_EQ(empty.GetColorCount(), 256);
    // A colour page would lose its colours through the monochrome bitmap.
    EXPECT_FALSE(empty.DrawHeaderLine(FALSE, nullptr));
    EXPECT_EQ(empty.GetLastError(), kImageErrorNeedsBilevel);
}

// The black area's bounds on a page image: right and bottom edges excluded.
RECT blackBounds(const Bilevel& page) {
    // Starts inside out so that the first black dot sets all four edges. On a page without black
    // the result stays that way, with left greater than right.
    RECT r{page.width, page.height, 0, 0};
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.at(x, y)) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

TEST(PrintImage, PlacesThePageOnAFilePrintersPage) {
    const fs::path dir = orvia::testing::makeTempDirectory("printimage");
    // This DC is opened just to ask for the printer's measures, from which the expected rectangles
    // are computed.
    HDC probe = CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    const int horz = GetDeviceCaps(probe, HORZRES);
    const int vert = GetDeviceCaps(probe, VERTRES);
    const int dpi = GetDeviceCaps(probe, LOGPIXELSX);
    const int offsetX = GetDeviceCaps(probe, PHYSICALOFFSETX);
    const int offsetY = GetDeviceCaps(probe, PHYSICALOFFSETY);
    const int physicalWidth = GetDeviceCaps(probe, PHYSICALWIDTH);
    const int dpiY = GetDeviceCaps(probe, LOGPIXELSY);
    DeleteDC(probe);
    // The expected sizes use the one value dpi for both directions, so they hold only if the two
    // agree.
    ASSERT_EQ(dpi, dpiY);
    // The sizes below assume a printer wider than 8 inches.
    ASSERT_GT(physicalWidth, dpi * 8);
    // The paper's width, but at least 8.26 inches. At 300 dpi that minimum is 300 x 826 / 100 =
    // 2478 dots.
    const int usable = std::max(physicalWidth, dpi * 826 / 100);

    struct Case {
        const char* name;
        int width;
        int height;
        int blackColumns; // the page is black left of this column
        // When not fitted, 2 scales the page by its 204 x 196 resolution to true size, while 3
        // puts one page dot on one printer dot.
        DWORD unit;
        BOOL fit;
        RECT expected;
    };
    // Fitted: 1728 x 1100 at 204 x 196 keeps 1728 : 1100 x 204/196 across the printable width.
    const LONG fittedHeight = LONG(double(horz) * (1100.0 * 204 / 196) / 1728);
    // A page wider than the paper at true size: 2200 dots at 204 dpi make 13/10 of the width,
    // so its left 2200 / 13 x 10 = 1692 columns are printed across the usable width.
    const LONG trueHeight = 1100L * dpi / 196 + offsetY;
    // At 300 dpi, 1100 rows at 196 per inch make 1100 x 300 / 196 = 1683 printer rows, to which
    // trueHeight adds the vertical offset. The fitted height is about 0.6626 of the printable
    // width, for example 1590 rows for 2400 columns, unless the printable height ends it earlier.
    const Case cases[] = {
        {"fitted", 1728, 1100, 1728, 2, TRUE, {0, 0, horz, std::min<LONG>(fittedHeight, vert)}},
        {"true size", 1600, 1100, 1600, 2, FALSE, {0, 0, LONG(1600L * dpi / 204 - 30), trueHeight}},
        {"true size, left part",
         2200,
         1100,
         1692,
         2,
         FALSE,
         {0, 0, std::min(usable + offsetX, horz), trueHeight}},
        {"dots as they are", 1728, 1100, 1728, 3, FALSE, {0, 0, 1728, 1100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bilevel page{c.width, c.height, std::vector<std::uint8_t>(std::size_t(c.width) * c.height)};
        // The edges of the black area show how far the page was scaled. In the left-part case
        // black stops at column 1692 of 2200, so squeezing in the whole page would end it at about
        // 77 % of the width, and the check on the right edge would fail.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.blackColumns; ++x)
                page.black[std::size_t(y) * c.width + x] = 1;
        CFaxImage holder;
        holder.SetImage(dibOf(page), 204, 196, c.unit);
        HDC printer = CreateDC("WINSPOOL", orvia::testing::filePrinter(), nullptr, nullptr);
        ASSERT_NE(printer, nullptr);
        const std::string out = (dir / (std::string(c.name) + ".png")).string();
        DOCINFO doc{sizeof(DOCINFO), "page", out.c_str(), nullptr, 0};
        // The page image can be read only after EndPage and EndDoc have closed the job, hence the
        // strict order of these calls.
        ASSERT_GT(StartDoc(printer, &doc), 0);
        ASSERT_GT(StartPage(printer), 0);
        EXPECT_TRUE(holder.PrintImage(printer, c.fit));
        ASSERT_GT(EndPage(printer), 0);
        ASSERT_GT(EndDoc(printer), 0);
        DeleteDC(printer);
        // The file printer puts the page number into the name it was given: "fitted.png" is
        // written as "fitted-1.png".
        const fs::path png = dir / (std::string(c.name) + "-1.png");
        const fs::path pbm = dir / (std::string(c.name) + ".pbm");
        // netpbm rather than ImageMagick: a whole printer page through convert takes seconds
        // each, which a loaded machine turns into minutes.
        const fs::path ppm = dir / (std::string(c.name) + ".ppm");
        const fs::path pgm = dir / (std::string(c.name) + ".pgm");
        ASSERT_EQ(run({"pngtopnm", png.string()}, ppm), 0);
        ASSERT_EQ(run({"ppmtopgm", ppm.string()}, pgm), 0);
        // A plain threshold keeps the edges where they are. The default of pgmtopbm is dithering,
        // which would scatter black dots around grey edges and move the bounds.
        ASSERT_EQ(run({"pgmtopbm", "-threshold", pgm.string()}, pbm), 0);
        const RECT got = blackBounds(readPbm(pbm));
        EXPECT_EQ(got.left, 0);
        EXPECT_EQ(got.top, 0);
        // Two dots are allowed for rounding in the scaling. The expected edge is also limited to
        // the printable area, beyond which nothing can appear.
        EXPECT_NEAR(got.right, std::min<LONG>(c.expected.right, horz), 2);
        EXPECT_NEAR(got.bottom, std::min<LONG>(c.expected.bottom, vert), 2);
    }
    CFaxImage empty;
    // With no page held the call has to fail, even before a usable printer DC matters.
    EXPECT_FALSE(empty.PrintImage(nullptr, TRUE));
}

} // namespace
} // namespace orvia::faxengine::test
