// Installable options (item 37), composed from the items of the option kinds.
#include "driver/devmode/paper_fields.h"
#include "driver/devmode/paper_items.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace orvia::devmode::paper {
namespace {

// ---------------------------------------------------------------------------------------
// Item 37: installable options, composed from the items of the option kinds.

// Asks another item of the same model into a buffer of its own (two-call
// protocol).
bool askItem(const Query& q, int item, int infoType, std::vector<std::uint8_t>& buf, DWORD& count) {
    // The first call, with no buffer, asks only for the size; the second fills a buffer of that
    // size. Key 0 asks for the records of every id. True means at least one record, which lets
    // optionRecords divide the buffer size by the count.
    DWORD size = 0;
    count = 0;
    if (getPrinterInfo(q.image.base(), item, 0, infoType, nullptr, &size, &count) != 0 || size == 0)
        return false;
    buf.assign(size, 0);
    return getPrinterInfo(q.image.base(), item, 0, infoType, buf.data(), &size, &count) == 0 &&
           count > 0;
}

// Record `index` of an answer of records of `stride` bytes read as R (zero when
// it lies outside the answer).
template <class R>
R recordAt(const std::vector<std::uint8_t>& b, size_t index, size_t stride = sizeof(R)) {
    // The whole of R must fit: index 2 with stride 16 and a 12-byte R needs 44 bytes. A count
    // larger than the data therefore yields zero records, not a read past the buffer.
    R r{};
    if (index * stride + sizeof(R) <= b.size())
        std::memcpy(&r, b.data() + index * stride, sizeof(R));
    return r;
}

// What item 37 takes from every record of the kinds it asks: the first two
// fields and the u32 at offset 8.
struct OptionHead {
    WORD wId;
    WORD wAmount;
    // Bytes 4 to 7 of the source record hold the place so that dwState lands at offset 8; they are
    // not passed on.
    DWORD dwSkipped;
    DWORD dwState; // 8
};
// recordAt copies raw answer bytes over this struct, so a layout change here would silently shift
// the state.
static_assert(sizeof(OptionHead) == 12 && offsetof(OptionHead, dwState) == 8);

// Appends the options of one kind to recs. A kind whose item gives no answer, or that the switch
// doesn't list, adds nothing and raises no error, so item37 goes on with the next kind.
void optionRecords(const Query& q, std::uint32_t kind, SubRecords& recs) {
    auto emit = [&](std::uint32_t id, std::uint32_t amount, std::uint32_t state) {
        if (Rec* r = recs.next(16, true))
            r->fill<MDINSTALLEDOPTION>([&](MDINSTALLEDOPTION& o) {
                o.wKind = WORD(kind), o.wId = WORD(id), o.wAmount = WORD(amount);
                o.dwState = state;
            });
    };
    std::vector<std::uint8_t> buf;
    DWORD count = 0;
    switch (kind) {
    case 25:
        if (askItem(q, 25, 1, buf, count)) {
            auto duplex = recordAt<MDDUPLEXINFO>(buf, 0);
            std::uint32_t flags = duplex.dwFlags;
            // Bit 0 stays in place and bit 6 moves down to bit 1: flags 0x41 give state 3, flags
            // 0x40 give state 2.
            emit(25, duplex.wItem20, (flags & 1) | ((flags >> 6) & 1) << 1);
        }
        return;
    case 26: {
        if (!askItem(q, 26, 2, buf, count))
            return;
        std::vector<std::uint8_t> states;
        DWORD stateCount = 0;
        // The result is ignored on purpose of the flow below: a model without tray states still
        // lists its trays, with state 0.
        askItem(q, 26, 8, states, stateCount);
        for (DWORD u = 0; u < count; ++u) {
            auto unit = recordAt<MDOPTIONUNIT>(buf, u);
            for (std::uint16_t t = 0; t < unit.wTrays && t < 4; ++t) {
                WORD trayId = unit.wTrayIds[t];
                std::uint32_t state = 0;
                // Tray and unit id must both agree, since a tray id alone need not be unique
                // across units. The loop doesn't stop at a match, so the last matching state wins.
                for (DWORD s = 0; s < stateCount; ++s) {
                    auto tray = recordAt<MDTRAYSTATE>(states, s);
                    if (tray.wTrayId == trayId && tray.wUnitId == unit.wId)
                        state = tray.dwState;
                }
                emit(trayId, unit.wKind, state);
            }
        }
        return;
    }
    case 27:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36: {
        // For items 35 and 36 type 1 is a single head record and the elements come under type 2;
        // items 32 and 33 list their elements under type 1.
        int type = kind == 34 || kind == 35 || kind == 36 ? 2 : 1;
        if (!askItem(q, int(kind), type, buf, count))
            return;
        // The record size is derived from the answer, so kinds with different sizes share this
        // loop: 48 bytes for 3 records give a stride of 16.
        size_t recSize = buf.size() / count;
        for (DWORD i = 0; i < count; ++i) {
            auto head = recordAt<OptionHead>(buf, i, recSize);
            emit(head.wId, head.wAmount, head.dwState);
        }
        return;
    }
    default:
        return;
    }
}

} // namespace

// The item is a count of groups, each a count k followed by k kinds. Type 1 answers the kinds
// themselves, type 2 the options found for each kind.
DWORD item37(const Query& q) {
    if (q.infoType != 1 && q.infoType != 2)
        return q.setCount(0), kNoPaperType;
    Walker w = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(w.u32());
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    // Every group has at least its own count word, so n words are the least the file must hold;
    // 4ull keeps the product from wrapping.
    if (!w.has(4ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    bool matched = false;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t k = w.u32();
        if (w.failed() || !w.has(4ull * k))
            return q.setCount(0), ERROR_INVALID_DATA;
        for (std::uint32_t j = 0; j < k; ++j) {
            std::uint32_t kind = w.peek(j);
            if (q.key != 0 && !keyMatches(q.key, kind, KeyMatch::SignExtended, 0))
                continue;
            // Set before any record is made, so a listed kind without options is not reported as
            // ERROR_NOT_FOUND.
            matched = true;
            if (q.infoType == 1) {
                if (Rec* r = recs.next(4, true))
                    r->fill<MDWORDVALUE>([&](MDWORDVALUE& k) { k.wValue = WORD(kind); });
            } else {
                optionRecords(q, kind, recs);
            }
        }
        // peek left the walker at the first kind, so the whole group is passed here, whether or
        // not its kinds matched.
        w.skip(k);
    }
    if (q.key != 0 && !matched)
        return q.setCount(0), ERROR_NOT_FOUND;
    return recs.finishOr(ERROR_SUCCESS);
}

} // namespace orvia::devmode::paper
