// Duplex (item 25).
#include "driver/devmode/paper_fields.h"
#include "driver/devmode/paper_items.h"

namespace orvia::devmode::paper {
namespace {

// ---------------------------------------------------------------------------------------
// Item 25: duplex.

std::uint32_t duplexVariantSlots(std::uint32_t v) {
    // Length of one record in dwords, which grew twice: 20 slots (80 bytes), 21 from 0x0111 (84
    // bytes) and 22 from 0x012A (88 bytes). Every offset past the first record depends on it.
    return v >= 0x012A ? 22 : v >= 0x0111 ? 21 : 20;
}

} // namespace

DWORD item25(const Query& q) {
    const std::uint32_t v = q.version();
    static constexpr std::uint32_t kFrom[] = {0, 0x0101, 0x010B, 0x0111, 0x011A, 0x012A};
    static constexpr std::uint32_t kSize[] = {0, 24, 72, 6, 8, 8};
    // The range test on infoType comes first because it guards the index into kFrom. Type 5, for
    // example, is answered only from version 0x012A, the first whose records have slot 21.
    if (q.infoType < 1 || q.infoType > 5 || v < kFrom[q.infoType])
        return q.setCount(0), kNoPaperType;
    Walker head = q.at(24);
    std::int32_t n = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    // The count is read as signed, so a negative one ends here like zero, and the casts to
    // unsigned below see only positive values.
    if (n <= 0)
        return q.setCount(0), kNoPaperType;
    const std::uint32_t slots = duplexVariantSlots(v);
    // The whole table must fit, whichever type is asked for. The 64-bit product cannot wrap: 3
    // records at 0x012A need 4 * 22 * 3 = 264 bytes.
    if (!head.has(4ull * slots * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    if (q.infoType == 1)
        return answerSingle(q, 24, false, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDDUPLEXINFO>([&](MDDUPLEXINFO& d) {
                d.dwFlags = w.u32();
                for (DWORD& v : d.dwItem)
                    v = w.u32();
                d.wItem20 = WORD(w.u32());
            });
            return !w.failed();
        });
    if (q.infoType == 4)
        return answerSingle(q, 8, true, [&](Rec& r) {
            Walker w = head;
            // The margins follow the last record. skip counts dwords while has and bytes count
            // bytes, hence no factor 4 here. The table check above does not cover the margins, so
            // failed() has to.
            w.skip(std::uint64_t(slots) * std::uint32_t(n));
            r.fill<MDDUPLEXMARGINS>([&](MDDUPLEXMARGINS& m) {
                for (WORD& v : m.wMargins)
                    v = WORD(w.u32());
            });
            return !w.failed();
        });
    return answerElements(q, head, n, kSize[q.infoType], true, KeyMatch::SignExtended,
                          [](const Query& q, Walker& w, Rec* r) {
                              const std::uint32_t slots = duplexVariantSlots(q.version());
                              const std::uint8_t* p = w.bytes(4ull * slots);
                              if (!p)
                                  return false;
                              if (r) {
                                  // Slots that an older record lacks stay zero, so type 3 answers
                                  // wValue84 as 0 before version 0x012A.
                                  std::uint32_t s[22] = {};
                                  std::memcpy(s, p, 4ull * slots);
                                  // s[i] is the slot at el+4i.
                                  switch (q.infoType) {
                                  case 2:
                                      r->fill<MDDUPLEXMODE>([&](MDDUPLEXMODE& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue12 = WORD(s[3]), d.wValue16 = WORD(s[4]);
                                          putText(d.szName, p + 20, 32);
                                          // The second name fills bytes 52 to 83, so it needs the
                                          // 21-slot record; with 80 bytes the copy would run into
                                          // the next record.
                                          if (slots * 4 >= 84)
                                              putText(d.szName2, p + 52, 32);
                                      });
                                      break;
                                  case 3:
                                      r->fill<MDDUPLEXORDER>([&](MDDUPLEXORDER& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue84 = WORD(s[21]);
                                      });
                                      break;
                                  case 5:
                                      r->fill<MDDUPLEXFLAGS>([&](MDDUPLEXFLAGS& d) {
                                          d.wId = WORD(s[0]), d.wValue4 = WORD(s[1]);
                                          d.wValue8 = WORD(s[2]), d.wValue84 = WORD(s[21]);
                                      });
                                      break;
                                  }
                              }
                              // Step over the record even when r is null and nothing is stored, or
                              // the next call would read the same record again.
                              w.skip(slots);
                              return true;
                          });
}

} // namespace orvia::devmode::paper
