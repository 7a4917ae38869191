// Builds metafile bytes record by record: the header first, the end record and the header's
// totals at the finish. Readers of other makers open what it writes: the description length
// counts 16-bit units and the end record holds its own size.
#pragma once

#include "platform/emf/records.h"

#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orvia::emf {

class EmfWriter {
public:
    // `device` in pixels and `micrometres` describe the reference device; `frame` is in 0.01 mm.
    EmfWriter(SIZE device, SIZE micrometres, const RECT& frame, std::u16string description);

    // Appends a record of `type` with the given bytes after type and size, zero-padded to 4.
    void record(DWORD type, std::span<const BYTE> body);
    void record(DWORD type, const std::vector<BYTE>& body) {
        record(type, std::span<const BYTE>(body));
    }
    // A record whose body is one fixed-layout structure.
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void record(DWORD type, const T& fixed) {
        record(type, std::span<const BYTE>(reinterpret_cast<const BYTE*>(&fixed), sizeof fixed));
    }
    void record(DWORD type, std::initializer_list<std::int32_t> values);

    // Widens the bounds (inclusive device pixels) by a drawn rectangle.
    void touch(const RECT& r);
    void setFrame(const RECT& frame) { frame_ = frame; }
    bool drew() const { return drew_; }
    RECT bounds() const { return bounds_; }
    void setHandles(WORD handles) { handles_ = handles; }

    // A description given as bytes (an even count), stored as they are: its length is counted
    // in 16-bit units, half the bytes.
    static std::u16string unitsOf(std::string_view bytes);

    // The end record and the header's totals; the writer is spent afterwards.
    std::vector<BYTE> finish();

private:
    std::vector<BYTE> bytes_;
    DWORD records_{1};
    WORD handles_{1};
    RECT bounds_{0, 0, -1, -1};
    bool drew_{false};
    RECT frame_;
    SIZE device_;
    SIZE micrometres_;
    std::u16string description_;
};

} // namespace orvia::emf
