// The header line: sender texts, date and page drawn into the top of a 1-bit page through a
// monochrome bitmap, in a fixed-pitch font sized for the page's vertical resolution.
#include "fax/engine/header_line.h"

#include "fax/engine/dib_helpers.h"
#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "platform/gdi/gdi.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace orvia::faxengine {
namespace {

// Draws a line of text into the top or foot of a 1-bit page and offers the measuring that goes
// with it. DrawHeaderLine lends the page to a HeaderCanvas, which copies the bits into a
// monochrome bitmap, lets GDI write on it through a memory DC and reads the bits back over the
// page. The order is fixed: Open, UseFont, measuring and drawing, then CopyBack. Failures leave a
// code in the image error cell. FitTextToWidth and GetHeaderLineWidth work apart from the canvas,
// on a DC that the caller holds.
constexpr DWORD kHeaderOutStringPrecis = 1;
constexpr DWORD kHeaderClipCharacterPrecis = 1;
constexpr DWORD kHeaderDefaultQuality = 0;
constexpr DWORD kHeaderDefaultPitch = 0;
constexpr int kHeaderMargin = 60;
constexpr const char kHeaderDateSample[] = "9999/99/99 XXX XXXX 99:99";
constexpr const char kHeaderPageSample[] = "P.999/999";

struct HeaderFontSize {
    int height;
    int width;
    int weight;
    int top;
};

// Only the height follows the resolution closely: from 200 to 400 it goes from 28 to 57 while the
// width stays 15, so a text takes as many columns on both pages. Any value other than the three
// listed takes the default.
HeaderFontSize HeaderFontFor(LONG yResolution) {
    switch (yResolution) {
    case 100:
        return {18, 16, 400, 7};
    case 200:
        return {28, 15, 500, 14};
    case 400:
        return {57, 15, 500, 28};
    default:
        return {18, 15, 500, 14};
    }
}

// The caller owns the font, which is null on failure. DrawHeaderLine passes it on to its canvas.
HFONT MakeHeaderFont(int height, int width, int weight) {
    return ::CreateFont(height, width, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET,
                        kHeaderOutStringPrecis, kHeaderClipCharacterPrecis, kHeaderDefaultQuality,
                        kHeaderDefaultPitch, EngineString(ids::kHeaderFontFace));
}

// Measures in the font selected in dc at that moment, so the font must be chosen first. A failed
// measurement counts as no width.
SIZE HeaderTextExtent(HDC dc, const char* text) {
    SIZE size{0, 0};
    if (!::GetTextExtentPoint32(dc, text, int(std::strlen(text)), &size))
        return SIZE{0, 0};
    return size;
}

// Bytes 0xA0 to 0xDF lie between the two ranges and are single characters in Shift-JIS: 0xB1
// stands alone, 0x83 takes the next byte with it.
bool IsShiftJisLead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Everything made for drawing into the page, released in reverse order.
class HeaderCanvas {
public:
    // Also runs after an Open that stopped halfway, hence the test of each handle. GDI does not
    // delete an object that is still selected, so the old font and bitmap go back into the DC
    // first.
    ~HeaderCanvas() {
        if (m_font) {
            ::SelectObject(m_memory, m_oldFont);
            ::DeleteObject(m_font);
        }
        if (m_memory) {
            if (m_oldBitmap)
                ::SelectObject(m_memory, m_oldBitmap);
            if (m_oldPalette)
                ::SelectPalette(m_memory, m_oldPalette, FALSE);
            ::DeleteDC(m_memory);
        }
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
        if (m_screen)
            ::ReleaseDC(nullptr, m_screen);
    }

    // After false the canvas must not be drawn on; what was made so far is left to the destructor.
    bool Open(BITMAPINFOHEADER* page, HPALETTE halftone) {
        m_screen = ::GetDC(nullptr);
        if (!m_screen)
            return false;
        ::SetMapMode(m_screen, MM_TEXT);
        m_bitmap = ::CreateBitmap(page->biWidth, DIBHeightOf(page), 1, 1, nullptr);
        m_memory = ::CreateCompatibleDC(m_screen);
        if (!m_bitmap || !m_memory)
            return false;
        if (halftone)
            m_oldPalette = ::SelectPalette(m_memory, halftone, FALSE);
        auto* info = reinterpret_cast<BITMAPINFO*>(page);
        // SetDIBits needs a bitmap that is not selected in a DC, so the page's bits go in before
        // the SelectObject below.
        if (::SetDIBits(m_memory, m_bitmap, 0, DIBHeightOf(page), DIBBitsAddress(page), info,
                        DIB_RGB_COLORS) == 0)
            return false;
        m_oldBitmap = static_cast<HBITMAP>(::SelectObject(m_memory, m_bitmap));
        return true;
    }

    // Takes ownership of the font. Call it once, after Open: a second call would lose the first
    // font's handle.
    void UseFont(HFONT font) {
        m_font = font;
        m_oldFont = static_cast<HFONT>(::SelectObject(m_memory, font));
    }

    // The drawn rows back into the page, in the page's own colour order.
    bool CopyBack(BITMAPINFOHEADER* page) {
        ::SelectObject(m_memory, m_oldBitmap);
        // GetDIBits also needs the bitmap out of the DC. The null tells the destructor that
        // nothing is left to put back, and drawing on the canvas is over.
        m_oldBitmap = nullptr;
        // GetDIBits writes a colour table behind the header it is given. This local copy takes it,
        // so the page's own header and colours stay as they are.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[2];
        } info{};
        info.header = *page;
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        const int rows = DIBHeightOf(page);
        if (::GetDIBits(m_memory, m_bitmap, 0, UINT(rows), DIBBitsAddress(page),
                        reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 0)
            return false;
        // The bitmap answers black first; a white-first page keeps its order.
        if (info.colors[0].rgbBlue != DIBColorTable(page)[0].rgbBlue) {
            // If the page has white (blue 255) as its first colour and the bitmap answers black
            // (0), every bit means the opposite, so 0xF0 becomes 0x0F. The row padding is turned
            // over too.
            BYTE* bits = DIBBitsAddress(page);
            const std::uint64_t bytes =
                std::uint64_t(DIBStride(page->biWidth, 1)) * std::uint64_t(rows);
            for (std::uint64_t i = 0; i < bytes; ++i)
                bits[i] = BYTE(~bits[i]);
        }
        return true;
    }

    HDC dc() const { return m_memory; }

private:
    HDC m_screen{nullptr};
    HDC m_memory{nullptr};
    HBITMAP m_bitmap{nullptr};
    HBITMAP m_oldBitmap{nullptr};
    HPALETTE m_oldPalette{nullptr};
    HFONT m_font{nullptr};
    HFONT m_oldFont{nullptr};
};

} // namespace

void FitTextToWidth(HDC dc, int& remaining, const char* text, std::string& fitted) {
    fitted.clear();
    if (!text)
        return;
    // A lead byte that is the last one within the length is taken alone, so the walk does not read
    // past the end.
    const bool doubleByte = std::strcmp(EngineString(ids::kLanguageCode), "JPN") == 0;
    const std::size_t length = strnlen(text, 255);
    std::size_t i = 0;
    while (i < length) {
        std::size_t take = 1;
        if (doubleByte && IsShiftJisLead(static_cast<unsigned char>(text[i])) && i + 1 < length)
            take = 2;
        SIZE size{0, 0};
        ::GetTextExtentPoint32(dc, text + i, int(take), &size);
        // With 30 remaining and characters 10 wide, "ABCD" takes A, B and C; D no longer fits, and
        // the result is "A" with two blanks.
        if (size.cx > remaining) {
            // A cut text ends in blanks rather than a broken character.
            if (fitted.size() >= 2) {
                fitted[fitted.size() - 1] = ' ';
                fitted[fitted.size() - 2] = ' ';
            } else if (fitted.size() == 1) {
                fitted[0] = ' ';
            }
            // With nothing remaining, a next text given the same counter adds no printed
            // character.
            remaining = 0;
            return;
        }
        remaining -= size.cx;
        fitted.append(text + i, take);
        i += take;
    }
}

} // namespace orvia::faxengine

using namespace orvia::faxengine;

// With bottomText set, only text is drawn, at the foot; otherwise text is ignored and the
// m_strHeader entries are drawn at the top. Until CopyBack the page's bits are only read, so an
// earlier failure leaves them unchanged.
BOOL CFaxImage::DrawHeaderLine(BOOL bottomText, LPCSTR text) {
    ClearImageError();
    if (!m_pImage) {
        SetImageError(kImageErrorNoImage);
        NoteLastError();
        return FALSE;
    }
    // The page goes through a monochrome bitmap: only a two-colour page survives it unchanged.
    if (m_pImage->biBitCount != 1) {
        SetImageError(kImageErrorNeedsBilevel);
        NoteLastError();
        return FALSE;
    }
    HeaderCanvas canvas;
    if (!canvas.Open(m_pImage, m_hHalftonePalette)) {
        SetImageError(kImageErrorMemory);
        NoteLastError();
        return FALSE;
    }
    const HeaderFontSize font = HeaderFontFor(m_nYResolution);
    HFONT hFont = MakeHeaderFont(font.height, font.width, font.weight);
    if (!hFont) {
        SetImageError(kImageErrorMemory);
        NoteLastError();
        return FALSE;
    }
    canvas.UseFont(hFont);
    HDC dc = canvas.dc();
    const int gap = HeaderTextExtent(dc, EngineString(ids::kHeaderGapSample)).cx;
    const int pageWidth = m_pImage->biWidth;
    const int pageHeight = DIBHeightOf(m_pImage);

    if (bottomText) {
        const char* line = text ? text : "";
        // A text 28 high on a page of 2338 rows starts at row 2290, which leaves 20 rows below it.
        const SIZE size = HeaderTextExtent(dc, line);
        ::TextOut(dc, kHeaderMargin, pageHeight - size.cy - 20, line, int(std::strlen(line)));
    } else {
        int x = kHeaderMargin;
        for (int i = kLeftText1; i <= kLeftText3; ++i) {
            const std::string& left = m_strHeader[i];
            // An empty text takes neither room nor a gap, so the next one moves up to its place.
            if (left.empty())
                continue;
            ::TextOut(dc, x, font.top, left.c_str(), int(left.size()));
            x += HeaderTextExtent(dc, left.c_str()).cx;
            if (i != kLeftText3)
                x += gap;
        }
        const int dateWidth = HeaderTextExtent(dc, kHeaderDateSample).cx;
        const int pageTextWidth = HeaderTextExtent(dc, kHeaderPageSample).cx;
        // Places date and page number from the right edge. With a width of 1728, a gap of 15, a
        // date of 375 and a page text of 135, the date starts at 1113 and the page number at 1503.
        int dateX = pageWidth - 3 * gap - dateWidth - pageTextWidth - kHeaderMargin;
        // Long left texts push the date to the right instead of being printed over.
        if (dateX < x + gap)
            dateX = x + gap;
        char field[32];
        // Pads on the left and cuts at 25 bytes, the length of the date sample measured above, so
        // the text fits both its place and the buffer.
        std::snprintf(field, sizeof field, "%25.25s", m_strHeader[kDateText].c_str());
        ::TextOut(dc, dateX, font.top, field, int(std::strlen(field)));
        std::snprintf(field, sizeof field, "%9.9s", m_strHeader[kPageText].c_str());
        ::TextOut(dc, dateX + dateWidth + gap, font.top, field, int(std::strlen(field)));
    }
    if (!canvas.CopyBack(m_pImage)) {
        SetImageError(kImageErrorMemory);
        NoteLastError();
        return FALSE;
    }
    return TRUE;
}

// On success the caller receives a memory DC with the header font selected and has to delete it.
// On failure dc is null and the result 0. The width returned is a constant, not a measurement.
int CFaxImage::GetHeaderLineWidth(HDC& dc) {
    dc = nullptr;
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return 0;
    HBITMAP bitmap = ::CreateBitmap(1728, 2338, 1, 1, nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    if (!bitmap || !memory) {
        if (bitmap)
            ::DeleteObject(bitmap);
        if (memory)
            ::DeleteDC(memory);
        return 0;
    }
    ::SelectObject(memory, bitmap);
    HFONT font = MakeHeaderFont(27, 14, 400);
    if (font)
        ::SelectObject(memory, font);
    // Both go when the caller's DC lets them go.
    if (font)
        ::DeleteObject(font);
    ::DeleteObject(bitmap);
    dc = memory;
    return 1588;
}
