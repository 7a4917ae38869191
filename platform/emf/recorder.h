// The recorder behind a recording DC, shared by the files that write its records.
#pragma once

#include "platform/emf/metafile.h"
#include "platform/emf/writer.h"

#include "platform/gdi/internal.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvia::emf::recording {

using gdi::DcState;
using gdi::DeviceContext;
using gdi::RecordedCall;
using gdi::RecordedOp;

// The span views v itself and copies nothing, so v must outlive every use of it.
template <class T> std::span<const BYTE> bytesOf(const T& v) {
    return {reinterpret_cast<const BYTE*>(&v), sizeof v};
}

// With n at 0 nothing is added, so the empty header and bits of a record without a source can be
// passed as they are. p must not point into out, since the insertion may move its storage.
inline void append(std::vector<BYTE>& out, const void* p, std::size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
}
// Copies the object's bytes as they lie in memory, so T has to be a plain struct or array without
// pointers. An array goes in whole: two DWORDs add 8 bytes.
template <class T> void append(std::vector<BYTE>& out, const T& v) {
    append(out, &v, sizeof v);
}
// Rounds the length up to a multiple of 4 with zero bytes: 46 becomes 48, and 48 stays 48.
inline void pad4(std::vector<BYTE>& out) {
    out.resize((out.size() + 3) / 4 * 4, 0);
}

// What the picture's records have set so far.
struct PictureState {
    DcState st;
    QTransform world;
    // A stock object is named by its number with STOCK_OBJECT_FLAG set and needs no record to
    // create it. These three are what a new DC has selected.
    DWORD pen{STOCK_OBJECT_FLAG | BLACK_PEN};
    DWORD brush{STOCK_OBJECT_FLAG | WHITE_BRUSH};
    DWORD font{STOCK_OBJECT_FLAG | SYSTEM_FONT};
};

// The pixel records share one path: pack the DIB, fill the fixed part with offsets to it, pass the
// drawn rectangle to touchLogical, then give the body to writer_. A DIB that can't be packed ends
// the call before the last two steps, so no record is written for it.
class Recorder final : public gdi::DcRecorder {
public:
    Recorder(SIZE device, SIZE mm, SIZE um, std::optional<RECT> frame, std::u16string description,
             std::string fileName)
        : writer_(device, um, frame.value_or(RECT{0, 0, 0, 0}), std::move(description)),
          frame_(frame), fileName_(std::move(fileName)), device_(device), um_(um) {
        state_.st = DcState{};
        state_.st.mapMode = MM_TEXT;
    }

    BOOL record(HDC hdc, const RecordedCall& c) override;
    std::vector<BYTE> finish();
    const std::string& fileName() const { return fileName_; }

private:
    void sync(HDC hdc, DeviceContext& dc, bool position);
    void syncObjects(DeviceContext& dc);
    DWORD indexFor(HGDIOBJ object, DeviceContext& dc);
    DWORD newIndex();
    void selectIndex(DWORD index, DWORD& current);
    void syncClip(DeviceContext& dc);
    void touchLogical(DeviceContext& dc, QRectF logical);
    void touchPoints(DeviceContext& dc, const POINT* pts, int n);
    void polyRecord(DWORD type32, DWORD type16, const POINT* pts, int n);
    void bitsRecord(DeviceContext& dc, const RecordedCall& c);
    bool sourceRecord(DeviceContext& dc, const RecordedCall& c);
    bool maskRecord(DeviceContext& dc, const RecordedCall& c);
    bool transparentRecord(DeviceContext& dc, const RecordedCall& c);
    // A record of a fixed part followed by a DIB's header and bits.
    template <class T>
    void recordWithDib(DWORD type, const T& fixed, const std::vector<BYTE>& header,
                       const std::vector<BYTE>& data) {
        // The order is fixed by the offsets already stored in `fixed`: the header directly behind
        // the fixed part, the bits directly behind the header. Callers count them from 8 + sizeof
        // fixed, as the record's type and size come before this body.
        std::vector<BYTE> body;
        append(body, fixed);
        append(body, header.data(), header.size());
        append(body, data.data(), data.size());
        writer_.record(type, body);
    }
    void gradientRecord(DeviceContext& dc, const RecordedCall& c);
    void textRecord(DeviceContext& dc, const RecordedCall& c);

    EmfWriter writer_;
    // Stays empty when the caller gave no frame, while writer_ then gets an all-zero rectangle.
    std::optional<RECT> frame_;
    std::string fileName_;
    SIZE device_;
    SIZE um_;
    PictureState state_;
    bool stateWritten_{false};
    std::optional<QRegion> clip_;
    POINT current_{0, 0};
    struct Recorded {
        DWORD index;
        std::vector<BYTE> content;
    };
    std::map<HGDIOBJ, Recorded> objects_;
    std::vector<DWORD> freeIndices_;
    DWORD lastIndex_{0};
};

} // namespace orvia::emf::recording
