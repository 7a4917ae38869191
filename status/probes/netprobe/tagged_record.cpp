// Parsing tagged records and mapping their fields into log and current-job entries.
#include "status/probes/netprobe/tagged_record.h"

#include "status/probes/netprobe/snmp_query.h"

#include <algorithm>
#include <cstring>

namespace orvia::netprobe {

namespace {

// Reads directory numbers from [at, end): 16-bit, or the 0xFFFF escape and 32 bits.
class NumberReader {
public:
    // The reader borrows both pointers; the bytes must stay in place while it is used.
    NumberReader(const BYTE* at, const BYTE* end) : m_at(at), m_end(end) {}
    bool next(std::uint32_t& value) {
        // The space left is compared by subtraction, so no pointer past the end is ever formed.
        if (m_end - m_at < 2) {
            return false;
        }
        value = ReadU16BE(m_at, 2);
        m_at += 2;
        // The bytes 00 76 give 118, while FF FF 00 01 00 00 give 65536. The number 65535 itself
        // needs the long form, since its short form is the escape.
        if (value != 0xFFFF) {
            return true;
        }
        // The escape is already consumed when this fails, so the reader cannot be resumed;
        // ParseJobBlock stops at the first false.
        if (m_end - m_at < 4) {
            return false;
        }
        value = ReadU32BE(m_at, 4);
        m_at += 4;
        return true;
    }
    bool more() const { return m_at < m_end; }

private:
    const BYTE* m_at;
    const BYTE* m_end;
};

std::uint32_t number(const JobField& f) {
    // The limit of 8 is applied before the cast to int, so a huge 32-bit length cannot turn
    // negative.
    return DecodeNumber(f.data, static_cast<int>(std::min<std::uint32_t>(f.length, 8)));
}

void setNumber(STATAPI_FLAGNUM& field, const JobField& f) {
    field.valid = 1;
    field.value = static_cast<LONG>(number(f));
}

// A later field of the same tag replaces the text whole.
template <std::size_t N> void setText(BYTE& valid, char (&text)[N], const JobField& f) {
    valid = 1;
    // Clearing first removes the tail of a longer earlier text, and copying at most N - 1 bytes
    // leaves the closing NUL in place.
    std::memset(text, 0, N);
    std::memcpy(text, f.data, std::min<std::size_t>(N - 1, f.length));
}

DWORD rawWord(const JobField& f) {
    // The bytes keep their order in memory and a short field is filled up with zeros. Unlike
    // number(), nothing is converted: 01 02 03 04 reads as 0x04030201 on a little-endian machine.
    BYTE bytes[4] = {};
    std::memcpy(bytes, f.data, std::min<std::size_t>(4, f.length));
    DWORD value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// At most the field's 32 bytes; the length kept is the length stored, so a reader of the
// entry never reads past the bytes.
void setData(STATAPI_FLAGNUM& field, BYTE (&bytes)[32], const JobField& f) {
    field.valid = 1;
    const std::size_t n = std::min<std::size_t>(sizeof bytes, f.length);
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, f.data, n);
    field.value = static_cast<LONG>(n);
}

} // namespace

std::vector<JobField> ParseJobBlock(const BYTE* directory, std::size_t directoryLength,
                                    const BYTE* record, std::size_t recordLength) {
    std::vector<JobField> fields;
    // A null record counts as empty whatever length was passed, so the checks below cannot admit
    // data from it.
    if (record == nullptr) {
        recordLength = 0;
    }
    std::uint32_t count = 0xFFFFFFFFu; // a separate directory is read until it is used up
    NumberReader reader(directory, directory + (directory != nullptr ? directoryLength : 0));
    if (directory == nullptr) {
        if (recordLength < 2) {
            return fields;
        }
        count = ReadU16BE(record, 2);
        // The entries start after the two count bytes, but their offsets count from the start of
        // the record. One short entry takes 8 bytes, so the first data byte after it is at offset
        // 10.
        reader = NumberReader(record + 2, record + recordLength);
    }
    // A count larger than the directory does no harm, because the loop also ends when the bytes
    // are used up.
    for (std::uint32_t i = 0; i < count && reader.more(); ++i) {
        std::uint32_t tag, kind, length, offset;
        // The order of the four reads is the format. An entry cut short ends the parsing, and the
        // fields already found are kept.
        if (!reader.next(tag) || !reader.next(kind) || !reader.next(length) ||
            !reader.next(offset)) {
            break;
        }
        // The sum is formed in 64 bits: offset 0xFFFFFFFF with length 2 would wrap to 1 in 32 bits
        // and pass. Only this field is skipped; the next entries are still read.
        if (static_cast<std::uint64_t>(offset) + length > recordLength) {
            continue; // the data would reach past the record
        }
        fields.push_back({tag, kind, record + offset, length});
    }
    return fields;
}

void MapJobLogFields(const std::vector<JobField>& fields, LONG defaultNumber, STATAPI_LOGINFO& e) {
    // Fields are applied in directory order, so of two fields that fill the same member the later
    // one stays.
    for (const JobField& f : fields) {
        switch (f.tag) {
        case 118:
            setNumber(e.tag118, f);
            break;
        case 200:
            setNumber(e.tag200, f);
            break;
        case 127:
            setNumber(e.tag127, f);
            break;
        case 112:
            setText(e.tag112Valid, e.tag112, f);
            break;
        case 114:
            setText(e.tag114Valid, e.tag114, f);
            // This is the field's full length, which can be greater than that of the text setText
            // stored.
            e.tag114Length = f.length;
            break;
        case 113:
            setText(e.tag113Valid, e.tag113, f);
            break;
        case 510:
            e.tag510Valid = 1;
            e.tag510 = rawWord(f);
            break;
        case 192:
            setNumber(e.tag192, f);
            break;
        case 193:
            setNumber(e.tag193, f);
            break;
        case 120:
            setNumber(e.tag120, f);
            break;
        // Tags 122 and 195 share one member, as do 123 and 196, 184 and 189, and 183 and 188.
        case 122:
        case 195:
            setData(e.data122, e.bytes122, f);
            break;
        case 123:
        case 196:
            setData(e.data123, e.bytes123, f);
            break;
        case 144:
            setNumber(e.tag144, f);
            break;
        case 181:
            setNumber(e.tag181, f);
            break;
        case 184:
        case 189:
            setNumber(e.tag184, f);
            break;
        case 183:
        case 188:
            setNumber(e.tag183, f);
            break;
        case 187:
            setText(e.tag187Valid, e.tag187, f);
            break;
        case 191:
            e.tag191Valid = 1;
            e.tag191 = static_cast<LONG>(number(f));
            break;
        default:
            break;
        }
    }
    // The value is tested, not the flag, so a tag 200 sent as 0 is replaced just like one that was
    // not sent.
    if (e.tag200.value == 0) {
        e.tag200 = {1, {}, defaultNumber};
    }
}

void MapCurrentJobFields(const std::vector<JobField>& fields, LONG defaultNumber,
                         STATAPI_CURRENTJOB& e) {
    // Current jobs also take tag 100, and here tag 127, not 200, receives the default number.
    for (const JobField& f : fields) {
        switch (f.tag) {
        case 100:
            setNumber(e.tag100, f);
            break;
        case 118:
            setNumber(e.tag118, f);
            break;
        case 127:
            setNumber(e.tag127, f);
            break;
        case 200:
            setNumber(e.tag200, f);
            break;
        case 112:
            setText(e.tag112Valid, e.tag112, f);
            break;
        case 113:
            setText(e.tag113Valid, e.tag113, f);
            break;
        case 114:
            setText(e.tag114Valid, e.tag114, f);
            e.tag114Length = f.length;
            break;
        case 510:
            e.tag510Valid = 1;
            e.tag510 = rawWord(f);
            break;
        default:
            break;
        }
    }
    if (e.tag127.value == 0) {
        e.tag127 = {1, {}, defaultNumber};
    }
}

} // namespace orvia::netprobe
