/*
 * Works out paper sizes, limits, zoom, poster grids and tray facts from model queries and the
 * devmode. GetPaperGeometry gives model papers and user papers the same 160-byte record, which
 * GetZoomRange then reads. The revise functions change the devmode in place:
 * ReviseFitToPaperLayout follows the output paper, so it has to run after anything that changes
 * that paper. The option-tray functions share one walk over the units, which their callbacks end
 * by returning false.
 */
#include "driver/ui/panel/core/paper_model.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/core/user_paper.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace orvia::panel {

namespace {

using Buf = std::vector<std::uint8_t>;

bool ask(const SpecBinding* b, int item, int sub, int type, Buf& out, DWORD* count = nullptr) {
    return querySpec(b, item, sub, type, out, count) == 0 && !out.empty();
}

std::uint16_t u16(const Buf& b, std::size_t at) {
    return readAt<std::uint16_t>(b, at);
}

// 256 lies in the range but is refused, so GetPaperSizeDimensions fails on it before any query.
bool isModelPaper(int id) {
    return id >= 1 && id <= 455 && id != 256;
}

constexpr std::uint32_t kCustomPaperFlag = 1u << 6; // P+12 bit 6: output paper is user-defined

// Copies `n` bytes of the template at `from` to the record at `to`, within both.
void copyRange(std::uint8_t (&rec)[160], std::size_t to, const Buf& tpl, std::size_t from,
               std::size_t n) {
    // A range that does not fit on either side is skipped whole and leaves the zeros already in
    // the record.
    if (from + n <= tpl.size() && to + n <= sizeof rec)
        std::memcpy(rec + to, tpl.data() + from, n);
}

} // namespace

int NormalizeCode1To4(int code) {
    return code == 1 || code == 3 || code == 4 ? code : 2;
}

bool GetPaperSizeDimensions(const SpecBinding* b, int paperId, std::uint16_t* width,
                            std::uint16_t* length) {
    if (width)
        *width = 0;
    if (length)
        *length = 0;
    Buf r;
    if (!isModelPaper(paperId) || !ask(b, 20, paperId, 4, r) || r.size() < 12)
        return false;
    if (width)
        *width = u16(r, 8);
    if (length)
        *length = u16(r, 10);
    return true;
}

std::uint16_t GetDefaultPaperSize(const SpecBinding* b, bool metric) {
    Buf r;
    if (!ask(b, 20, 0, 1, r) || r.size() < 4)
        return 1;
    return u16(r, metric ? 2 : 0);
}

bool IsPaperSizeOverLimit(const SpecBinding* b, int paperId) {
    if (paperId >= kFirstUserPaperId)
        return false;
    Buf limits, paper;
    if (!ask(b, 21, 0, 1, limits) || !ask(b, 20, paperId, 4, paper))
        return false;
    const std::uint16_t w = u16(paper, 12), l = u16(paper, 14);
    if (w <= u16(limits, 8) && l <= u16(limits, 10))
        return false;
    Buf longLimits;
    // A paper beyond item 21 is still accepted when both its sides fit item 75.
    if (ask(b, 75, 0, 1, longLimits) && w <= u16(longLimits, 8) && l <= u16(longLimits, 10))
        return false;
    return true;
}

bool GetPrintableLimits(const SpecBinding* b, std::uint16_t* maxWidth, std::uint16_t* maxLength,
                        bool useLongPaper) {
    Buf std21, long75;
    const bool has21 = ask(b, 21, 0, 1, std21);
    const bool has75 = useLongPaper && ask(b, 75, 0, 1, long75);
    std::uint16_t w = has21 ? u16(std21, 4) : 0, l = has21 ? u16(std21, 6) : 0;
    if (has75) {
        // Each side takes its own larger value, so width and length may come from different items;
        // a missing item 21 counts as 0.
        w = std::max(w, u16(long75, 4));
        l = std::max(l, u16(long75, 6));
    }
    if (maxWidth)
        *maxWidth = w;
    if (maxLength)
        *maxLength = l;
    return has21 || has75;
}

bool GetMinimumPaperLimits(const SpecBinding* b, std::uint16_t* minWidth,
                           std::uint16_t* minLength) {
    Buf std21, long75;
    // Item 21 is required here: a 0 standing in for it would win every minimum.
    if (!ask(b, 21, 0, 1, std21))
        return false;
    std::uint16_t w = u16(std21, 12), l = u16(std21, 14);
    if (ask(b, 75, 0, 1, long75)) {
        w = std::min(w, u16(long75, 12));
        l = std::min(l, u16(long75, 14));
    }
    if (minWidth)
        *minWidth = w;
    if (minLength)
        *minLength = l;
    return true;
}

bool GetPaperGeometry(const SpecBinding* b, const CUserPaper* users, int paperId,
                      std::uint8_t (&record)[160]) {
    if (paperId < kFirstUserPaperId) {
        Buf r;
        if (!ask(b, 20, paperId, 4, r))
            return false;
        std::memset(record, 0, sizeof record);
        std::memcpy(record, r.data(), std::min(r.size(), sizeof record));
        return true;
    }
    const USERPAPERENTRY* e = users ? users->FindById(std::uint16_t(paperId)) : nullptr;
    if (!e)
        return false;
    const int longer = std::max(e->widthMm10, e->lengthMm10) / 10;
    Buf tpl;
    // Long papers take item 75 as their template, others item 21. The user size in 0.1 mm became
    // whole millimetres for this test: 2970 gives 297.
    bool isLong = ExceedsMaxPaperLength(b, longer, 0, true);
    if (!(isLong ? ask(b, 75, 0, 1, tpl) : ask(b, 21, 0, 1, tpl)))
        return false;
    // Cleared only after all lookups, so a failure leaves the caller's record as it was.
    std::memset(record, 0, sizeof record);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        std::uint16_t w = std::uint16_t(v);
        std::memcpy(record + at, &w, 2);
    };
    put16(0, std::uint16_t(paperId));
    copyRange(record, 24, tpl, 20, 8);
    // From here on template fields move 20 bytes up, 28 to 48 and so on; record bytes 32 to 39 are
    // filled from the user size below.
    copyRange(record, 48, tpl, 28, 8);
    copyRange(record, 56, tpl, 36, 8);
    copyRange(record, 64, tpl, 44, 16);
    copyRange(record, 80, tpl, 60, 8);
    copyRange(record, 88, tpl, 68, 32);
    copyRange(record, 120, tpl, 100, 40);
    put16(4, e->unit ? 2 : 1);
    put16(8, e->widthMm10);
    put16(10, e->lengthMm10);
    // Hundredths of an inch become 1/600 inch: 850 gives 5100.
    put16(12, e->widthIn100 * 6u);
    put16(14, e->lengthIn100 * 6u);
    // The size again with length first; GetZoomRange reads these two words.
    put16(32, e->lengthMm10);
    put16(34, e->widthMm10);
    put16(36, e->lengthIn100 * 6u);
    put16(38, e->widthIn100 * 6u);
    return true;
}

bool GetEffectivePaperSize(const SpecBinding* b, const DRVDEVMODEW& dm, std::uint16_t* width,
                           std::uint16_t* length) {
    // The devmode's own size stands when no output paper is set and dmFields marks a side as
    // given; otherwise one of the branches below replaces it.
    std::uint16_t w = std::uint16_t(dm.dm.dmPaperWidth), l = std::uint16_t(dm.dm.dmPaperLength);
    bool ok = true;
    if (dm.priv.wOutputPaper) {
        if (dm.priv.dwCaps1 & kCustomPaperFlag) {
            w = dm.priv.wOutputPaperWidth;
            l = dm.priv.wOutputPaperLength;
        } else {
            ok = GetPaperSizeDimensions(b, dm.priv.wOutputPaper, &w, &l);
        }
    } else if (!(dm.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH))) {
        ok = GetPaperSizeDimensions(b, dm.dm.dmPaperSize, &w, &l);
    }
    if (!ok)
        return false;
    if (width)
        *width = w;
    if (length)
        *length = l;
    return true;
}

void ReviseOutputPaperSize(HANDLE printer, const SpecBinding* b, const CUserPaper* users,
                           DRVDEVMODEW& dm) {
    const int size = dm.priv.wOutputPaper ? dm.priv.wOutputPaper : dm.dm.dmPaperSize;
    if (!IsPaperSizeOverLimit(b, size))
        return;
    std::uint16_t candidate = 0, width = 0, length = 0;
    bool custom = false;
    auto stored = std::make_unique<DRVDEVMODEW>();
    if (printer && GetPrinterDevmode(printer, stored.get())) {
        if (stored->priv.wOutputPaper) {
            candidate = stored->priv.wOutputPaper;
            width = stored->priv.wOutputPaperWidth;
            length = stored->priv.wOutputPaperLength;
            custom = stored->priv.dwCaps1 & kCustomPaperFlag;
        } else {
            candidate = std::uint16_t(stored->dm.dmPaperSize);
            width = std::uint16_t(stored->dm.dmPaperWidth);
            length = std::uint16_t(stored->dm.dmPaperLength);
            custom = stored->dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
    }
    // The replacement must pass the same limit, and a user paper must still be in the list;
    // otherwise the model's default paper is used, by its id alone.
    if (candidate == 0 || IsPaperSizeOverLimit(b, candidate) ||
        (candidate >= kFirstUserPaperId && !(users && users->FindById(candidate)))) {
        candidate = GetDefaultPaperSize(b, dm.priv.wUnits & 0x2);
        width = length = 0;
        custom = false;
    }
    // The result goes into the output paper; dmPaperSize stays, so the document keeps its own
    // size.
    dm.priv.wOutputPaper = candidate;
    dm.priv.wOutputPaperWidth = width;
    dm.priv.wOutputPaperLength = length;
    // The flag must follow the new paper: left set with a 0 by 0 size, it would make
    // GetEffectivePaperSize return zeros and not look up the id.
    if (custom)
        dm.priv.dwCaps1 |= kCustomPaperFlag;
    else
        dm.priv.dwCaps1 &= ~kCustomPaperFlag;
}

// Layouts 0 and 8 are exchanged to match the output paper: 8 needs one, 0 goes with none. Other
// layouts are kept.
void ReviseFitToPaperLayout(DRVDEVMODEW& dm) {
    if (dm.priv.wOutputPaper && dm.priv.wLayout == 0)
        dm.priv.wLayout = 8;
    else if (!dm.priv.wOutputPaper && dm.priv.wLayout == 8)
        dm.priv.wLayout = 0;
}

bool GetZoomRange(const SpecBinding* b, const CUserPaper* users, const DRVDEVMODEW& dm,
                  int resolution, std::uint16_t* minimum, std::uint16_t* maximum) {
    // Set before anything can fail, so a false result leaves a range of exactly 100 percent.
    if (minimum)
        *minimum = 100;
    if (maximum)
        *maximum = 100;
    std::uint8_t rec[160];
    int w = 0, l = 0;
    if (GetPaperGeometry(b, users, dm.dm.dmPaperSize, rec)) {
        std::uint16_t a, c;
        std::memcpy(&a, rec + 32, 2);
        std::memcpy(&c, rec + 34, 2);
        w = a, l = c;
    } else if ((dm.dm.dmFields & DM_PAPERLENGTH) && (dm.dm.dmFields & DM_PAPERWIDTH)) {
        w = dm.dm.dmPaperWidth, l = dm.dm.dmPaperLength;
    } else {
        return false;
    }
    const int side = std::max(w, l);
    if (side <= 0)
        return false; // no size to scale: the limit would divide by zero
    const double res = resolution ? resolution : 600;
    // The side in 0.1 mm divided by 254 gives inches, and times the resolution dots; the limit is
    // the percentage that keeps the scaled side within 32767 dots. A side of 4318 at 600 is 10200
    // dots, so the limit is 321.
    const long limit = long(3276700.0 / (side / 254.0 * res));
    int lo = 25, hi = 400;
    Buf z;
    if (ask(b, 31, 0, 1, z) && z.size() >= 8) {
        lo = u16(z, 4);
        hi = u16(z, 6);
    }
    // A maximum above the limit is cut to a multiple of 5, so a limit of 321 gives 320.
    if (hi > limit)
        hi = int(limit / 5 * 5);
    if (minimum)
        *minimum = std::uint16_t(lo);
    if (maximum)
        *maximum = std::uint16_t(hi);
    return true;
}

bool IsPosterGridValid(const DRVDEVMODEW* dm) {
    if (!dm)
        return true;
    const int c = dm->priv.wPosterColumns, r = dm->priv.wPosterRows;
    // Squares from 2 by 2 to 4 by 4 fit either orientation; 1 column by 2 rows needs portrait, 2
    // by 1 landscape.
    if (c == r && c >= 2 && c <= 4)
        return true;
    if (c == 1 && r == 2)
        return dm->dm.dmOrientation == 1;
    if (c == 2 && r == 1)
        return dm->dm.dmOrientation == 2;
    return false;
}

void OrderPosterGrid(DRVDEVMODEW& dm) {
    WORD& c = dm.priv.wPosterColumns;
    WORD& r = dm.priv.wPosterRows;
    // Turned before the check: 2 by 1 in portrait becomes 1 by 2 and survives, while 3 by 1
    // becomes 1 by 3 and is reset to 2 by 2.
    if (dm.dm.dmOrientation == 1 && c > r)
        std::swap(c, r);
    else if (dm.dm.dmOrientation == 2 && c < r)
        std::swap(c, r);
    if (!IsPosterGridValid(&dm))
        c = r = 2;
}

int CountPaperSources(const SpecBinding* b) {
    Buf r;
    DWORD n = 0;
    if (!ask(b, 24, 0, 1, r, &n))
        return 0;
    int count = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 4); ++i) {
        std::uint16_t id = u16(r, 4 * i);
        if (id != 7 && id != 4)
            ++count;
    }
    return count;
}

namespace {

// Walks the option units of item 26: (unit type, trays, tray ids) of each.
template <class Fn> void forEachUnit(const SpecBinding* b, Fn fn) {
    Buf r;
    DWORD n = 0;
    if (!ask(b, 26, 0, 2, r, &n))
        return;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 32); ++i) {
        const std::size_t at = 32 * i;
        // Four ids from offset 24 just fill the 32-byte entry, so a larger tray count is cut to 4.
        const std::uint16_t type = u16(r, at), trays = std::min<std::uint16_t>(u16(r, at + 14), 4);
        std::uint16_t ids[4] = {};
        for (int t = 0; t < trays; ++t)
            ids[t] = u16(r, at + 24 + 2 * t);
        if (!fn(type, trays, ids))
            return;
    }
}

} // namespace

int CountOptionTrays(const SpecBinding* b) {
    int n = 0;
    forEachUnit(b, [&](std::uint16_t, int trays, const std::uint16_t*) {
        n += trays;
        return true;
    });
    return n;
}

int CountInputOptionTrays(const SpecBinding* b) {
    int n = 0;
    forEachUnit(b, [&](std::uint16_t type, int trays, const std::uint16_t*) {
        if (type == 1 || type == 2)
            n += trays;
        return true;
    });
    return n;
}

std::uint16_t GetInputOptionTrayId(const SpecBinding* b, int n) {
    std::uint16_t id = 0;
    forEachUnit(b, [&](std::uint16_t type, int trays, const std::uint16_t* ids) {
        if (type != 1 && type != 2)
            return true;
        // n counts from 0 over all matching units: with units of 2 and 3 trays, n = 3 leaves 1 for
        // the second unit, its second tray. Past the last tray the result is 0.
        if (n < trays) {
            id = ids[n];
            return false;
        }
        n -= trays;
        return true;
    });
    return id;
}

std::uint16_t GetLargeCapacityTrayId(const SpecBinding* b) {
    std::uint16_t id = 0;
    forEachUnit(b, [&](std::uint16_t type, int trays, const std::uint16_t* ids) {
        if (type == 5 && trays > 0) {
            id = ids[0];
            return false;
        }
        return true;
    });
    return id;
}

std::uint16_t GetDefaultItem34(const SpecBinding* b) {
    Buf r;
    DWORD n = 0;
    if (!ask(b, 34, 0, 3, r, &n))
        return 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 192); ++i) {
        const std::size_t at = 192 * i;
        // Takes the first entry with bit 0 of byte 8 and bit 1 or 2 of byte 20 set; the loop bound
        // keeps these direct reads inside the buffer.
        if ((r[at + 8] & 1) && (r[at + 20] & 6))
            return u16(r, at + 4);
    }
    return 0;
}

std::uint16_t GetSourceWord(const SpecBinding* b, std::uint16_t source) {
    Buf r;
    if (ask(b, 24, source, 1, r))
        return u16(r, 2);
    if (ask(b, 26, source, 3, r))
        return u16(r, 2);
    return 0;
}

std::uint16_t GetMediaTypeWord(const SpecBinding* b, std::uint16_t media) {
    Buf r;
    return ask(b, 22, media, 1, r) ? u16(r, 2) : 0;
}

bool GetQualityEntry(const SpecBinding* b, std::uint16_t id, std::uint8_t (&entry)[32]) {
    Buf r;
    DWORD n = 0;
    // Sub-item 0 fetches the whole table, which is then searched by id; entry stays untouched when
    // the id is not found.
    if (!ask(b, 42, 0, 1, r, &n))
        return false;
    for (std::size_t i = 0; i < std::min<std::size_t>(n, r.size() / 32); ++i)
        if (u16(r, 32 * i) == id) {
            std::memcpy(entry, r.data() + 32 * i, 32);
            return true;
        }
    return false;
}

} // namespace orvia::panel
