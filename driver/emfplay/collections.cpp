// Grouping pages into collections, each collection's settings from its first page, the order of
// its pages on the sheet sides, and the devmode of each side of the new job.
#include "driver/emfplay/collections.h"

#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/messages.h"
#include "driver/ui/panel/pages/layout_rules.h"

#include <algorithm>
#include <cstring>

namespace orvia::emfplay {

namespace {

// The watermark record's fields the grouping compares, at their offsets in the 1,060-byte form
// (the older form has every field from offset 64 four bytes earlier).
struct WatermarkField {
    std::size_t offset;
    std::size_t size;
};
constexpr WatermarkField kWatermarkFields[] = {
    {68, 64},  // text
    {192, 4},  // point size
    {196, 4},  // colour
    {200, 4},  // x
    {204, 4},  // y
    {140, 52}, // the font description after its height and width
};

// Compares raw bytes, so for texts the bytes after the terminator count as well.
bool sameBytes(const DevmodeBytes& a, const DevmodeBytes& b, std::size_t offset, std::size_t n) {
    return std::memcmp(privAt(a, offset), privAt(b, offset), n) == 0;
}

bool sameWords(const DevmodeBytes& a, const DevmodeBytes& b,
               std::initializer_list<std::size_t> offs) {
    for (std::size_t o : offs) {
        if (priv16(a, o) != priv16(b, o)) {
            return false;
        }
    }
    return true;
}

// Holds for columns and rows separately, so one page can still become up to 16 x 16 = 256 sides.
constexpr WORD kMaxPosterTiles = 16;

// An output paper of 0 means that the sheet is the page's own paper.
WORD outPaper(const DevmodeBytes& d) {
    WORD p = priv16(d, priv::kOutPaper);
    return p ? p : WORD(pubOf(d).dmPaperSize);
}

} // namespace

// Null counts as different even from null. The pointers are compared first, as pages can share one
// devmode and then need no comparison of bytes.
bool devmodeDiffers(const DevmodeBytes* a, const DevmodeBytes* b) {
    if (!a || !b) {
        return true;
    }
    return a != b && *a != *b;
}

// Answers true at the first difference that matters. Values that belong to an overlay or layout
// which isn't switched on are passed over, so leftovers in unused fields don't split a document.
bool needsNewCollection(const DevmodeBytes* d, const DevmodeBytes* p) {
    if (!d || !p) {
        return true;
    }
    if (d == p) {
        return false;
    }
    // Both forms are compared field by field: a change of paper, layout, overlay or watermark
    // in the middle of a document starts a new collection whatever the devmode's form.
    const bool current = isCurrentForm(*d);
    if (current != isCurrentForm(*p)) {
        return true;
    }
    const DWORD overlay = priv32(*d, priv::kOverlayFlags);
    if (overlay != priv32(*p, priv::kOverlayFlags)) {
        return true;
    }
    // The name of the overlay to be made counts only when bit 0 asks for one; bits 1 to 3 do the
    // same for the printed overlay below.
    if ((overlay & 1) && !sameBytes(*d, *p, priv::kMakeOverlay, priv::kNameWidth)) {
        return true;
    }
    if ((overlay & 0xE) && !sameBytes(*d, *p, priv::kPrintOverlay, priv::kNameWidth)) {
        return true;
    }
    // Only the current form has these two fields; in the older form the offsets belong to
    // something else.
    if (current && (overlay & 0xE) &&
        !sameWords(*d, *p, {priv::kOverlayPages, priv::kOverlayInFront})) {
        return true;
    }
    if (priv32(*d, priv::kWatermarkFlags) != priv32(*p, priv::kWatermarkFlags)) {
        return true;
    }
    for (const auto& f : kWatermarkFields) {
        // For the older form the text moves from 68 to 64 and the colour from 196 to 192. Each
        // entry of the table lies beyond 64, so the shift applies to each of them there.
        std::size_t at = priv::kWatermark + f.offset - (!current && f.offset >= 64 ? 4 : 0);
        if (!sameBytes(*d, *p, at, f.size)) {
            return true;
        }
    }
    if (!sameWords(*d, *p, {priv::kReverse, priv::kLayout})) {
        return true;
    }
    // The layouts were found equal just above, so testing the bits of one devmode is enough for
    // both.
    const WORD layout = priv16(*d, priv::kLayout);
    if ((layout & kLayoutNup) &&
        !sameWords(*d, *p, {priv::kNupPages, priv::kNupOrder, priv::kNupFrame})) {
        return true;
    }
    if ((layout & kLayoutBooklet) &&
        !sameWords(*d, *p, {priv::kBookletType, priv::kSignature, priv::kGutter})) {
        return true;
    }
    if ((layout & kLayoutFit) && !sameWords(*d, *p, {priv::kFit})) {
        return true;
    }
    if ((layout & kLayoutZoom) && !sameWords(*d, *p, {priv::kZoom, priv::kZoomAnchor})) {
        return true;
    }
    if ((layout & kLayoutPoster) &&
        !sameWords(*d, *p, {priv::kPosterCols, priv::kPosterRows, priv::kPosterOverlap})) {
        return true;
    }
    if (layout == 0) {
        // Without a layout each side takes its page's own paper: a paper change needs no new
        // collection, the side's devmode follows the page.
        return false;
    }
    // N-up without an output paper of its own puts pages of different paper in one collection; the
    // sheet's paper comes from the collection's first page.
    if ((layout & kLayoutNup) && priv16(*d, priv::kOutPaper) == 0 &&
        priv16(*p, priv::kOutPaper) == 0) {
        return false;
    }
    // Compares the paper that results: an output paper of 0 on a page of size 9 equals an output
    // paper of 9.
    return outPaper(*d) != outPaper(*p);
}

// --- CPageCollections ---

void PageCollections::clear() {
    items.clear();
    nTotalSheets = 0;
}

// firstPage is the number of pages before the collection, so the collection's own first page is
// firstPage + 1. Its pages are then counted by countPage().
bool PageCollections::add(JobReader& reader, UINT firstPage) {
    refreshLanguageCache();
    items.push_back(std::make_unique<PageCollection>(reader, firstPage));
    return true;
}

// Counts for the newest collection, so add() has to come first; with no collection the call does
// nothing.
void PageCollections::countPage() {
    if (!items.empty()) {
        ++items.back()->nPages;
    }
}

// Has to succeed before print(), because buildDevmode() writes nTotalSheets into each side. Any
// collection that can't be laid out fails the whole job, and so does an empty list.
bool PageCollections::layoutAll() {
    nTotalSheets = 0;
    for (auto& c : items) {
        if (!c->layout()) {
            return false;
        }
        nTotalSheets += c->nSheets;
    }
    if (items.empty()) {
        return false;
    }
    // The front cover belongs to the first collection and the back cover to the last; a single
    // collection gets both. The flags must be set before coverSides() reads them.
    items.front()->setCoverFlags(true);
    items.back()->setCoverFlags(false);
    nTotalSheets += UINT(items.front()->coverSides(true) + items.back()->coverSides(false));
    return true;
}

bool PageCollections::allMakeOverlay() const {
    return !items.empty() && std::all_of(items.begin(), items.end(),
                                         [](const auto& c) { return c->isMakeOverlay(); });
}

// The first collection uses the DC as it comes. Each later one that isn't making an overlay first
// sets the DC to its own first page. The DC is passed by reference because it can be null after a
// failed reset, and only then is the message shown.
bool PageCollections::print(HDC& hdc) {
    bool first = true;
    for (auto& c : items) {
        if (!c->isMakeOverlay() && !first) {
            if (!c->selectPage(c->nFirstPage + 1) || !c->resetDevice(hdc)) {
                if (!hdc) {
                    ShowPlayerMessage(nullptr, kMsgPrintFailed);
                }
                return false;
            }
        }
        first = false;
        if (!c->print(hdc)) {
            return false;
        }
    }
    return true;
}

// --- CPageCollection ---

PageCollection::PageCollection(JobReader& r, UINT firstPage) : reader(r), nFirstPage(firstPage) {}

// Pages count from 1. On failure the page and devmode selected before stay in place. The devmode
// pointer belongs to the reader and is only borrowed here.
bool PageCollection::selectPage(UINT page) {
    if (page == 0 || !reader.selectPage(page)) {
        return false;
    }
    const DevmodeBytes* d = reader.pageDevmode(page);
    if (!d) {
        return false;
    }
    nPage = page;
    devmode = d;
    return true;
}

// Copies a collection's settings out of the devmode of its first page. layout() calls it before
// placing pages, since paper, resolution, layout and copies are all taken from these fields
// afterwards.
bool PageCollection::setup(const DevmodeBytes& d) {
    const DEVMODEA& pub = pubOf(d);
    currentForm = isCurrentForm(d);
    // Gutter and poster overlap are stored in pixels of this resolution; 0 stands for 600.
    const int baseDpi = priv16(d, priv::kLayoutDpi) ? priv16(d, priv::kLayoutDpi) : 600;
    const DWORD caps1 = priv32(d, priv::kCaps1);
    const bool driverCopies = (caps1 & 0x8000) && priv16(d, priv::kCopyMode) == 1;
    bPlayerCopies = 0;
    // Decides who repeats the pages. Without capability 0x8000, collated copies are the player's
    // work. With it, the player steps in only when the copy mode is 1: by the collate setting, or,
    // in the older form with 0x100000, by the sort method. In all other cases the flag stays 0.
    if (pub.dmCopies > 1) {
        if (!(caps1 & 0x8000)) {
            bPlayerCopies = pub.dmCollate == 1;
        } else if (driverCopies && !(caps1 & 0x100000)) {
            bPlayerCopies = pub.dmCollate == 1;
        } else if (driverCopies && currentForm) {
            bPlayerCopies = pub.dmCollate == 1;
        } else if (driverCopies) {
            const WORD sort = priv16(d, priv::kSortMethod);
            bPlayerCopies = sort != 0 && sort != 2 && sort != 4;
        }
    }
    // When the player doesn't repeat the pages it plays them once, and dmCopies stays in the
    // devmode.
    nCopies = bPlayerCopies ? WORD(pub.dmCopies) : 1;
    // Negative values of dmPrintQuality are the named qualities such as draft or high and no dpi
    // count, so they are replaced by 600.
    wResolution = WORD(pub.dmPrintQuality > 0 ? pub.dmPrintQuality : 600);
    if (currentForm) {
        DWORD count = 0;
        std::vector<BYTE> list = reader.queryAll(MDITEM_QUALITIES, 0, 1, &count);
        // Records are 32 bytes, with the id in the first word and the dpi at offset 4. A
        // resolution the model doesn't list is replaced by that of its default quality, or of the
        // first record if the default's id isn't found.
        const std::size_t n = list.size() / 32;
        bool found = false;
        for (std::size_t i = 0; i < n && !found; ++i) {
            WORD dpi;
            std::memcpy(&dpi, list.data() + i * 32 + 4, 2);
            found = dpi == wResolution;
        }
        if (!found && n > 0) {
            WORD def = 0;
            reader.queryFixed(MDITEM_QUALITIES, 0, 2, &def, 2);
            std::size_t pick = 0;
            for (std::size_t i = 0; i < n; ++i) {
                WORD id;
                std::memcpy(&id, list.data() + i * 32, 2);
                if (id == def) {
                    pick = i;
                    break;
                }
            }
            WORD dpi;
            std::memcpy(&dpi, list.data() + pick * 32 + 4, 2);
            // A record without a dpi value leaves the devmode's resolution as it is.
            if (dpi) {
                wResolution = dpi;
            }
        }
    }
    wOrientation = WORD(pub.dmOrientation);
    wPaperSize = WORD(pub.dmPaperSize);
    wSource = WORD(pub.dmDefaultSource);
    dwMediaType = pub.dmMediaType;
    wDuplex = WORD(pub.dmDuplex);
    dwLayout = priv16(d, priv::kLayout);
    // Cleared first because only one branch below fills in its own values; a value left from an
    // earlier run would look like an active layout to layout() and pagesPerSide().
    wNup = wBookletType = wPosterCols = wPosterRows = wFit = wZoomAnchor = 0;
    wZoom = 100;
    wOutPaperSize = WORD(pub.dmPaperSize);
    wOutPaperWidth = WORD(pub.dmPaperWidth);
    wOutPaperLength = WORD(pub.dmPaperLength);
    wReverse = priv16(d, priv::kReverse);
    // The order of these branches is a ranking: if several layout bits are set, only the first
    // match is used, N-up before booklet, poster, fit and zoom.
    if (dwLayout & kLayoutNup) {
        wNup = priv16(d, priv::kNupPages);
        dwNupFrame = priv16(d, priv::kNupFrame);
        wNupOrder = priv16(d, priv::kNupOrder);
    } else if (dwLayout & kLayoutBooklet) {
        wBookletType = priv16(d, priv::kBookletType);
        // Types above 2 become 1, but 0 stays 0, and layout() then doesn't fold the pages into a
        // booklet.
        if (wBookletType > 2) {
            wBookletType = 1;
        }
        wSignature = priv16(d, priv::kSignature);
        // Scales from the layout's resolution to the job's: 100 pixels at 600 dpi become 200 at
        // 1200 dpi.
        wGutter = WORD(priv16(d, priv::kGutter) * wResolution / baseDpi);
        // Only a booklet with this duplex setting gets two pages per side. Otherwise wNup stays 0
        // and layout() places one page on each side.
        if (pub.dmDuplex == DMDUP_HORIZONTAL) {
            wNup = 2;
        }
    } else if (dwLayout & kLayoutPoster) {
        // Tiles are sheets: a count from a damaged devmode must not make millions of them.
        wPosterCols = std::min<WORD>(priv16(d, priv::kPosterCols), kMaxPosterTiles);
        // A row count of 0 means as many rows as columns.
        wPosterRows = std::min<WORD>(priv16(d, priv::kPosterRows) ? priv16(d, priv::kPosterRows)
                                                                  : wPosterCols,
                                     kMaxPosterTiles);
        wPosterOverlap = WORD(priv16(d, priv::kPosterOverlap) * wResolution / baseDpi);
    } else if (dwLayout & kLayoutFit) {
        wFit = priv16(d, priv::kFit);
    } else if (dwLayout & kLayoutZoom) {
        wZoom = priv16(d, priv::kZoom);
        wZoomAnchor = priv16(d, priv::kZoomAnchor);
    }
    // An output paper left in the devmode is ignored when no layout is switched on.
    if (dwLayout != 0 && priv16(d, priv::kOutPaper) != 0) {
        wOutPaperSize = priv16(d, priv::kOutPaper);
        wOutPaperWidth = priv16(d, priv::kOutPaperWidth);
        wOutPaperLength = priv16(d, priv::kOutPaperLength);
    }
    flOverlay = priv32(d, priv::kOverlayFlags);
    szMakeOverlay = privText(d, priv::kMakeOverlay, priv::kNameWidth);
    szPrintOverlay = privText(d, priv::kPrintOverlay, priv::kNameWidth);
    wOverlayPages = currentForm ? priv16(d, priv::kOverlayPages) : 0;
    wOverlayInFront = currentForm ? priv16(d, priv::kOverlayInFront) : 0;
    flWatermark = priv32(d, priv::kWatermarkFlags);
    // The older record is 12 bytes shorter. Clearing the array first leaves zeros where its bytes
    // end.
    const std::size_t wmSize = currentForm ? 216 : 204;
    watermark.fill(0);
    std::memcpy(watermark.data(), privAt(d, priv::kWatermark), wmSize);
    return true;
}

// Tells whether an odd number of sides has to be filled up, so that what follows starts on a new
// sheet. Never for simplex; in duplex it holds for the older form, and for the current form only
// with capability 0x8000 and copy mode 1.
bool PageCollection::needsDuplexPad(const DevmodeBytes* d) const {
    if (!d || reader.bItem19 || pubOf(*d).dmDuplex == DMDUP_SIMPLEX) {
        return false;
    }
    if (!isCurrentForm(*d)) {
        return true;
    }
    return (priv32(*d, priv::kCaps1) & 0x8000) && priv16(*d, priv::kCopyMode) == 1;
}

void PageCollection::grid(int& columns, int& rows) const {
    panel::PagesPerSheetGrid(wNup, wOrientation == DMORIENT_PORTRAIT, columns, rows);
    // A page count without a grid gives one cell, which also keeps layout() from dividing by 0.
    if (columns == 0) {
        columns = rows = 1;
    }
}

// Fills order with the page for each place, side after side. The numbers count from 1 within the
// collection until the end, where the pages before it are added. Numbers above nPages mark places
// that stay empty.
bool PageCollection::layout() {
    if (!selectPage(nFirstPage + 1) || !devmode || !setup(*devmode)) {
        return false;
    }
    bDuplexPad = needsDuplexPad(devmode);
    order.clear();
    int c = 1;
    const bool poster = wPosterCols > 1 || wPosterRows > 1;
    if (poster) {
        // Each page is repeated once per tile: 2 pages at 2 x 3 give six entries of 1, six of 2
        // and 12 sides.
        const UINT tiles = UINT(wPosterCols) * UINT(std::max<WORD>(wPosterRows, 1));
        for (UINT k = 1; k <= nPages; ++k) {
            order.insert(order.end(), tiles, k);
        }
        nPositions = nSheets = UINT(order.size());
    } else if (wBookletType != 0 && wNup == 2) {
        // Counts sides, not sheets of paper: each begun group of four pages takes one folded sheet
        // with two sides. 5 pages need 2 sheets, so 4 sides and 8 places.
        nSheets = ((nPages + 3) / 4) * 2;
        nPositions = (nPages + 3) / 4 * 4;
        const UINT allSheets = (nPages + 3) / 4;
        // A signature is the number of sheets folded together. Values other than 1, 2, 4 and 8
        // fold the whole booklet as one.
        UINT perSignature =
            (wSignature == 1 || wSignature == 2 || wSignature == 4 || wSignature == 8) ? wSignature
                                                                                       : allSheets;
        UINT first = 1;
        while (first <= nPages) {
            const UINT remaining = nPages - first + 1;
            // The last signature takes only the sheets its remaining pages need.
            const UINT s = std::min(perSignature, (remaining + 3) / 4);
            const UINT last = first + 4 * s - 1;
            for (UINT t = 1; t <= s; ++t) {
                // a runs back from the end of the signature and b forward from its start. 8 pages
                // in one signature of type 1 give 8, 1, 2, 7 for the outer sheet and 6, 3, 4, 5
                // for the inner one; the other type swaps the two pages of each side.
                const UINT a = last - 2 * (t - 1), b = first + 2 * (t - 1);
                if (wBookletType == 1) {
                    order.insert(order.end(), {a, b, b + 1, a - 1});
                } else {
                    order.insert(order.end(), {b, a, a - 1, b + 1});
                }
            }
            first = last + 1;
        }
        nPositions = UINT(order.size());
        // A last side with no page on it is dropped unless duplex needs it. 5 pages in signatures
        // of one sheet end with 8, 5, 6, 7; 6 and 7 don't exist, so that side goes and 3 sides
        // remain.
        if (!bDuplexPad && nPositions >= 2 && order[nPositions - 1] > nPages &&
            order[nPositions - 2] > nPages) {
            order.resize(nPositions - 2);
            nPositions -= 2;
            --nSheets;
        }
        c = 2;
    } else if (pagesPerSide() < 2) {
        // An odd count gets one empty side where duplex needs it: 3 pages become 4 places, the
        // fourth without a page.
        nPositions = nSheets = nPages + ((bDuplexPad && nPages % 2) ? 1 : 0);
        for (UINT k = 1; k <= nPositions; ++k) {
            order.push_back(k);
        }
    } else {
        // Places are rounded up to whole sides, or to whole sheets with padding. 3 pages at 4-up
        // take 4 places on one side, or 8 places on two sides. wNup can't be 0 here, since
        // pagesPerSide() gave at least 2.
        const UINT g = bDuplexPad ? 2u * wNup : wNup;
        nPositions = g * ((nPages + g - 1) / g);
        nSheets = (nPositions + wNup - 1) / wNup;
        c = wNup;
        int columns, rows;
        grid(columns, rows);
        const int perSide = columns * rows;
        {
            order.assign(nPositions, 0);
            const bool bottomUp = wNup == 2 && wOrientation == DMORIENT_LANDSCAPE && wNupOrder != 0;
            for (UINT side = 0; side * wNup < nPositions; ++side) {
                for (int k = 0; k < perSide; ++k) {
                    int row = 0, col = 0;
                    // Finds the cell of the k-th page. On a 2 x 2 grid, read row by row, order 0
                    // gives 1 2 3 4, order 1 gives 1 3 2 4 (down the columns), order 2 gives 3 1 4
                    // 2 (columns from the right) and order 3 gives 2 1 4 3 (rows from the right).
                    switch (wNupOrder) {
                    case 1:
                        col = k / rows;
                        row = k % rows;
                        break;
                    case 2:
                        col = columns - 1 - k / rows;
                        row = k % rows;
                        break;
                    case 3:
                        row = k / columns;
                        col = columns - 1 - k % columns;
                        break;
                    default:
                        // Row by row from the top left; also for an order value the settings
                        // cannot hold, which would otherwise leave every side empty.
                        row = k / columns;
                        col = k % columns;
                        break;
                    }
                    if (bottomUp) {
                        row = rows - 1 - row;
                    }
                    // The index is the cell on the sheet, counted row by row, and the value is the
                    // page that goes there.
                    order[side * wNup + UINT(row * columns + col)] = side * wNup + UINT(k) + 1;
                }
            }
        }
    }
    // Empty places are shifted as well, so a number above nFirstPage + nPages still means no page,
    // even where a following collection has a page of that number.
    for (UINT& v : order) {
        v += nFirstPage;
    }
    // Turns round the order of whole sides and leaves the places on each side alone: with two
    // pages per side, 1 2 3 4 5 6 becomes 5 6 3 4 1 2. Without any group j stays 0 instead of
    // wrapping round.
    if (wReverse && c > 0) {
        const std::size_t groups = order.size() / std::size_t(c);
        for (std::size_t i = 0, j = groups - (groups ? 1 : 0); groups && i < j; ++i, --j) {
            std::swap_ranges(order.begin() + std::ptrdiff_t(i * c),
                             order.begin() + std::ptrdiff_t((i + 1) * c),
                             order.begin() + std::ptrdiff_t(j * c));
        }
    }
    // Ends the list. nPositions doesn't count this entry, and pageAt() gives the same 0 for any
    // place beyond it.
    order.push_back(0);
    return true;
}

// For a poster this is the number of tiles one page is cut into, not pages on a side. Page counts
// that aren't listed are treated as one page per side.
int PageCollection::pagesPerSide() const {
    if (wPosterCols > 1 || wPosterRows > 1) {
        return wPosterCols * wPosterRows;
    }
    if (wBookletType != 0 && wNup == 2) {
        return 2;
    }
    switch (wNup) {
    case 2:
    case 4:
    case 6:
    case 8:
    case 9:
    case 16:
        return wNup;
    default:
        return 1;
    }
}

UINT PageCollection::pageAt(UINT position) const {
    return position < order.size() ? order[position] : 0;
}

// Compares the selected page with the collection's first page, so the answer changes with each
// selectPage().
bool PageCollection::turnsPage() const {
    if (!devmode || wNup == 0 || !reader.hasWorldTransforms()) {
        return false;
    }
    if (wOrientation == WORD(pubOf(*devmode).dmOrientation)) {
        return false;
    }
    return true;
}

// Makes the devmode for the side nSheet from the selected page. It needs layoutAll() to have run,
// for the total of sides and the cover flags. The result is a new copy; the reader's bytes aren't
// changed.
Devmode PageCollection::buildDevmode() const {
    if (!devmode) {
        return nullptr;
    }
    auto out = std::make_shared<DevmodeBytes>(*devmode);
    // N-up and booklet sides hold several pages, so they share the devmode of the first DC and not
    // that of whichever page is selected. The sizes must match because the two forms differ in
    // length.
    if (currentForm && (dwLayout & (kLayoutNup | kLayoutBooklet)) && firstDcDevmode &&
        firstDcDevmode->size() == out->size()) {
        *out = *firstDcDevmode;
    }
    DevmodeBytes& d = *out;
    DEVMODEA& pub = pubOf(d);
    setPriv32(d, priv::kJobFlags, DRVJOB_EMF_REPLAY);
    setPriv16(d, priv::kMetafileSpooling, 1);
    if (dwLayout != 0 && wOutPaperSize != 0) {
        pub.dmPaperSize = short(wOutPaperSize);
        pub.dmPaperWidth = short(wOutPaperWidth);
        pub.dmPaperLength = short(wOutPaperLength);
        // For these papers the width and length carry the size, so their field bits have to be
        // set; for the others the bits are cleared and the paper number alone counts.
        if (wOutPaperSize == DMPAPER_USER || wOutPaperSize >= 456) {
            pub.dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
        } else {
            pub.dmFields &= ~DWORD(DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
        pub.dmDefaultSource = short(wSource);
        pub.dmMediaType = dwMediaType;
    }
    // Turns from the orientation of the collection's first page, not from the one in the copy, so
    // pages of mixed orientation still give the same sheet.
    auto turn = [&] { pub.dmOrientation = wOrientation == DMORIENT_PORTRAIT ? 2 : 1; };
    const WORD nupCount = priv16(d, priv::kNupPages);
    if (dwLayout & kLayoutNup) {
        // 2, 6 and 8 pages fit on a sheet lying the other way from its pages; the square grids of
        // 4, 9 and 16 keep the orientation.
        if (nupCount == 2 || nupCount == 6 || nupCount == 8) {
            turn();
        }
    } else if (dwLayout & kLayoutBooklet) {
        if (nupCount == 2 || pub.dmDuplex == DMDUP_HORIZONTAL) {
            turn();
        }
    } else if (dwLayout & (kLayoutPoster | kLayoutFit | kLayoutZoom)) {
        // These layouts follow the selected page, so its paper, media and source replace the
        // collection's values set above.
        const DevmodeBytes& page = *devmode;
        const DEVMODEA& pp = pubOf(page);
        if (priv16(page, priv::kOutPaper) != 0) {
            pub.dmPaperSize = short(priv16(page, priv::kOutPaper));
            pub.dmPaperWidth = short(priv16(page, priv::kOutPaperWidth));
            pub.dmPaperLength = short(priv16(page, priv::kOutPaperLength));
        } else {
            pub.dmPaperSize = pp.dmPaperSize;
            pub.dmPaperWidth = pp.dmPaperWidth;
            pub.dmPaperLength = pp.dmPaperLength;
        }
        pub.dmMediaType = pp.dmMediaType;
        pub.dmDefaultSource = pp.dmDefaultSource;
        if ((dwLayout & kLayoutPoster) && wPosterCols != wPosterRows) {
            pub.dmOrientation = pub.dmOrientation == 1 ? 2 : 1;
        }
    }
    // setup() has copied these settings and layout() has already reversed the order. Left in the
    // devmode, they would ask the driver to do the same again.
    setPriv32(d, priv::kWatermarkFlags, 0);
    setPriv32(d, priv::kOverlayFlags, 0);
    setPriv16(d, priv::kReverse, 0);
    // The total covers the whole job with its blank covers, not just this collection. With
    // padding, 5 sides are stated as 6.
    UINT total = reader.collections().nTotalSheets;
    if (bDuplexPad && total % 2) {
        ++total;
    }
    setPriv32(d, priv::kSidesPerCopy, total);
    if (currentForm) {
        const DevmodeBytes& cover = firstDcDevmode ? *firstDcDevmode : *devmode;
        const bool duplex = pub.dmDuplex != DMDUP_SIMPLEX;
        bool frontApplied = false;
        // The numbers nSheets and nSheets + 1 lie past the collection's own sides, which count
        // from 0, and stand for the blank front and back cover.
        if (bFrontBlank && nSheet == nSheets) {
            pub.dmDefaultSource = short(priv16(cover, priv::kFrontCoverSource));
            pub.dmMediaType = 1;
        } else if (bBackBlank && nSheet == nSheets + 1) {
            pub.dmDefaultSource = short(priv16(cover, priv::kBackCoverSource));
            pub.dmMediaType = 1;
        } else {
            // In duplex the cover sheet has two sides, so side 1 must ask for the same paper as
            // side 0.
            if (bFrontCover && (nSheet == 0 || (nSheet == 1 && duplex))) {
                pub.dmDefaultSource = short(priv16(cover, priv::kFrontCoverSource));
                pub.dmMediaType = priv32(cover, priv::kFrontCoverMedia);
                frontApplied = true;
            }
            // The last side, and in duplex also the one before it if it starts a sheet. With 4
            // sides that is 2 and 3; with 5 sides only 4, as side 3 is the back of another sheet.
            // A side that already has the front cover's paper keeps it.
            if (!frontApplied && bBackCover &&
                (nSheet + 1 == nSheets || (duplex && nSheet + 2 == nSheets && nSheet % 2 == 0))) {
                pub.dmDefaultSource = short(priv16(cover, priv::kBackCoverSource));
                pub.dmMediaType = priv32(cover, priv::kBackCoverMedia);
            }
        }
    }
    return out;
}

// Only sets flags and clears none. It relies on currentForm from setup(), so layout() has to come
// first, and it leaves the collection's first page selected.
void PageCollection::setCoverFlags(bool front) {
    if (!currentForm || !selectPage(nFirstPage + 1) || !devmode) {
        return;
    }
    const DevmodeBytes& d = *devmode;
    const DWORD caps1 = priv32(d, priv::kCaps1);
    if (!(caps1 & 0x200000)) {
        return;
    }
    const BYTE coverBits = *privAt(d, priv::kCoverFlags);
    const DEVMODEA& pub = pubOf(d);
    // A blank cover is added only when the driver makes more than one copy itself.
    const bool copyCondition = (caps1 & 0x8000) && priv16(d, priv::kCopyMode) == 1 &&
                               (pub.dmFields & DM_COPIES) && pub.dmCopies > 1;
    if (front) {
        // Both the model's capability and the user's setting are needed. A printed cover takes the
        // document's own pages; a blank one adds sides, which coverSides() counts.
        if ((caps1 & 0x400000) && (coverBits & 1)) {
            if (priv16(d, priv::kFrontCoverPrinted)) {
                bFrontCover = true;
            } else if (copyCondition) {
                bFrontBlank = true;
            }
        }
    } else if ((caps1 & 0x800000) && (coverBits & 2)) {
        if (priv16(d, priv::kBackCoverPrinted)) {
            bBackCover = true;
        } else if (copyCondition) {
            bBackBlank = true;
        }
    }
}

// Printed covers give 0, because their sides are already in nSheets. A blank cover is a whole
// sheet: one side in simplex, two in duplex.
int PageCollection::coverSides(bool front) const {
    if (!currentForm || !(front ? bFrontBlank : bBackBlank)) {
        return 0;
    }
    return wDuplex == DMDUP_SIMPLEX ? 1 : 2;
}

} // namespace orvia::emfplay
