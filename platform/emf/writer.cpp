/*
 * Packs records into one growing byte buffer whose front is reserved by the constructor for the
 * header and padded description. Each appended record is padded and counted, and finish adds the
 * end record before filling in the front, because the total size and record count are settled only
 * then.
 */
#include "platform/emf/writer.h"

#include <algorithm>

namespace orvia::emf {

EmfWriter::EmfWriter(SIZE device, SIZE micrometres, const RECT& frame, std::u16string description)
    : frame_(frame), device_(device), micrometres_(micrometres),
      description_(std::move(description)) {
    std::size_t descBytes = (description_.size() * 2 + 3) / 4 * 4;
    bytes_.assign(sizeof(ENHMETAHEADER) + descBytes, 0);
}

void EmfWriter::record(DWORD type, std::span<const BYTE> body) {
    // Rounds the body up to a multiple of 4: 5 bytes take 8, so the record is 16 long.
    std::size_t size = 8 + (body.size() + 3) / 4 * 4;
    std::size_t at = bytes_.size();
    bytes_.resize(at + size, 0);
    DWORD head[2] = {type, DWORD(size)};
    std::memcpy(bytes_.data() + at, head, 8);
    if (!body.empty()) {
        std::memcpy(bytes_.data() + at + 8, body.data(), body.size());
    }
    ++records_;
}

void EmfWriter::record(DWORD type, std::initializer_list<std::int32_t> values) {
    std::vector<std::int32_t> v(values);
    record(type, std::span<const BYTE>(reinterpret_cast<const BYTE*>(v.data()), v.size() * 4));
}

void EmfWriter::touch(const RECT& r) {
    RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
           std::max(r.top, r.bottom)};
    // The first rectangle replaces the empty starting bounds; merging with them would stretch the
    // result to the origin.
    if (!drew_) {
        bounds_ = n;
        drew_ = true;
        return;
    }
    bounds_.left = std::min(bounds_.left, n.left);
    bounds_.top = std::min(bounds_.top, n.top);
    bounds_.right = std::max(bounds_.right, n.right);
    bounds_.bottom = std::max(bounds_.bottom, n.bottom);
}

std::u16string EmfWriter::unitsOf(std::string_view bytes) {
    // An odd last byte is dropped.
    std::u16string out(bytes.size() / 2, u'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

std::vector<BYTE> EmfWriter::finish() {
    // End record: no palette, the palette offset, and its own size last.
    record(EMR_EOF, {0, 16, 20});
    ENHMETAHEADER h{};
    h.iType = EMR_HEADER;
    h.nSize = DWORD(sizeof(ENHMETAHEADER) + (description_.size() * 2 + 3) / 4 * 4);
    h.rclBounds = bounds_;
    h.rclFrame = frame_;
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    // Read after the end record is appended, so the total includes it.
    h.nBytes = DWORD(bytes_.size());
    h.nRecords = records_;
    h.nHandles = handles_;
    h.nDescription = DWORD(description_.size());
    h.offDescription = description_.empty() ? 0 : DWORD(sizeof(ENHMETAHEADER));
    h.szlDevice = device_;
    // Rounds to the nearest millimetre: 50800 micrometres become 51.
    h.szlMillimeters = {(micrometres_.cx + 500) / 1000, (micrometres_.cy + 500) / 1000};
    h.szlMicrometers = micrometres_;
    std::memcpy(bytes_.data(), &h, sizeof h);
    std::memcpy(bytes_.data() + sizeof h, description_.data(), description_.size() * 2);
    return std::move(bytes_);
}

} // namespace orvia::emf
