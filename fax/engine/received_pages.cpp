// CFaxDevice's received page files: one page of a received document as a page file.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "fax/engine/fax_device.h"
#include "fax/engine/fax_page_file.h"

namespace {

// Built byte by byte, low byte first, so neither the position in the buffer nor the host's byte
// order matters: 34 12 reads as 0x1234.
WORD get16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}
DWORD get32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

// A fax machine's nominal resolutions in dots per inch.
DWORD faxResolution(DWORD x, DWORD y, bool isX) {
    // Only a horizontal 200 marks the nominal values: 200 x 100 becomes 203 x 98, while 300 x 300
    // stays as it is.
    if (x != 200)
        return isX ? x : y;
    if (isX)
        return 203;
    switch (y) {
    case 100:
        return 98;
    case 200:
        return 196;
    case 400:
        return 391;
    default:
        return y;
    }
}

} // namespace

std::string CFaxDevice::MakeReceivedPageName(LPCSTR folder, int page) {
    // Pages 0 to 255 fit the two hexadecimal digits that the name gives them.
    if (!folder || !*folder || page < 0 || page >= 256)
        return {};
    std::string f(folder);
    // The folder's last three characters supply the number: a folder ending in 012 with page 1
    // gives FILE0C01.TIF. Text that does not start as a number counts as 0.
    int number = std::atoi(f.substr(f.size() >= 3 ? f.size() - 3 : 0).c_str());
    char name[32];
    std::snprintf(name, sizeof name, "FILE%02X%02X.TIF", unsigned(number) & 0xFFFF, unsigned(page));
    return (std::filesystem::path(f) / name).string();
}

// Checks the TIFF directory in the page's buffer, then writes a new file with a fresh directory
// and the strip's bytes unchanged. Returns the file's length, or -1 on failure.
long CFaxDevice::WriteReceivedPageFile(LPCSTR path, const FAXPAGERECORD* page) {
    if (!path || !*path || !page || !page->buffer)
        return -1;
    const BYTE* b = page->buffer;
    const DWORD size = page->length;
    const DWORD dir = page->directoryOffset;
    // The sums are made in 64 bits, since a large 32-bit offset could wrap round and pass the
    // test.
    if (std::uint64_t(dir) + 2 > size)
        return -1;
    const WORD n = get16(b + dir);
    if (n < 14 || std::uint64_t(dir) + 2 + 12ull * n > size)
        return -1;
    CFaxPageFile file;
    FAXPAGEVALUES& v = file.m_values;
    DWORD stripAt = 0, xres = 0, yres = 0;
    bool haveStrip = false, ok = true;
    for (WORD i = 0; i < n && ok; ++i) {
        const BYTE* e = b + dir + 2 + 12 * i;
        const WORD tag = get16(e), type = get16(e + 2);
        // A 16-bit value fills only the first two bytes of the entry's value field, so the other
        // two must not be read with it.
        const DWORD value = type == 3 ? get16(e + 8) : get32(e + 8);
        switch (tag) {
        case 256:
            v.width = WORD(value);
            break;
        case 257:
            // The page is written as a single strip, so the strip has as many rows as the page.
            v.length = WORD(value);
            v.rowsPerStrip = WORD(value);
            break;
        case 258:
            // The strip is not converted, so an entry that contradicts the fixed values set after
            // the loop ends the scan and the page is refused.
            ok = value == 1;
            break;
        case 259:
            ok = value >= 2;
            v.compression = WORD(value);
            break;
        case 262:
            ok = value == 0;
            break;
        case 266:
            ok = value == 2;
            break;
        case 273:
            stripAt = value;
            haveStrip = true;
            break;
        case 277:
            ok = value == 1;
            break;
        case 279:
            v.stripByteCount = value;
            break;
        case 282:
        case 283:
            // The numerator's low 16 bits at the position the entry gives.
            if (std::uint64_t(value) + 2 > size) {
                // The break leaves only the switch; it is the loop's own test of ok that stops the
                // scan.
                ok = false;
                break;
            }
            (tag == 282 ? xres : yres) = get16(b + value);
            break;
        case 296:
            ok = value == 2;
            break;
        default:
            break;
        }
    }
    if (!ok || !haveStrip || std::uint64_t(stripAt) + v.stripByteCount > size)
        return -1;
    v.bitsPerSample = 1;
    v.photometric = 0;
    v.fillOrder = 2;
    v.samplesPerPixel = 1;
    v.resolutionUnit = 2;
    // The strip's place in the new file, unlike stripAt, which is its place in the buffer.
    v.stripOffset = CFaxPageFile::kStripAt;
    v.xResolution[0] = faxResolution(xres, yres, true);
    v.yResolution[0] = faxResolution(xres, yres, false);
    v.xResolution[1] = v.yResolution[1] = 1;
    v.pageNumber = page->pageNumber;
    v.pageCount = page->pageCount;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The TIFF date and time, "YYYY:MM:DD HH:MM:SS": none when the year has more digits.
    if (std::strftime(v.dateTime, sizeof v.dateTime, "%Y:%m:%d %H:%M:%S", &t) == 0)
        v.dateTime[0] = 0;
    if (!file.Create(path) || !file.WriteDirectory() ||
        !file.WriteStrip(b + stripAt, v.stripByteCount))
        return -1;
    // The length has to be read while the file is still open.
    long length = long(file.GetLength());
    file.Close();
    return length;
}

BOOL CFaxDevice::DeleteReceivedPageFile(LPCSTR path) {
    if (!path || !*path)
        return FALSE;
    std::error_code ec;
    // With the error code, remove reports failure without throwing. It returns false for a file
    // that does not exist, so that case gives FALSE too.
    return std::filesystem::remove(path, ec) && !ec ? TRUE : FALSE;
}
