// Putting the held page on a device: the screen 1:1, a printer fitted, at true size or 1:1;
// the rectangle cut that true-size printing uses; the colour count.
#include "fax/engine/dib_helpers.h"
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "platform/gdi/gdi.h"

#include <algorithm>
#include <cstring>

using namespace orvia::faxengine;

namespace {

constexpr DWORD kPrintUnitInch = 2;

const BITMAPINFO* PageInfo(const BITMAPINFOHEADER* dib) {
    return reinterpret_cast<const BITMAPINFO*>(dib);
}

// The largest rectangle of the proportions pw : ph inside the printable area.
SIZE FittedDestination(double pw, double ph, int printableWidth, int printableHeight) {
    // Without usable proportions the whole area is taken, which also keeps the divisions below
    // from dividing by zero.
    if (pw <= 0 || ph <= 0)
        return SIZE{printableWidth, printableHeight};
    // Cross-multiplying compares the two shapes without a division. For 1728 : 2200 in 2400 x
    // 3000, 5280000 exceeds 5184000, so the height is the limit and the result is 2356 x 3000.
    if (double(printableWidth) * ph > double(printableHeight) * pw)
        return SIZE{LONG(double(printableHeight) * pw / ph), printableHeight};
    return SIZE{printableWidth, LONG(double(printableWidth) * ph / pw)};
}

} // namespace

void CFaxImage::ShowImage(HDC dc, POINT point) {
    if (!m_pImage)
        return;
    const int width = m_pImage->biWidth;
    const int height = DIBHeightOf(m_pImage);
    // The page is drawn only when the view rectangle holds all of it; a smaller view gets nothing,
    // not a clipped part.
    if (m_rcView.right - m_rcView.left < width || m_rcView.bottom - m_rcView.top < height)
        return;
    const int oldMode = ::SetMapMode(dc, MM_TEXT);
    HPALETTE oldPalette = nullptr;
    if (m_hHalftonePalette) {
        oldPalette = ::SelectPalette(dc, m_hHalftonePalette, TRUE);
        ::RealizePalette(dc);
    }
    ::SetDIBitsToDevice(dc, point.x, point.y, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                        DIBBitsAddress(m_pImage), PageInfo(m_pImage), DIB_RGB_COLORS);
    // The device context must not keep the holder's palette selected, since a palette still
    // selected cannot safely be deleted.
    if (oldPalette)
        ::SelectPalette(dc, oldPalette, TRUE);
    ::SetMapMode(dc, oldMode);
}

// Prints in one of three ways: fitted to the printable area, at true size when the resolution is
// known in inches, or dot for dot. Every path after the mapping mode is set runs to the end, where
// the old mode is restored; a new early return would skip that.
BOOL CFaxImage::PrintImage(HDC printer, BOOL fit) {
    if (!m_pImage)
        return FALSE;
    const int oldMode = ::SetMapMode(printer, MM_TEXT);
    const int width = m_pImage->biWidth;
    const int height = DIBHeightOf(m_pImage);
    const int printableWidth = ::GetDeviceCaps(printer, HORZRES);
    const int printableHeight = ::GetDeviceCaps(printer, VERTRES);
    // At least 1, because px is a divisor in the fitted branch.
    const int px = std::max(1, ::GetDeviceCaps(printer, LOGPIXELSX));
    const int py = std::max(1, ::GetDeviceCaps(printer, LOGPIXELSY));
    const LONG xres = m_nXResolution;
    const LONG yres = m_nYResolution;
    BOOL drawn = TRUE;

    if (fit) {
        // Allows for printers whose dots are not square: at 600 x 300 dots per inch, 1000 image
        // rows count as 500.
        const double e = double(height) * py / px;
        double pw = width;
        double ph = e;
        // A page without a resolution is taken as square dots.
        if (xres > 0 && yres > 0) {
            // The axis with the coarser resolution is stretched. A page of 1728 x 1100 dots at 200
            // x 100 gets the proportions 1728 : 2200 on a printer with square dots.
            if (xres < yres)
                pw = width * (double(yres) / xres);
            else if (yres < xres)
                ph = e * (double(xres) / yres);
        }
        const SIZE dest = FittedDestination(pw, ph, printableWidth, printableHeight);
        ::SetStretchBltMode(printer, COLORONCOLOR);
        drawn = ::StretchDIBits(printer, 0, 0, dest.cx, dest.cy, 0, 0, width, height,
                                DIBBitsAddress(m_pImage), PageInfo(m_pImage), DIB_RGB_COLORS,
                                SRCCOPY) != 0;
    } else if (m_nResolutionUnit == kPrintUnitInch && xres > 0 && yres > 0) {
        int usableWidth = ::GetDeviceCaps(printer, PHYSICALWIDTH);
        const int a4Width = px * 826 / 100;
        // A sheet more than 5 dots narrower than 8.26 inches is treated as that wide. At 300 dots
        // per inch the mark is 2478, so 2472 is raised and 2473 stays.
        if (usableWidth + 5 < a4Width)
            usableWidth = a4Width;
        const int usableHeight = ::GetDeviceCaps(printer, PHYSICALHEIGHT);
        // Image dots become printer dots through inches: 1728 dots at 204 per inch make 2541 at
        // 300. The product is taken in 64 bits so that it cannot overflow an int.
        long long destWidth = (long long)width * px / xres;
        long long destHeight = (long long)height * py / yres;
        int sourceWidth = width;
        int sourceHeight = height;
        bool partial = false;
        if (destWidth > usableWidth && usableWidth > 0) {
            // The excess is held in tenths, rounded down, so the cut may keep a little more than
            // fits. With 2000 dots at 200 per inch, 3000 printer dots against 2478 give f = 12 and
            // a source width of 1666.
            const int f = int(double(destWidth) / usableWidth * 10);
            sourceWidth = std::min(width, int(double(width) / f * 10));
            partial = true;
        }
        if (destHeight > usableHeight && usableHeight > 0) {
            const int f = int(double(destHeight) / usableHeight * 10);
            sourceHeight = std::min(height, int(double(height) / f * 10));
            partial = true;
        }
        ::SetStretchBltMode(printer, COLORONCOLOR);
        if (!partial) {
            destWidth -= 30;
            destHeight += ::GetDeviceCaps(printer, PHYSICALOFFSETY);
            drawn = ::StretchDIBits(printer, 0, 0, int(destWidth), int(destHeight), 0, 0, width,
                                    height, DIBBitsAddress(m_pImage), PageInfo(m_pImage),
                                    DIB_RGB_COLORS, SRCCOPY) != 0;
        } else {
            const RECT cut{0, 0, sourceWidth, sourceHeight};
            // The cut keeps the top left part of the page. GetRectImage takes only one-bit images,
            // so a page of another depth that is too large for the sheet is not printed and the
            // result is FALSE.
            BITMAPINFOHEADER* part = GetRectImage(cut);
            if (!part) {
                drawn = FALSE;
            } else {
                // Takes up what the rounding of f left over: 1666 source dots would need 2499
                // printer dots and are squeezed into 2478 before the offset is added.
                destWidth = std::min<long long>((long long)sourceWidth * px / xres, usableWidth) +
                            ::GetDeviceCaps(printer, PHYSICALOFFSETX);
                destHeight =
                    (long long)sourceHeight * py / yres + ::GetDeviceCaps(printer, PHYSICALOFFSETY);
                drawn = ::StretchDIBits(printer, 0, 0, int(destWidth), int(destHeight), 0, 0,
                                        sourceWidth, sourceHeight, DIBBitsAddress(part),
                                        PageInfo(part), DIB_RGB_COLORS, SRCCOPY) != 0;
                FreeDIB(part);
            }
        }
    } else {
        drawn =
            ::SetDIBitsToDevice(printer, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height),
                                DIBBitsAddress(m_pImage), PageInfo(m_pImage), DIB_RGB_COLORS) != 0;
    }
    ::SetMapMode(printer, oldMode);
    return drawn;
}

// Copies a rectangle of a one-bit page into a new DIB, which the caller must release with FreeDIB.
// On failure it returns null and calls NoteLastError after the error is set.
BITMAPINFOHEADER* CFaxImage::GetRectImage(const RECT& rect) {
    ClearImageError();
    if (!m_pImage) {
        SetImageError(kImageErrorNoImage);
        NoteLastError();
        return nullptr;
    }
    if (m_pImage->biBitCount != 1) {
        SetImageError(kImageErrorNeedsBilevel);
        NoteLastError();
        return nullptr;
    }
    const LONG imageWidth = m_pImage->biWidth;
    const LONG imageHeight = DIBHeightOf(m_pImage);
    // Right and bottom are exclusive, so they may equal the image's width and height; an empty
    // rectangle is refused.
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        rect.right > imageWidth || rect.bottom > imageHeight) {
        SetImageError(kImageErrorRectangle);
        NoteLastError();
        return nullptr;
    }
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    BITMAPINFOHEADER* cut = CreateDIB(width, height, 1);
    if (!cut) {
        NoteLastError();
        return nullptr;
    }
    // The cut keeps the page's two colours in their order, so its bits can be copied without
    // inverting them.
    std::memcpy(DIBColorTable(cut), DIBColorTable(m_pImage), 2 * sizeof(RGBQUAD));
    const std::uint32_t sourceStride = DIBStride(imageWidth, 1);
    const std::uint32_t cutBytes = (std::uint32_t(width) + 7) / 8;
    const std::uint32_t firstByte = std::uint32_t(rect.left) / 8;
    // The rectangle may start inside a byte: left = 13 gives first byte 1 and shift 3.
    const int shift = int(rect.left % 8);
    for (LONG row = 0; row < height; ++row) {
        const BYTE* from = DIBRowFromTop(m_pImage, std::uint32_t(rect.top + row));
        BYTE* to = DIBRowFromTop(cut, std::uint32_t(row));
        for (std::uint32_t i = 0; i < cutBytes; ++i) {
            const std::uint32_t at = firstByte + i;
            // Bytes beyond the source row count as 0, so a cut reaching the right edge does not
            // read into the next row or past the image.
            const unsigned high = at < sourceStride ? from[at] : 0u;
            const unsigned low = at + 1 < sourceStride ? from[at + 1] : 0u;
            // With shift 3, the low 5 bits of one byte join the top 3 of the next. With shift 0,
            // low >> 8 is 0 and the byte is copied as it is.
            to[i] = BYTE(((high << shift) | (low >> (8 - shift))) & 0xFF);
        }
    }
    return cut;
}

int CFaxImage::GetColorCount() const {
    return m_pImage ? int(DIBColorCount(m_pImage)) : 0;
}
