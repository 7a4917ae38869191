// The list items of the model: modules, texts, punch and staple positions, amounts, memory,
// resolutions, qualities, patterns, halftones, font substitution, feature tables and value
// lists. Each element is walked slot by slot from its start to the next element.
#include "driver/devmode/answer_records.h"
#include "driver/devmode/query.h"
#include "driver/include/drvdata.h"

#include <algorithm>

namespace orvia::devmode {
namespace {

// The same code that countPositive gives for an empty list, so a caller can't tell an unknown info
// type from a list without elements.
constexpr DWORD kNoType = ERROR_NOT_SUPPORTED;

// Reads the count slot at item offset `countAt` and walks elements from `firstAt`.
DWORD elements(const Query& q, std::uint32_t countAt, std::uint32_t firstAt, std::uint32_t recSize,
               bool clear, KeyMatch match, ElementFn fn, bool sizeAlwaysAll = false) {
    // Both offsets are in bytes from the start of the item. They are separate because head slots
    // may lie between count and list: item42 has its count at 0, the default at 4 and the elements
    // at 8.
    Walker c = q.at(countAt);
    std::int32_t n = static_cast<std::int32_t>(c.u32());
    if (c.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    // The callback must leave the walker at the end of its element even when it gets a null
    // record, because the next element is read from there.
    return answerElements(q, q.at(firstAt), n, recSize, clear, match, fn, sizeAlwaysAll);
}

// The count slot at `countAt` must be positive before a head record is answered.
bool countPositive(const Query& q, std::uint32_t countAt, DWORD& result) {
    // Writes result only when it returns false; callers read it only in that case. The count is
    // taken as signed, so 0xFFFFFFFF is -1 and treated as an empty list.
    Walker c = q.at(countAt);
    std::int32_t n = static_cast<std::int32_t>(c.u32());
    if (c.failed()) {
        q.setCount(0);
        result = ERROR_INVALID_DATA;
        return false;
    }
    if (n <= 0) {
        q.setCount(0);
        result = ERROR_NOT_SUPPORTED;
        return false;
    }
    return true;
}

// The text field of `width` bytes at the walker (null, and the walk failed, when the file
// ends first); the walker moves past it.
const std::uint8_t* takeText(Walker& w, std::uint32_t width) {
    // The pointer must be taken before the skip, since it refers to the walker's current position.
    const std::uint8_t* src = w.bytes(width);
    w.skipBytes(width);
    return src;
}

// Copies a text field taken from the file, when there was one, into the record's field.
template <std::size_t N>
void putTextIf(char (&field)[N], const std::uint8_t* src, std::uint32_t width) {
    if (src)
        putText(field, src, width);
}

// Fills the record at `rec`, when there is one, as R.
template <class R, class Filler> void fillIf(Rec* rec, Filler filler) {
    // The filler doesn't run for a null record. In the list callbacks the slots are therefore read
    // before this call; a read inside the filler would leave the walker short for elements that
    // are not answered.
    if (rec)
        rec->fill<R>(filler);
}

// An element is 24 bytes in the file (id, subtype, 16 bytes of name) and becomes a 40-byte record.
DWORD item7(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 40, true, KeyMatch::Low16, [](const Query&, Walker& w, Rec* r) {
        // Declarators are evaluated one after the other, so the slots are read in file order. The
        // same reads written as function arguments would have no fixed order.
        std::uint32_t id = w.u32(), subtype = w.u32();
        const std::uint8_t* name = takeText(w, 16);
        fillIf<MDMODULEINFO>(r, [&](MDMODULEINFO& m) {
            m.wId = WORD(id);
            m.dwSubtype = subtype;
            if (name)
                putText(m.szName, 16, name, 16);
        });
        return true;
    });
}

// The elements vary in length: id, text length, then the text. A text of 12 bytes makes an element
// of 20, so an element can be found only by walking those before it.
DWORD item18(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 256, true, KeyMatch::SignExtended,
                    [](const Query&, Walker& w, Rec* r) {
                        std::uint32_t id = w.u32(), length = w.u32();
                        if (r) {
                            // Only an answered element needs the text pointer; the skip below is
                            // done for every element.
                            const std::uint8_t* text = w.bytes(length);
                            r->fill<MDTEXTINFO>([&](MDTEXTINFO& t) {
                                t.wId = WORD(id);
                                // An empty or missing text leaves szText as the record was handed
                                // in.
                                if (length && text)
                                    putText(t.szText, text, length);
                            });
                        }
                        // Moves by exactly the stored length, without the rounding to four bytes
                        // that item43 applies to its patterns.
                        w.skipBytes(length);
                        return true;
                    });
}

// Five slots of the file go into a 16-byte record, so all but one are cut to 16 bits. The numbers
// in the field names are the slot offsets: wValue16 is the fifth slot, d, and dwValue12 the
// fourth, c.
DWORD item32(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 16, true, KeyMatch::SignExtended, [](const Query&, Walker& w, Rec* r) {
        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32(), d = w.u32();
        fillIf<MDPUNCHINFO>(r, [&](MDPUNCHINFO& p) {
            p.wId = WORD(id), p.wValue4 = WORD(a), p.wValue8 = WORD(b), p.wValue16 = WORD(d);
            p.dwValue12 = c;
        });
        return true;
    });
}

// Item 37 reads the first 12 bytes of these records as its OptionHead, as it does for item 32 and
// for type 2 of items 35 and 36. The record layouts can't be changed without looking there.
DWORD item33(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 16, true, KeyMatch::SignExtended, [](const Query&, Walker& w, Rec* r) {
        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32();
        fillIf<MDSTAPLEINFO>(r, [&](MDSTAPLEINFO& p) {
            p.wId = WORD(id), p.wValue4 = WORD(a), p.wValue12 = WORD(c);
            p.dwValue8 = b;
        });
        return true;
    });
}

// The item starts with one value, has its count at offset 4 and its elements from offset 8. Type 1
// answers the leading value, type 2 the elements.
DWORD item35(const Query& q) {
    DWORD result;
    if (q.infoType == 1) {
        // The head is answered only when the list has elements; a model with an empty list reports
        // type 1 as unsupported too.
        if (!countPositive(q, 4, result))
            return result;
        return answerSingle(q, 4, true, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& base) { base.dwValue = w.u32(); });
            // The read is checked once, after the fill: false tells answerSingle that the file
            // ended before the slot.
            return !w.failed();
        });
    }
    if (q.infoType != 2)
        return q.setCount(0), kNoType;
    // The elements have the same four slots as those of item33 and use the same record type.
    return elements(q, 4, 8, 16, true, KeyMatch::SignExtended, [](const Query&, Walker& w, Rec* r) {
        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32();
        fillIf<MDSTAPLEINFO>(r, [&](MDSTAPLEINFO& p) {
            p.wId = WORD(id), p.wValue4 = WORD(a), p.wValue12 = WORD(c);
            p.dwValue8 = b;
        });
        return true;
    });
}

// Five words come before the count at offset 20, and the elements follow from 24. Type 1 answers
// the words, type 2 the elements.
DWORD item36(const Query& q) {
    DWORD result;
    if (q.infoType == 1) {
        if (!countPositive(q, 20, result))
            return result;
        // The last four bytes of the record are left as the caller's buffer held them.
        return answerSingle(q, 24, false, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDMEMORYINFO>([&](MDMEMORYINFO& m) {
                // Copies the head words in file order; the array's length decides how many. With
                // the last four of the 24 bytes left alone that is 20 bytes, just up to the count
                // slot.
                for (DWORD& v : m.dwItem)
                    v = w.u32();
            });
            return !w.failed();
        });
    }
    if (q.infoType != 2)
        return q.setCount(0), kNoType;
    return elements(q, 20, 24, 16, true, KeyMatch::SignExtended,
                    [](const Query&, Walker& w, Rec* r) {
                        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32();
                        fillIf<MDMEMORYENTRY>(r, [&](MDMEMORYENTRY& m) {
                            m.wId = WORD(id), m.wValue4 = WORD(a), m.wValue8 = WORD(b);
                            m.dwValue12 = c;
                        });
                        return true;
                    });
}

// The head is count, a value and the default id; entries of id, x and y follow from offset 12.
// Type 1 answers the default with its resolution looked up, type 2 the entries.
DWORD item41(const Query& q) {
    DWORD result;
    if (q.infoType == 1) {
        if (!countPositive(q, 0, result))
            return result;
        return answerSingle(q, 16, true, [&](Rec& r) {
            Walker head = q.at(0);
            std::uint32_t n = head.u32(), value = head.u32(), def = head.u32();
            // The loop below peeks at up to 3 * n words, so their presence is checked first: two
            // entries need 24 bytes. The 64-bit factor keeps a large count from wrapping to a
            // small size.
            if (head.failed() || !head.has(12ull * n))
                return false;
            r.fill<MDRESOLUTIONINFO>([&](MDRESOLUTIONINFO& res) {
                res.dwId = def;
                res.dwValue = value;
                for (std::uint32_t i = 0; i < n; ++i) {
                    // With default 2 and the entries (1, 600, 600) and (2, 1200, 1200), the match
                    // is at i = 1, and words 4 and 5 give 1200 by 1200. If no entry has the
                    // default id, the two dpi fields are not written.
                    if (head.peek(3 * i) == def) {
                        res.dwXdpi = head.peek(3 * i + 1);
                        res.dwYdpi = head.peek(3 * i + 2);
                        break;
                    }
                }
            });
            return true;
        });
    }
    if (q.infoType != 2)
        return q.setCount(0), kNoType;
    // Unlike most lists here, the id is kept at its full 32 bits.
    return elements(q, 0, 12, 16, true, KeyMatch::SignExtended,
                    [](const Query&, Walker& w, Rec* r) {
                        std::uint32_t id = w.u32(), x = w.u32(), y = w.u32();
                        fillIf<MDRESOLUTIONENTRY>(r, [&](MDRESOLUTIONENTRY& res) {
                            res.dwId = id, res.dwXdpi = x, res.dwYdpi = y;
                        });
                        return true;
                    });
}

// Flags, a count and the ids come first; type 3 also reads what follows the ids, so its offsets
// depend on the count.
DWORD item46(const Query& q) {
    DWORD result;
    switch (q.infoType) {
    case 1:
        if (!countPositive(q, 4, result))
            return result;
        return answerSingle(q, 4, true, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& flags) { flags.dwValue = w.u32(); });
            return !w.failed();
        });
    case 2:
        return elements(q, 4, 8, 2, true, KeyMatch::SignExtended,
                        [](const Query&, Walker& w, Rec* r) {
                            std::uint32_t id = w.u32();
                            fillIf<MDWORDVALUE>(r, [&](MDWORDVALUE& e) { e.wValue = WORD(id); });
                            return true;
                        });
    case 3:
        // The slots after the id list are read only from model version 0x012B on.
        if (q.version() < 0x012B)
            return q.setCount(0), kNoType;
        if (!countPositive(q, 4, result))
            return result;
        // The four fields make up the whole record: 4 + 4 + 32 + 32 = 72 bytes.
        return answerSingle(q, 72, false, [&](Rec& r) {
            // Carries the outcome out of the filler, because the walker lives inside it.
            bool ok = false;
            r.fill<MDIDLISTNAMES>([&](MDIDLISTNAMES& names) {
                Walker w = q.at(0);
                names.dwFlags = w.u32();
                std::uint32_t n = w.u32();
                // Passes the ids to reach the tail: with three ids it starts at offset 20, and the
                // names follow at 24 and 56.
                w.skip(n);
                names.dwAfterList = w.u32();
                putTextIf(names.szName, takeText(w, 32), 32);
                putTextIf(names.szName2, takeText(w, 32), 32);
                ok = !w.failed();
            });
            return ok;
        });
    default:
        return q.setCount(0), kNoType;
    }
}

// Flags, default and count fill the first 12 bytes, and the labels follow. Type 1 answers flags
// and default, type 2 the labels.
DWORD item53(const Query& q) {
    DWORD result;
    if (q.infoType == 1) {
        if (!countPositive(q, 8, result))
            return result;
        // The two fields take six of the eight bytes, and the record is not cleared first, so the
        // rest stays as the caller's buffer held it.
        return answerSingle(q, 8, false, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDLABELLISTINFO>([&](MDLABELLISTINFO& l) {
                l.dwFlags = w.u32();
                l.wDefault = WORD(w.u32());
            });
            return !w.failed();
        });
    }
    if (q.infoType != 2)
        return q.setCount(0), kNoType;
    return elements(q, 8, 12, 40, true, KeyMatch::SignExtended,
                    [](const Query&, Walker& w, Rec* r) {
                        // An element is 48 bytes, four words and a 32-byte label. The words are
                        // cut to 16 bits each, which gives the 40-byte record.
                        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32();
                        const std::uint8_t* label = takeText(w, 32);
                        fillIf<MDLABELENTRY>(r, [&](MDLABELENTRY& l) {
                            l.wId = WORD(id), l.wValue4 = WORD(a), l.wValue8 = WORD(b);
                            l.wValue12 = WORD(c);
                            putTextIf(l.szLabel, label, 32);
                        });
                        return true;
                    });
}

// Two words precede the count at offset 8. Type 1 answers the first, type 2 both, and type 3 the
// named values from offset 12.
DWORD item51(const Query& q) {
    DWORD result;
    if (q.infoType == 1 || q.infoType == 2) {
        if (!countPositive(q, 8, result))
            return result;
        std::uint32_t recSize = q.infoType == 1 ? 4 : 8;
        return answerSingle(q, recSize, true, [&](Rec& r) {
            Walker w = q.at(0);
            if (recSize == 8)
                r.fill<MDDWORDPAIR>(
                    [&](MDDWORDPAIR& p) { p.dwFirst = w.u32(), p.dwSecond = w.u32(); });
            else
                r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& v) { v.dwValue = w.u32(); });
            return !w.failed();
        });
    }
    if (q.infoType != 3)
        return q.setCount(0), kNoType;
    // These elements carry no id slot, only a value and a 16-byte name, so a key selects by
    // position in the list.
    return elements(q, 8, 12, 24, true, KeyMatch::Position, [](const Query&, Walker& w, Rec* r) {
        std::uint32_t value = w.u32();
        const std::uint8_t* name = takeText(w, 16);
        fillIf<MDNAMEDVALUE>(r, [&](MDNAMEDVALUE& v) {
            v.dwValue = value;
            putTextIf(v.szName, name, 16);
        });
        return true;
    });
}

// File element and record are both 264 bytes, but the record holds id and value as 16-bit fields,
// so the element can't be copied as one block.
DWORD item69(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 264, true, KeyMatch::SignExtended,
                    [](const Query&, Walker& w, Rec* r) {
                        std::uint32_t id = w.u32(), value = w.u32();
                        const std::uint8_t* data = w.bytes(256);
                        // When the block runs past the end of the file, the record stays unfilled
                        // and nothing is copied.
                        if (data)
                            fillIf<MDDATABLOCK>(r, [&](MDDATABLOCK& b) {
                                b.wId = WORD(id), b.wValue = WORD(value);
                                std::memcpy(b.bData, data, sizeof b.bData);
                            });
                        w.skipBytes(256);
                        return true;
                    });
}

// MDIDVALUE also serves as a 4-byte record elsewhere (item95). Here the record is eight bytes, so
// the filler leaves its second half alone and relies on the record being cleared.
DWORD item70(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(q, 0, 4, 8, true, KeyMatch::SignExtended, [](const Query&, Walker& w, Rec* r) {
        std::uint32_t id = w.u32(), value = w.u32();
        fillIf<MDIDVALUE>(r, [&](MDIDVALUE& p) { p.wId = WORD(id), p.wValue = WORD(value); });
        return true;
    });
}

// Both slots are kept at 32 bits, although a key is compared by the Low16 rule. This item and
// valueList are the ones that turn on sizeAlwaysAll, the last argument.
DWORD item76(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(
        q, 0, 4, 8, true, KeyMatch::Low16,
        [](const Query&, Walker& w, Rec* r) {
            std::uint32_t key = w.u32(), flags = w.u32();
            fillIf<MDKEYFLAGS>(r, [&](MDKEYFLAGS& k) { k.dwKey = key, k.dwFlags = flags; });
            return true;
        },
        true);
}

// Shared by items 80 to 94, which have the same form: a count, then one word per value. A value is
// its own id, so a keyed request gives back the value it asked for.
DWORD valueList(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    return elements(
        q, 0, 4, 2, true, KeyMatch::SignExtended,
        [](const Query&, Walker& w, Rec* r) {
            std::uint32_t id = w.u32();
            fillIf<MDWORDVALUE>(r, [&](MDWORDVALUE& e) { e.wValue = WORD(id); });
            return true;
        },
        true);
}

// Walks `n` elements of id; value count; values, and writes one record per value of the
// matching elements.
DWORD item95(const Query& q) {
    if (q.infoType != 1)
        return q.setCount(0), kNoType;
    Walker w = q.at(0);
    std::int32_t n = static_cast<std::int32_t>(w.u32());
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
    // Each element has at least an id and a value count, so three elements need 24 bytes. An
    // impossible count is refused before the loop starts.
    if (!w.has(8ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    bool matched = false;
    for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t id = w.u32();
        std::uint32_t m = w.u32();
        // The values are checked before they are peeked at. The product is 64-bit: m = 0x40000000
        // asks for 4 GiB, where 32-bit arithmetic would wrap to 0 and pass.
        if (w.failed() || !w.has(4ull * m))
            return q.setCount(0), ERROR_INVALID_DATA;
        bool match = q.key == 0 || keyMatches(q.key, id, KeyMatch::SignExtended, 0);
        if (match) {
            matched = true;
            // One record per value, with the element's id repeated in each: id 5 with values 7 and
            // 9 gives (5, 7) and (5, 9).
            for (std::uint32_t j = 0; j < m; ++j)
                if (Rec* r = recs.next(4, true))
                    r->fill<MDIDVALUE>(
                        [&](MDIDVALUE& p) { p.wId = WORD(id), p.wValue = WORD(w.peek(j)); });
        }
        // peek doesn't move the walker, so the values are passed here for matching and other
        // elements alike.
        w.skip(m);
        // A keyed request ends at the first matching element that has values. An empty match
        // doesn't end it, so a later element with the same id can still answer.
        if (match && q.key != 0 && m > 0)
            break;
    }
    // An element that matched but has no values is not an error here; finish then decides the
    // result.
    if (q.key != 0 && !matched)
        return q.setCount(0), ERROR_NOT_FOUND;
    return recs.finish();
}

// Flags, default and count are followed by fixed-size entries from offset 12 and one more word
// after the last entry, which type 3 answers.
DWORD item39(const Query& q) {
    // From version 0x0120 on an entry is 64 bytes longer. The entry callback below works out the
    // size again because it captures nothing, so the two expressions must change together.
    std::uint32_t entrySize = q.version() >= 0x0120 ? 168 : 104;
    DWORD result;
    switch (q.infoType) {
    case 1:
        if (!countPositive(q, 8, result))
            return result;
        return answerSingle(q, 8, true, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDFONTSUBSTINFO>([&](MDFONTSUBSTINFO& f) {
                f.dwFlags = w.u32();
                f.wDefault = WORD(w.u32());
                f.wCount = WORD(w.u32());
            });
            return !w.failed();
        });
    case 3:
        if (q.version() < 0x011A)
            return q.setCount(0), kNoType;
        if (!countPositive(q, 8, result))
            return result;
        // The fields take 10 of the 12 bytes; the record isn't cleared, so the other two keep what
        // the buffer held.
        return answerSingle(q, 12, false, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDFONTSUBSTTAIL>([&](MDFONTSUBSTTAIL& f) {
                f.dwFlags = w.u32();
                f.wDefault = WORD(w.u32());
                std::uint32_t n = w.u32();
                // The last word has no fixed place: after three entries it is at 12 + 3 * 104 =
                // 324 in older models and at 12 + 3 * 168 = 516 in newer ones. The product is
                // 64-bit so a large count can't wrap.
                w.skipBytes(std::uint64_t(n) * entrySize);
                f.dwAfterLast = w.u32();
            });
            return !w.failed();
        });
    case 2:
    case 4: {
        // The device font takes bytes 104 to 167 of an entry, which exist only in the 168-byte
        // form. This test is what keeps e + 104 inside the entry.
        if (q.infoType == 4 && q.version() < 0x0120)
            return q.setCount(0), kNoType;
        ElementFn fn = [](const Query& q, Walker& w, Rec* r) {
            const std::uint32_t size = q.version() >= 0x0120 ? 168 : 104;
            const std::uint8_t* e = w.bytes(size);
            if (!e)
                return false;
            fillIf<MDFONTSUBST>(r, [&](MDFONTSUBST& f) {
                // Type 2 names the TrueType face, type 4 the device font at entry+104.
                putText(f.szFace, q.infoType == 2 ? e : e + 104, 64);
                // A second walker reads the three words at 64, 68 and 72, so the main one stays at
                // the start of the entry and the skip by the full size ends at the next.
                Walker v(w.image(), w.pos() + 64);
                f.dwValue64 = v.u32();
                f.dwValue68 = v.u32();
                f.dwValue72 = v.u32();
            });
            w.skipBytes(size);
            return true;
        };
        // Entries are keyed by their position; the record is not cleared beyond its fields.
        return elements(q, 8, 12, 104, q.infoType == 2 || q.infoType == 4, KeyMatch::Position, fn);
    }
    default:
        return q.setCount(0), kNoType;
    }
}

// Passes one element: 13 words, then three counted arrays. With empty arrays that is 52 + 12 = 64
// bytes. It must cover the same distance as the reads in item42.
void skipQualityElement(Walker& w) {
    w.skip(13);
    w.skipArray();
    w.skipArray();
    w.skipArray();
}

// The count is at 0, the default at 4, and elements of varying length follow from 8. Type 2
// answers the default; the other types each pick different slots of the elements.
DWORD item42(const Query& q) {
    DWORD result;
    if (q.infoType == 2) {
        if (!countPositive(q, 0, result))
            return result;
        return answerSingle(q, 2, true, [&](Rec& r) {
            Walker w = q.at(4);
            r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(w.u32()); });
            return !w.failed();
        });
    }
    // Indexed by info type. Type 0 doesn't exist, and type 2 has returned above; both entries only
    // keep the index in step.
    static constexpr std::uint32_t kSizes[] = {0, 32, 2, 4, 4, 8, 208};
    if (q.infoType < 1 || q.infoType > 6)
        return q.setCount(0), kNoType;
    return elements(q, 0, 8, kSizes[q.infoType], true, KeyMatch::SignExtended,
                    [](const Query& q, Walker& w, Rec* r) {
                        // Elements without a record are passed without reading their slots.
                        if (!r) {
                            skipQualityElement(w);
                            return true;
                        }
                        std::uint32_t s[13]; // s[i] is the slot at el+4i
                        for (auto& v : s)
                            v = w.u32();
                        switch (q.infoType) {
                        case 1:
                            r->fill<MDQUALITYINFO>([&](MDQUALITYINFO& m) {
                                m.wId = WORD(s[0]), m.wValue4 = WORD(s[1]);
                                // The element 1 0 0 0 0 0 0 300 300 has its resolution in slots 7
                                // and 8, at offsets 28 and 32.
                                m.dwXdpi = s[7], m.dwYdpi = s[8];
                                m.dwValue12 = s[3], m.dwFlags = s[4], m.dwValue20 = s[5];
                                m.dwValue8 = s[2], m.dwValue24 = s[6];
                            });
                            break;
                        case 3:
                        case 4:
                            r->fill<MDIDVALUE>([&](MDIDVALUE& m) {
                                // Types 3 and 4 share one record and differ only in the slot:
                                // offset 36 for type 3, offset 40 for type 4.
                                m.wId = WORD(s[0]), m.wValue = WORD(s[q.infoType == 3 ? 9 : 10]);
                            });
                            break;
                        case 5:
                            r->fill<MDQUALITYVALUES>([&](MDQUALITYVALUES& m) {
                                m.wId = WORD(s[0]), m.wValue44 = WORD(s[11]), m.dwValue48 = s[12];
                            });
                            break;
                        case 6:
                            r->fill<MDQUALITYARRAYS>([&](MDQUALITYARRAYS& m) {
                                m.wId = WORD(s[0]);
                                // copyCounted leaves the walker at the array it reads, so each
                                // copy is followed by a skip to the next array.
                                copyCounted(w, m.wCountA, m.wArrayA);
                                w.skipArray();
                                copyCounted(w, m.wCountB, m.wArrayB);
                                w.skipArray();
                                copyCounted(w, m.wCountC, m.wArrayC);
                                w.skipArray();
                            });
                            // The three arrays are already passed; leaving through the skips below
                            // would run three arrays into the next element.
                            return true;
                        }
                        // The types handled above read only the 13 words, so the arrays still lie
                        // ahead of the next element.
                        w.skipArray();
                        w.skipArray();
                        w.skipArray();
                        return true;
                    });
}

// An element is id, width, height and value, then width * height bytes padded to a multiple of
// four. Type 1 answers id and value, type 2 the pattern as well.
DWORD item43(const Query& q) {
    if (q.infoType != 1 && q.infoType != 2)
        return q.setCount(0), kNoType;
    return elements(
        q, 0, 4, q.infoType == 1 ? 4 : 4104, true, KeyMatch::SignExtended,
        [](const Query& q, Walker& w, Rec* r) {
            std::uint32_t id = w.u32(), width = w.u32(), height = w.u32(), value = w.u32();
            // Two 32-bit sizes can multiply to more than 32 bits, and a wrapped product would pass
            // the length check below.
            std::uint64_t bytes = std::uint64_t(width) * height;
            const std::uint8_t* data = w.bytes(bytes);
            if (!data)
                return false;
            if (r && q.infoType == 1) {
                r->fill<MDIDVALUE>([&](MDIDVALUE& p) { p.wId = WORD(id), p.wValue = WORD(value); });
            } else if (r) {
                r->fill<MDPATTERN>([&](MDPATTERN& p) {
                    p.wId = WORD(id), p.wValue = WORD(value);
                    p.wWidth = WORD(width), p.wHeight = WORD(height);
                    // The record has room for 4096 bytes. A pattern of 100 by 50 has 5000, so its
                    // last 904 are dropped, while width and height still give the full size.
                    std::memcpy(p.bBits, data, std::min<std::uint64_t>(bytes, 4096));
                });
            }
            // Moves past the padded pattern, not the copied part: 5 by 3 is 15 bytes and takes 16
            // in the file.
            w.skipBytes((bytes + 3) / 4 * 4);
            return true;
        });
}

// The element grew with the model version from one word to three, four, five and six. The steps at
// 0x010D, 0x0112, 0x0118 and 0x0130 are also where item47 starts to answer types 3, 4, 5 and 7.
std::uint32_t halftoneSize(std::uint32_t v) {
    return v < 0x010D ? 4 : v < 0x0112 ? 12 : v < 0x0118 ? 16 : v < 0x0130 ? 20 : 24;
}

DWORD item47(const Query& q) {
    DWORD result;
    const std::uint32_t v = q.version();
    // From version 0x012C on the head has a third word at offset 8, the one type 6 answers next to
    // the default, and the elements start four bytes later.
    const std::uint32_t first = v >= 0x012C ? 12 : 8;
    switch (q.infoType) {
    case 1:
    case 6:
        if (q.infoType == 6 && v < 0x012C)
            return q.setCount(0), kNoType;
        if (!countPositive(q, 0, result))
            return result;
        return answerSingle(q, q.infoType == 1 ? 2 : 4, true, [&](Rec& r) {
            Walker w = q.at(4);
            if (q.infoType == 6)
                r.fill<MDIDVALUE>([&](MDIDVALUE& d) {
                    d.wId = WORD(w.u32()); // the default
                    d.wValue = WORD(w.u32());
                });
            else
                r.fill<MDWORDVALUE>([&](MDWORDVALUE& d) { d.wValue = WORD(w.u32()); });
            return !w.failed();
        });
    case 2:
    case 3:
    case 4:
    case 5:
    case 7: {
        // The earliest version for each info type, by index. It makes sure the slot a type reads
        // is in the element: type 7 reads s[5], which only the 24-byte form has. The zeros for 0,
        // 1 and 6 are not used.
        static constexpr std::uint32_t kFrom[] = {0, 0, 0x0101, 0x010D, 0x0112, 0x0118, 0, 0x0130};
        static constexpr std::uint32_t kSizes[] = {0, 0, 2, 8, 8, 8, 0, 8};
        if (v < kFrom[q.infoType])
            return q.setCount(0), kNoType;
        return elements(q, 0, first, kSizes[q.infoType], true, KeyMatch::SignExtended,
                        [](const Query& q, Walker& w, Rec* r) {
                            std::uint32_t size = halftoneSize(q.version());
                            const std::uint8_t* e = w.bytes(size);
                            if (!e)
                                return false;
                            // Six words hold the longest element; the slots a shorter one lacks
                            // stay 0, so the fillers need no version test of their own.
                            std::uint32_t s[6] = {};
                            std::memcpy(s, e, size);
                            if (r) {
                                auto halftone = [&](MDHALFTONEINFO& h) {
                                    h.wId = WORD(s[0]), h.wValue4 = WORD(s[1]);
                                    h.wValue8 = WORD(s[2]);
                                    if (q.infoType == 5)
                                        h.wValue16 = WORD(s[4]);
                                };
                                auto flags = [&](MDHALFTONEFLAGS& h) {
                                    h.wId = WORD(s[0]), h.dwFlags = s[3];
                                    if (q.infoType == 7)
                                        h.wValue20 = WORD(s[5]);
                                };
                                switch (q.infoType) {
                                case 2:
                                    r->fill<MDWORDVALUE>([&](MDWORDVALUE& h) {
                                        // Before version 0x010D the element is a single word, so
                                        // type 2 answers that one; later it answers the third.
                                        h.wValue = WORD(q.version() < 0x010D ? s[0] : s[2]);
                                    });
                                    break;
                                case 3:
                                case 5:
                                    r->fill<MDHALFTONEINFO>(halftone);
                                    break;
                                case 4:
                                case 7:
                                    r->fill<MDHALFTONEFLAGS>(flags);
                                    break;
                                }
                            }
                            w.skipBytes(size);
                            return true;
                        });
    }
    default:
        return q.setCount(0), kNoType;
    }
}

// Two words, a count and then features: id, three values, a text count and the texts. Types 1 and
// 2 answer the head, type 3 the features and type 4 their texts as one flat list.
DWORD item65(const Query& q) {
    DWORD result;
    switch (q.infoType) {
    case 1:
    case 2:
        if (!countPositive(q, 8, result))
            return result;
        return answerSingle(q, q.infoType == 1 ? 4 : 8, true, [&](Rec& r) {
            Walker w = q.at(0);
            if (q.infoType == 2)
                r.fill<MDDWORDPAIR>(
                    [&](MDDWORDPAIR& p) { p.dwFirst = w.u32(), p.dwSecond = w.u32(); });
            else
                r.fill<MDDWORDVALUE>([&](MDDWORDVALUE& v) { v.dwValue = w.u32(); });
            return !w.failed();
        });
    case 3:
        return elements(q, 8, 12, 16, true, KeyMatch::Low16, [](const Query&, Walker& w, Rec* r) {
            std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), c = w.u32();
            fillIf<MDFEATUREINFO>(r, [&](MDFEATUREINFO& f) {
                f.dwId = id, f.dwValues[0] = a, f.dwValues[1] = b, f.dwValues[2] = c;
            });
            std::uint32_t m = w.u32();
            // The texts are not answered by type 3 but must be passed to reach the next feature.
            // The failed test ends the loop early when the text count is larger than the file
            // allows.
            for (std::uint32_t i = 0; i < m && !w.failed(); ++i) {
                // Passes the text's value, then reads its length and skips that many bytes: a text
                // of 12 bytes takes 20 in all.
                w.skip(1);
                w.skipBytes(w.u32());
            }
            return true;
        });
    case 4: {
        Walker w = q.at(8);
        std::int32_t n = static_cast<std::int32_t>(w.u32());
        if (w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        if (n <= 0)
            return q.setCount(0), kNoType;
        // Five words are the least a feature takes, so two features need 40 bytes.
        if (!w.has(20ull * std::uint32_t(n)))
            return q.setCount(0), ERROR_INVALID_DATA;
        SubRecords recs(q);
        bool matched = false;
        for (std::int32_t i = 0; i < n && !w.failed(); ++i) {
            std::uint32_t id = w.u32();
            w.skip(3);
            std::uint32_t m = w.u32();
            // Uses the same key rule as type 3, so one key selects the same feature in both.
            bool match = q.key == 0 || keyMatches(q.key, id, KeyMatch::Low16, 0);
            for (std::uint32_t j = 0; j < m && !w.failed(); ++j) {
                std::uint32_t value = w.u32();
                std::uint32_t length = w.u32();
                const std::uint8_t* text = w.bytes(length);
                if (!text)
                    break;
                if (match)
                    if (Rec* r = recs.next(64, true))
                        r->fill<MDFEATURETEXT>([&](MDFEATURETEXT& f) {
                            f.dwId = id, f.dwValue = value;
                            putText(f.szText, text, length);
                        });
                w.skipBytes(length);
            }
            if (match) {
                matched = true;
                // As in item95, a keyed request stops at the first matching feature that has
                // texts.
                if (q.key != 0 && m > 0)
                    break;
            }
        }
        // Both loops end quietly when the walk fails, so the failure is turned into an error here,
        // before a partial list could be finished as a good answer.
        if (w.failed())
            return q.setCount(0), ERROR_INVALID_DATA;
        if (q.key != 0 && !matched)
            return q.setCount(0), ERROR_NOT_FOUND;
        return recs.finish();
    }
    default:
        return q.setCount(0), kNoType;
    }
}

// Skips one element of item 71: id; two values; m pairs.
void skipPairsElement(Walker& w) {
    // Three words, then the pair count and two words per pair: an element with three pairs is 3 +
    // 1 + 6 = 10 words, or 40 bytes.
    w.skip(3);
    w.skipArray(2);
}

// Two words and two counts are followed by two lists of the same form. Types 2 and 3 answer the
// first list and types 4 and 5 the second, either pair by pair (2, 4) or as one record per element
// (3, 5).
DWORD item71(const Query& q) {
    // Type 1 doesn't look at the counts, so it is answered even when both lists are empty.
    if (q.infoType == 1)
        return answerSingle(q, 8, true, [&](Rec& r) {
            Walker w = q.at(0);
            r.fill<MDDWORDPAIR>([&](MDDWORDPAIR& p) { p.dwFirst = w.u32(), p.dwSecond = w.u32(); });
            return !w.failed();
        });
    if (q.infoType < 2 || q.infoType > 5)
        return q.setCount(0), kNoType;
    Walker head = q.at(8);
    std::int32_t n1 = static_cast<std::int32_t>(head.u32());
    std::int32_t n2 = static_cast<std::int32_t>(head.u32());
    if (head.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    bool second = q.infoType >= 4;
    Walker w = q.at(16);
    if (second) {
        if (n1 < 0 || !w.has(16ull * std::uint32_t(n1)))
            return q.setCount(0), ERROR_INVALID_DATA;
        // The second list has no stored offset; it starts where the first one ends, so the
        // elements of the first must be walked.
        for (std::int32_t i = 0; i < n1 && !w.failed(); ++i)
            skipPairsElement(w);
    }
    std::int32_t n = second ? n2 : n1;
    if (q.infoType == 3 || q.infoType == 5) {
        return answerElements(q, w, n, q.infoType == 3 ? 136 : 24, true, KeyMatch::SignExtended,
                              [](const Query& q, Walker& w, Rec* r) {
                                  std::uint32_t id = w.u32(), a = w.u32(), b = w.u32();
                                  std::uint32_t m = w.u32();
                                  std::uint32_t max = q.infoType == 3 ? 64 : 4;
                                  // The record has room for 64 pairs in type 3 and 4 in type 5.
                                  // With m = 100 they keep 64 and 4, and wCount gives the kept
                                  // number, not the one in the file.
                                  std::uint32_t kept = m < max ? m : max;
                                  auto head = [&](auto& p) {
                                      p.wId = WORD(id), p.wValue4 = WORD(a), p.wValue8 = WORD(b);
                                      p.wCount = WORD(kept);
                                  };
                                  // The pairs must lie in the file before they are peeked at;
                                  // otherwise the record stays unfilled.
                                  if (r && w.has(8ull * kept) && q.infoType == 3) {
                                      r->fill<MDPAIRLIST>([&](MDPAIRLIST& p) {
                                          head(p);
                                          for (std::uint32_t i = 0; i < kept; ++i)
                                              p.wFirst[i] = WORD(w.peek(2 * i));
                                      });
                                  } else if (r && w.has(8ull * kept)) {
                                      r->fill<MDPAIRLIST4>([&](MDPAIRLIST4& p) {
                                          head(p);
                                          // Only the first word of each pair is kept, hence the
                                          // step of two. Type 5 keeps it at 32 bits, where type 3
                                          // cuts it to 16.
                                          for (std::uint32_t i = 0; i < kept; ++i)
                                              p.dwFirst[i] = w.peek(2 * i);
                                      });
                                  }
                                  // Skips by m, not by kept; otherwise an element with more pairs
                                  // than the record holds would leave the walker among its own
                                  // pairs.
                                  w.skip(2ull * m);
                                  return true;
                              });
    }
    // Types 2 and 4: one record per pair of the matching elements.
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (n <= 0)
        return q.setCount(0), kNoType;
    if (!w.has(16ull * std::uint32_t(n)))
        return q.setCount(0), ERROR_INVALID_DATA;
    SubRecords recs(q);
    bool matched = false;
    for (std::int32_t i = 0; i < n && !w.failed(); ++i) {
        std::uint32_t id = w.u32(), a = w.u32(), b = w.u32(), m = w.u32();
        if (!w.has(8ull * m))
            return q.setCount(0), ERROR_INVALID_DATA;
        bool match = q.key == 0 || keyMatches(q.key, id, KeyMatch::SignExtended, 0);
        if (match) {
            matched = true;
            for (std::uint32_t j = 0; j < m; ++j)
                if (Rec* r = recs.next(16, true))
                    r->fill<MDPAIRMEMBER>([&](MDPAIRMEMBER& p) {
                        // Pair j is at words 2 * j and 2 * j + 1 after the element's four head
                        // words; the id and the two values are repeated in each record.
                        p.dwFirst = w.peek(2 * j), p.dwSecond = w.peek(2 * j + 1);
                        p.wId = WORD(id), p.wValue4 = WORD(a), p.dwValue8 = b;
                    });
        }
        w.skip(2ull * m);
        // Types 2 and 4 stop a keyed request after the first matching element with pairs, so later
        // elements with the same id are not merged in.
        if (match && q.key != 0 && m > 0)
            break;
    }
    if (w.failed())
        return q.setCount(0), ERROR_INVALID_DATA;
    if (q.key != 0 && !matched)
        return q.setCount(0), ERROR_NOT_FOUND;
    return recs.finish();
}

} // namespace

// Returns whether the item is one of the list items, not whether it succeeded: an error of the
// item is in result, with true returned. On false result is left unset.
bool answerListItem(const Query& q, DWORD& result) {
    switch (q.item) {
    case 7:
        result = item7(q);
        return true;
    case 18:
        result = item18(q);
        return true;
    case 32:
        result = item32(q);
        return true;
    case 33:
        result = item33(q);
        return true;
    case 35:
        result = item35(q);
        return true;
    case 36:
        result = item36(q);
        return true;
    case 39:
        result = item39(q);
        return true;
    case 41:
        result = item41(q);
        return true;
    case 42:
        result = item42(q);
        return true;
    case 43:
        result = item43(q);
        return true;
    case 46:
        result = item46(q);
        return true;
    case 47:
        result = item47(q);
        return true;
    case 51:
        result = item51(q);
        return true;
    case 53:
        result = item53(q);
        return true;
    case 65:
        result = item65(q);
        return true;
    case 69:
        result = item69(q);
        return true;
    case 70:
        result = item70(q);
        return true;
    case 71:
        result = item71(q);
        return true;
    case 76:
        result = item76(q);
        return true;
    case 95:
        result = item95(q);
        return true;
    default:
        // Items 80 to 94 have one form and share valueList; 95 follows them in number but has its
        // own case because its elements hold lists.
        if (q.item >= 80 && q.item <= 94) {
            result = valueList(q);
            return true;
        }
        return false;
    }
}

} // namespace orvia::devmode
