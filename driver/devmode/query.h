// The printer information query inside devmodefix: one call answers one item, key and info
// type with fixed-layout records, following the two-call protocol (null buffer: size only).
#pragma once

#include "driver/devmode/model_image.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace orvia::devmode {

// Answers like mdGetMyPrinterInfo.
DWORD getPrinterInfo(const void* model, int item, int key, int infoType, void* out, DWORD* size,
                     DWORD* count);

// Copies a zero-terminated text of at most width - 1 characters from a field of `srcWidth`
// bytes, with its terminator; the bytes after the terminator stay as they are.
inline void putText(char* field, std::uint32_t width, const std::uint8_t* src,
                    std::uint32_t srcWidth) {
    std::uint32_t n = 0;
    while (n + 1 < width && n < srcWidth && src[n])
        ++n;
    std::memcpy(field, src, n);
    field[n] = 0;
}
template <std::size_t N>
void putText(char (&field)[N], const std::uint8_t* src, std::uint32_t srcWidth) {
    putText(field, N, src, srcWidth);
}

// A record being written into the caller's buffer. Offsets are checked against the record
// size when the record is laid out, so writes stay inside it.
class Rec {
public:
    explicit Rec(std::uint8_t* p) : m_p(p) {}
    void u16(std::uint32_t off, std::uint32_t v) {
        std::uint16_t w = static_cast<std::uint16_t>(v);
        std::memcpy(m_p + off, &w, 2);
    }
    void u32(std::uint32_t off, std::uint32_t v) { std::memcpy(m_p + off, &v, 4); }
    void text(std::uint32_t off, std::uint32_t width, const std::uint8_t* src,
              std::uint32_t srcWidth) {
        putText(reinterpret_cast<char*>(m_p + off), width, src, srcWidth);
    }
    // Fills the answer as the declared record R, by field name; fields the filler leaves alone
    // keep their bytes. The answer is at least sizeof(R) bytes.
    template <class R, class Filler> void fill(Filler filler) {
        static_assert(std::is_trivially_copyable_v<R>);
        // No padding: every byte of the answer is a named field.
        static_assert(std::has_unique_object_representations_v<R>);
        R record;
        std::memcpy(&record, m_p, sizeof record);
        filler(record);
        std::memcpy(m_p, &record, sizeof record);
    }

private:
    std::uint8_t* m_p;
};

// One query in progress: the located item and the caller's arguments.
struct Query {
    const ModelImage& image;
    std::uint32_t it; // offset of the item
    int item;
    int key; // low 16 bits of the caller's key, sign-extended
    int infoType;
    std::uint8_t* out;
    DWORD* size;
    DWORD* count;

    std::uint32_t version() const { return image.version(); }
    Walker at(std::uint32_t itemOffset) const {
        return Walker(image, std::uint64_t(it) + itemOffset);
    }
    void setCount(DWORD n) const {
        if (count)
            *count = n;
    }
    // Answers a request for `needed` bytes: size only, short buffer, or go ahead (true).
    bool fits(DWORD needed, DWORD& result) const {
        if (!out) {
            *size = needed;
            setCount(0);
            result = ERROR_SUCCESS;
            return false;
        }
        if (*size < needed) {
            *size = needed;
            setCount(0);
            result = ERROR_INSUFFICIENT_BUFFER;
            return false;
        }
        return true;
    }
};

// How an element's 32-bit id is compared with the key.
enum class KeyMatch { SignExtended, Low16, Position };

// Walks one element from the walker's position to the start of the next element, and fills
// `rec` when it is not null.
using ElementFn = bool (*)(const Query& q, Walker& w, Rec* rec);

// The common rule of list items: one record per element (key 0) or of the first element that
// matches the key. `elementCount` is the count slot as stored (signed).
DWORD answerElements(const Query& q, Walker w, std::int32_t elementCount, std::uint32_t recSize,
                     bool clear, KeyMatch match, ElementFn fn, bool sizeAlwaysAll = false);

// One record that does not depend on the key (a list item's head record).
template <class Fill>
DWORD answerSingle(const Query& q, std::uint32_t recSize, bool clear, Fill fill) {
    DWORD result;
    if (!q.fits(recSize, result))
        return result;
    if (clear)
        std::memset(q.out, 0, recSize);
    Rec rec(q.out);
    if (!fill(rec))
        return ERROR_INVALID_DATA;
    q.setCount(1);
    return ERROR_SUCCESS;
}

// Records of sub-elements (trays, bins, entries): every record is counted, a record is written
// only while it fits; the caller decides the answers when none was produced.
class SubRecords {
public:
    explicit SubRecords(const Query& q) : m_q(q) {}
    // Returns the place for a record of `recSize` bytes, zero-filled when `clear`, or null when
    // the caller only measures or the buffer is full.
    Rec* next(std::uint32_t recSize, bool clear) {
        std::uint64_t end = m_total + recSize;
        Rec* r = nullptr;
        if (m_q.out && end <= *m_q.size) {
            m_rec = Rec(m_q.out + m_total);
            if (clear)
                std::memset(m_q.out + m_total, 0, recSize);
            r = &m_rec;
            ++m_written;
        }
        m_total = end;
        ++m_records;
        return r;
    }
    std::uint64_t total() const { return m_total; }
    std::uint32_t records() const { return m_records; }
    // The usual close: size-only or short-buffer answers, else the count of records.
    DWORD finish() const {
        if (m_total > 0xFFFFFFFFull)
            return ERROR_INVALID_DATA;
        if (!m_q.out) {
            *m_q.size = static_cast<DWORD>(m_total);
            m_q.setCount(0);
            return ERROR_SUCCESS;
        }
        if (*m_q.size < m_total) {
            *m_q.size = static_cast<DWORD>(m_total);
            m_q.setCount(0);
            return ERROR_INSUFFICIENT_BUFFER;
        }
        m_q.setCount(m_written);
        return ERROR_SUCCESS;
    }
    // The close of an answer that may hold no record: with none, a size and count of 0 and the
    // answer `none`; else as finish().
    DWORD finishOr(DWORD none) const {
        if (m_records == 0) {
            *m_q.size = 0;
            m_q.setCount(0);
            return none;
        }
        return finish();
    }

private:
    const Query& m_q;
    Rec m_rec{nullptr};
    std::uint64_t m_total{0};
    std::uint32_t m_records{0};
    std::uint32_t m_written{0};
};

// True when `key` selects element id `id` under the given rule (position counts from 1).
bool keyMatches(int key, std::uint32_t id, KeyMatch match, std::uint32_t position);

// Answers of the list items by id (list_items.cpp, paper_items.cpp); false when the id is not
// one of theirs.
bool answerListItem(const Query& q, DWORD& result);
bool answerPaperItem(const Query& q, DWORD& result);

// Skips a text block of `slots` slots.
inline void skipText(Walker& w, std::uint32_t slots) {
    w.skip(slots);
}

// Copies the counted array at the walker into a record's field: the kept count (at most N) and
// every `entryWidth`-th slot of the kept entries (low 16 bits into WORD fields). Nothing is
// written when the file cannot hold the kept entries. The walker does not move.
template <class T, std::size_t N>
void copyCounted(Walker w, WORD& count, T (&values)[N], std::uint32_t entryWidth = 1) {
    std::uint32_t n = w.u32();
    std::uint32_t kept = n < N ? n : std::uint32_t(N);
    if (w.failed() || !w.has(4ull * entryWidth * kept))
        return;
    count = WORD(kept);
    for (std::uint32_t i = 0; i < kept; ++i)
        values[i] = T(w.peek(i * entryWidth));
}

} // namespace orvia::devmode
