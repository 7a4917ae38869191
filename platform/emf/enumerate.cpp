// Walking a metafile's records: EnumEnhMetaFile, PlayEnhMetaFile and PlayEnhMetaFileRecord.
#include "platform/emf/metafile.h"
#include "platform/emf/player.h"

#include "platform/gdi/internal.h"

#include <algorithm>
#include <cmath>

namespace orvia::emf {
namespace {

// The playbacks running on this thread, found again through their handle tables when a callback
// plays a record.
thread_local std::vector<Playback*> active;

// The match is by address: walk hands the callback pb.objects.data() as its table. Null means the
// table belongs to no playback running on this thread.
Playback* playbackOf(HANDLETABLE* table) {
    for (Playback* pb : active) {
        if (reinterpret_cast<HANDLETABLE*>(pb->objects.data()) == table) {
            return pb;
        }
    }
    return nullptr;
}

// Maps the picture frame (0.01 mm of the reference device) onto `rect`.
void setUpMapping(Playback& pb, const ENHMETAHEADER& h, const RECT* rect) {
    // The micrometre size, where the header has it, is the finer measure of the reference device.
    if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0 && h.szlMicrometers.cx > 0 &&
        h.szlMicrometers.cy > 0) {
        // Pixels times 1000 over micrometres: 1000 pixels across 250000 give 4 pixels per
        // millimetre.
        pb.refPxPerMmX = h.szlDevice.cx * 1000.0 / h.szlMicrometers.cx;
        pb.refPxPerMmY = h.szlDevice.cy * 1000.0 / h.szlMicrometers.cy;
    } else if (h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0 && h.szlDevice.cy > 0 &&
               h.szlMillimeters.cy > 0) {
        pb.refPxPerMmX = double(h.szlDevice.cx) / h.szlMillimeters.cx;
        pb.refPxPerMmY = double(h.szlDevice.cy) / h.szlMillimeters.cy;
    }
    // The frame is in hundredths of a millimetre, hence the 100: an edge at 21000 with 4 pixels
    // per millimetre lies at pixel 840.
    double l = h.rclFrame.left * pb.refPxPerMmX / 100, t = h.rclFrame.top * pb.refPxPerMmY / 100;
    double r = h.rclFrame.right * pb.refPxPerMmX / 100,
           b = h.rclFrame.bottom * pb.refPxPerMmY / 100;
    if (r - l < 1e-6 || b - t < 1e-6) {
        // No usable frame: the bounds in pixels stand for it.
        l = h.rclBounds.left, t = h.rclBounds.top;
        // The bounds include their last pixel, so 0 to 99 must span 100.
        r = h.rclBounds.right + 1.0, b = h.rclBounds.bottom + 1.0;
    }
    if (!rect || r - l < 1e-6 || b - t < 1e-6) {
        pb.frameToTarget = QTransform();
        return;
    }
    double sx = (rect->right - rect->left) / (r - l);
    double sy = (rect->bottom - rect->top) / (b - t);
    // The offset puts the frame's left edge on the rectangle's. A frame from 100 to 300 on a
    // rectangle from 50 to 450 has scale 2 and offset -150, so 100 goes to 50 and 300 to 450.
    pb.frameToTarget = QTransform(sx, 0, 0, sy, rect->left - l * sx, rect->top - t * sy);
}

} // namespace

// Plays or enumerates every record of the metafile; false when the callback stopped it.
BOOL walk(HDC hdc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPARAM data, const RECT* rect) {
    auto mf = metafileOf(emf);
    if (!mf) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Playback pb;
    pb.hdc = hdc;
    // At least one slot, so the table has an address that playbackOf can recognise.
    pb.objects.assign(std::max<std::size_t>(mf->header.nHandles, 1), nullptr);
    int savedLevel = 0;
    gdi::DeviceContext* dc = hdc ? gdi::dcOf(hdc) : nullptr;
    if (hdc && !dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (dc) {
        savedLevel = SaveDC(hdc);
        if (dc->st.graphicsMode == GM_ADVANCED) {
            pb.targetWorld = dc->st.world;
        }
        // The page transform is taken with the mode briefly set to GM_COMPATIBLE, as the world
        // transform is held separately in targetWorld. The second swap puts the DC's own state
        // back.
        gdi::DcState plain = dc->st;
        plain.graphicsMode = GM_COMPATIBLE;
        std::swap(plain, dc->st);
        pb.targetPage = dc->pageTransform();
        std::swap(plain, dc->st);
        pb.startClip = dc->st.clip;
        setUpMapping(pb, mf->header, rect);
        pb.applyTransform();
    }
    active.push_back(&pb);
    BOOL result = TRUE;
    const std::vector<BYTE>& bytes = mf->bytes;
    std::size_t at = 0;
    // Eight bytes are the type and size read below. The walk advances by the record's own size, so
    // it relies on the size rules emf.h gives for metafile handles.
    while (at + 8 <= bytes.size()) {
        auto* record = reinterpret_cast<const ENHMETARECORD*>(bytes.data() + at);
        DWORD size = readAt<DWORD>(bytes.data(), at + 4);
        // With a callback nothing is played here; the callback may do so through
        // PlayEnhMetaFileRecord.
        if (proc) {
            if (!proc(hdc, reinterpret_cast<HANDLETABLE*>(pb.objects.data()), record,
                      int(pb.objects.size()), data)) {
                result = FALSE;
                break;
            }
        } else {
            playRecord(pb, RecordView(bytes.data() + at, size));
        }
        // Tested after the record was handled, so the end record also reaches the callback.
        if (readAt<DWORD>(bytes.data(), at) == EMR_EOF) {
            break;
        }
        at += size;
    }
    active.erase(std::find(active.begin(), active.end(), &pb));
    // The DC goes back to its saved state first, so that it no longer has the playback's objects
    // selected when they are deleted.
    if (dc) {
        RestoreDC(hdc, savedLevel);
    }
    for (HGDIOBJ o : pb.objects) {
        if (o) {
            DeleteObject(o);
        }
    }
    return result;
}

} // namespace orvia::emf

using namespace orvia::emf;

BOOL EnumEnhMetaFile(HDC hdc, HENHMETAFILE emf, ENHMFENUMPROC proc, LPVOID data, const RECT* rect) {
    // Refused here because walk takes a null callback to mean playing. A null hdc is allowed, and
    // walk then sets up no mapping.
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return walk(hdc, emf, proc, reinterpret_cast<LPARAM>(data), rect);
}

BOOL PlayEnhMetaFile(HDC hdc, HENHMETAFILE emf, const RECT* rect) {
    if (!hdc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return walk(hdc, emf, nullptr, 0, rect);
}

BOOL PlayEnhMetaFileRecord(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, UINT objects) {
    if (!hdc || !record) {
        return FALSE;
    }
    DWORD size = record->nSize;
    if (size < 8 || size % 4) {
        return FALSE;
    }
    // The DC must match as well; the record then shares the mapping and objects of the records
    // before it.
    if (Playback* pb = playbackOf(table); pb && pb->hdc == hdc) {
        playRecord(*pb, RecordView(reinterpret_cast<const BYTE*>(record), size));
        return TRUE;
    }
    // Outside an enumeration: the caller's table, no mapping.
    Playback pb;
    pb.hdc = hdc;
    if (table) {
        pb.objects.assign(table->objectHandle, table->objectHandle + objects);
    }
    playRecord(pb, RecordView(reinterpret_cast<const BYTE*>(record), size));
    if (table) {
        // Copied back so that the caller's table shows objects the record created or removed,
        // ready for the next call.
        std::copy(pb.objects.begin(), pb.objects.end(), table->objectHandle);
    }
    return TRUE;
}
