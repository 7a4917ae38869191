// Printing a collection side by side: the devmode of each side on the DC, the pages placed and
// turned on it, each played between the overlay and watermark passes, cover and padding sides.
#include "driver/emfplay/collections.h"
#include "driver/emfplay/job_reader.h"
#include "driver/emfplay/messages.h"
#include "driver/emfplay/page_play.h"

#include "platform/gdi/gdi.h"

namespace orvia::emfplay {

// Prints one collection: print repeats printOnce for each copy, and printOnce goes through the
// front cover sides, the places pageAt hands out, a padding side and the back cover sides.
// resetDevice runs before a side is begun, and drawPage then places, turns, clips and plays one
// page in its slot. The DC travels by reference because resetDevice may delete it and leave null
// behind. dcDevmode remembers what the DC was last given, so ResetDC is called only on a
// difference.
bool PageCollection::resetDevice(HDC& hdc) {
    Devmode dm = buildDevmode();
    if (!dm) {
        if (hdc) {
            DeleteDC(hdc);
            hdc = nullptr;
        }
        ShowPlayerMessage(nullptr, kMsgNoMemory);
        return false;
    }
    if (!hdc) {
        return false;
    }
    if (devmodeDiffers(dcDevmode.get(), dm.get())) {
        if (!ResetDC(hdc, reinterpret_cast<const DEVMODEA*>(dm->data()))) {
            return false;
        }
    }
    dcDevmode = dm;
    if (!firstDcDevmode) {
        firstDcDevmode = std::make_shared<DevmodeBytes>(*dm);
    }
    SetGraphicsMode(hdc, GM_ADVANCED);
    followDevice(hdc);
    return true;
}

// Rescales the gutter and poster overlap from the layout's resolution to the DC's: a gutter of 60
// laid out at 600 dpi becomes 120 on a 1200 dpi DC. Storing the new resolution makes the next call
// a no-op, so nothing is scaled twice.
void PageCollection::followDevice(HDC hdc) {
    const int dpi = GetDeviceCaps(hdc, LOGPIXELSX);
    if (dpi <= 0 || dpi > 0xFFFF || dpi == wResolution || wResolution == 0) {
        return;
    }
    wGutter = WORD(std::int64_t(wGutter) * dpi / wResolution);
    wPosterOverlap = WORD(std::int64_t(wPosterOverlap) * dpi / wResolution);
    wResolution = WORD(dpi);
}

bool PageCollection::beginSide(HDC hdc) {
    if (StartPage(hdc) <= 0) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return false;
    }
    return true;
}

bool PageCollection::endSide(HDC hdc) {
    if (EndPage(hdc) <= 0) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return false;
    }
    // Counted only after EndPage succeeded; printOnce relies on this number for the duplex
    // padding.
    ++nSheet;
    return true;
}

// An overlay collection never touches the DC, which is null when the whole job is overlays.
bool PageCollection::print(HDC& hdc) {
    if (isMakeOverlay()) {
        return makeOverlay() != 0;
    }
    for (int copy = 0; copy < nCopies; ++copy) {
        nSheet = 0;
        if (!printOnce(hdc)) {
            return false;
        }
    }
    return true;
}

bool PageCollection::printCoverSides(HDC& hdc, bool front) {
    const int n = coverSides(front);
    if (!currentForm || n == 0) {
        return true;
    }
    if (!resetDevice(hdc)) {
        if (!hdc) {
            ShowPlayerMessage(nullptr, kMsgPrintFailed);
        }
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (!beginSide(hdc) || !endSide(hdc)) {
            return false;
        }
    }
    return true;
}

// Slots run from 1 to n and wrap. If pageAt gives six pages at four per side, the fourth ends side
// one, and the last two leave slot at 3, so the check after the loop ends side two. A poster ends
// a side at every slot instead.
bool PageCollection::printOnce(HDC& hdc) {
    nSheet = nSheets;
    printCoverSides(hdc, true);
    nSheet = 0;
    const int n = pagesPerSide();
    const bool poster = wPosterCols > 1 || wPosterRows > 1;
    int slot = 1;
    const UINT lastPage = nFirstPage + nPages;
    // A side starts at its first slot with the side's devmode on the DC; a poster tile is a
    // side of its own.
    auto startSide = [&]() {
        // Later slots share the side already begun; only a poster tile begins another, still with
        // the devmode set at slot 1.
        if (slot != 1) {
            return !poster || beginSide(hdc);
        }
        if (!resetDevice(hdc)) {
            if (!hdc) {
                ShowPlayerMessage(nullptr, kMsgPrintFailed);
            }
            return false;
        }
        return beginSide(hdc);
    };
    for (UINT position = 0; !reader.bCancelled; ++position) {
        const UINT page = pageAt(position);
        if (page == 0) {
            break;
        }
        // A page number past the last one stands for an empty place: it begins and ends sides like
        // any other, but drawPage gets 0 and draws nothing.
        const bool empty = page > lastPage;
        if (empty) {
            // An empty side keeps the device context's devmode.
            const DevmodeBytes* saved = devmode;
            // The copy owns the bytes that devmode points to while startSide runs, since
            // resetDevice replaces dcDevmode. The old pointer is put back before the result is
            // looked at, so a failure does not leave it dangling.
            Devmode copy = dcDevmode ? std::make_shared<DevmodeBytes>(*dcDevmode) : nullptr;
            if (copy) {
                devmode = copy.get();
            }
            const bool ok = startSide();
            devmode = saved;
            if (!ok) {
                return false;
            }
        } else if (!selectPage(page)) {
            break;
        } else if (!startSide()) {
            return false;
        }
        if (!drawPage(hdc, empty ? 0 : page, slot)) {
            return false;
        }
        if (slot == n || poster) {
            if (!endSide(hdc)) {
                return false;
            }
        }
        slot = slot == n ? 1 : slot + 1;
    }
    if (reader.bCancelled) {
        return false;
    }
    if (slot > 1 && !poster && !endSide(hdc)) {
        return false;
    }
    // Three sides get one blank side to make four; an even count gets none.
    if (bDuplexPad && nSheet % 2) {
        if (!beginSide(hdc) || !endSide(hdc)) {
            return false;
        }
    }
    nSheet = nSheets + 1;
    return printCoverSides(hdc, false);
}

// Returns true if it set a world transform, which drawPage must then undo. For a target of
// (100,200)-(500,800) the page becomes 600 by 400; with m at 1 its origin lands at (500,200) and
// its far corner at (100,800), with m at 0 the origin lands at (100,800).
bool PageCollection::setRotation(HDC hdc, const RECT& target, RECT& pageRect) {
    int m = 1;
    if (currentForm && devmode) {
        m = priv16(*devmode, wBookletType != 0 ? priv::kBookletTurn : priv::kNupTurn);
    }
    if (turnsPage() && (m == 0 || m == 1)) {
        XFORM x{};
        if (m == 1) {
            x = XFORM{0, 1, -1, 0, float(target.right), float(target.top)};
        } else {
            x = XFORM{0, -1, 1, 0, float(target.left), float(target.bottom)};
        }
        SetWorldTransform(hdc, &x);
        pageRect = RECT{0, 0, target.bottom - target.top, target.right - target.left};
        return true;
    }
    pageRect = target;
    return false;
}

void PageCollection::drawFrame(HDC hdc, const RECT& cell) const {
    if (wNup == 0 || wBookletType != 0 || dwNupFrame == 0) {
        return;
    }
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // A cell of (0,0)-(2400,3300) is framed from 2,2 to 2396,3296, and its right neighbour starts
    // at 2396 too, so both draw the shared edge in one place. The 2 at the sheet's edge keeps the
    // three-unit pen from being cut off.
    Rectangle(hdc, cell.left == 0 ? 2 : cell.left - 4, cell.top == 0 ? 2 : cell.top - 4,
              cell.right - 4, cell.bottom - 4);
    // The pen must be out of the DC before it can be deleted.
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

bool PageCollection::drawPage(HDC hdc, UINT page, int slot) {
    if (page == 0) {
        return true;
    }
    HENHMETAFILE emf = reader.getPage(page);
    if (!emf) {
        ShowPlayerMessage(nullptr, kMsgPrintFailed);
        return false;
    }
    const Placement at = place(slot);
    RECT pageRect{};
    bRotated = setRotation(hdc, at.target, pageRect);
    // Clip regions are in device units, so they use the unturned target even when a world
    // transform is set.
    hrgnTarget = CreateRectRgnIndirect(&at.target);
    hrgnClip = nullptr;
    if (!(priv16(*devmode, priv::kLayout) & kLayoutPoster)) {
        hrgnClip = CreateRectRgnIndirect(&at.target);
    }
    SelectClipRgn(hdc, hrgnClip);
    if (!reader.bCancelled) {
        drawOverlay(hdc, 2, pageRect);
        drawWatermark(hdc, pageRect, 0);
    }
    int k = 0;
    if (!reader.hasWorldTransforms()) {
        // 16-bit coordinates: halve the page until it fits and let the mapping double it back.
        while (pageRect.left < -32768 || pageRect.top < -32768 || pageRect.right > 32767 ||
               pageRect.bottom > 32767) {
            pageRect.left /= 2;
            pageRect.top /= 2;
            pageRect.right /= 2;
            pageRect.bottom /= 2;
            ++k;
        }
        if (k > 0) {
            SetMapMode(hdc, MM_ANISOTROPIC);
            SetWindowExtEx(hdc, GetDeviceCaps(hdc, HORZRES) >> k, GetDeviceCaps(hdc, VERTRES) >> k,
                           nullptr);
            SetViewportExtEx(hdc, GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES),
                             nullptr);
        }
    }
    if (!reader.bCancelled) {
        playPage(hdc, emf, pageRect);
    }
    if (k > 0) {
        // The closing overlay and watermark passes expect full-size coordinates, so both mapping
        // and rectangle go back first.
        SetMapMode(hdc, MM_TEXT);
        pageRect.left <<= k;
        pageRect.top <<= k;
        pageRect.right <<= k;
        pageRect.bottom <<= k;
    }
    if (!reader.bCancelled) {
        drawOverlay(hdc, 10, pageRect);
        drawWatermark(hdc, pageRect, 8);
    }
    SelectClipRgn(hdc, nullptr);
    if (hrgnClip) {
        DeleteObject(hrgnClip);
        hrgnClip = nullptr;
    }
    if (hrgnTarget) {
        DeleteObject(hrgnTarget);
        hrgnTarget = nullptr;
    }
    // The frame is given in unturned cell coordinates, so the transform has to go before
    // drawFrame.
    if (bRotated) {
        XFORM identity{1, 0, 0, 1, 0, 0};
        SetWorldTransform(hdc, &identity);
    }
    drawFrame(hdc, at.cell);
    return !reader.bCancelled;
}

int PageCollection::playPage(HDC hdc, HENHMETAFILE emf, const RECT& rect) {
    PagePlayParams params;
    params.clip = (priv16(*devmode, priv::kLayout) & kLayoutPoster) ? nullptr : hrgnTarget;
    params.readerKind = reader.kind();
    params.scale = wScale2;
    params.rotated = bRotated;
    params.devmode = devmode;
    params.dcDevmode = dcDevmode.get();
    return playPageThroughFilter(hdc, emf, rect, params);
}

} // namespace orvia::emfplay
