// Reading TIFF structure with the file's byte order; every size is checked against the file.
#include "imaging/pictlib/tiff_format.h"

#include <unordered_set>

namespace orvia::pictlib::tiff {

bool Reader::readHeader(DWORD& firstDirectory, BYTE signature[2]) {
    BYTE header[8];
    m_file.SeekToBegin();
    if (m_file.Read(header, 8) != 8)
        return false;
    signature[0] = header[0];
    signature[1] = header[1];
    // The byte order has to be known before the first directory's offset can be decoded. The
    // signature is handed back unjudged; the caller decides whether to accept it.
    m_big = header[0] == 'M';
    firstDirectory = u32(header + 4);
    return true;
}

bool Reader::readAt(std::uint64_t offset, std::size_t size, std::vector<BYTE>& out) {
    // Comparing with the space left avoids a sum that could wrap: at offset 990 of 1000 bytes, a
    // size of 20 exceeds the 10 left. The test precedes resize, so a false size can't force a
    // large allocation.
    if (offset > length() || size > length() - offset)
        return false;
    out.resize(size);
    m_file.Seek(static_cast<LONGLONG>(offset), CFile::begin);
    return m_file.Read(out.data(), static_cast<UINT>(size)) == size;
}

bool Reader::readDirectory(DWORD offset, std::vector<Entry>& entries, DWORD& next) {
    std::vector<BYTE> bytes;
    if (!readAt(offset, 2, bytes))
        return false;
    const WORD count = u16(bytes.data());
    if (!readAt(std::uint64_t(offset) + 2, std::size_t(count) * 12 + 4, bytes)) {
        // The entries may be whole with the next-directory link cut off.
        if (!readAt(std::uint64_t(offset) + 2, std::size_t(count) * 12, bytes))
            return false;
        // The zero padding makes next 0, so this page ends the chain.
        bytes.resize(std::size_t(count) * 12 + 4, 0);
    }
    entries.clear();
    entries.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        const BYTE* p = bytes.data() + 12 * i;
        Entry e;
        e.tag = u16(p);
        e.type = u16(p + 2);
        e.count = u32(p + 4);
        for (int k = 0; k < 4; ++k)
            e.raw[k] = p[8 + k];
        // A value that fits the field stands in it; otherwise the field is a 32-bit offset.
        const std::uint64_t size = e.type == kTypeShort                            ? 2
                                   : (e.type == kTypeByte || e.type == kTypeAscii) ? 1
                                                                                   : 4;
        // A SHORT fills the first two bytes of the field, so the width matters in big-endian
        // files: 00 08 00 00 is 8 as a SHORT but 524288 as a 32-bit number. Three SHORTs need 6
        // bytes, so there the field is an offset.
        if (e.type == kTypeShort && size * e.count <= 4)
            e.value = u16(p + 8);
        else if (e.type == kTypeByte && size * e.count <= 4)
            e.value = p[8];
        else
            e.value = u32(p + 8);
        entries.push_back(e);
    }
    next = u32(bytes.data() + std::size_t(count) * 12);
    return true;
}

// Follows the chain without decoding entries. Unlike readDirectory, it needs the link itself to be
// whole.
std::optional<DWORD> Reader::nextDirectory(DWORD offset) {
    std::vector<BYTE> bytes;
    if (!readAt(offset, 2, bytes))
        return std::nullopt;
    const WORD count = u16(bytes.data());
    if (!readAt(std::uint64_t(offset) + 2 + std::uint64_t(count) * 12, 4, bytes))
        return std::nullopt;
    return u32(bytes.data());
}

bool Reader::readValues(const Entry& entry, std::vector<DWORD>& out) {
    const std::size_t size = entry.type == kTypeShort ? 2 : entry.type == kTypeByte ? 1 : 4;
    const std::uint64_t bytes = std::uint64_t(entry.count) * size;
    // Checked before out is sized by the entry's count; the extra 4 admits values held in the
    // entry itself.
    if (bytes > length() + 4)
        return false;
    std::vector<BYTE> data;
    if (bytes <= 4) {
        data.assign(entry.raw, entry.raw + 4);
    } else if (!readAt(entry.value, static_cast<std::size_t>(bytes), data)) {
        return false;
    }
    out.resize(entry.count);
    for (DWORD i = 0; i < entry.count; ++i) {
        const BYTE* p = data.data() + i * size;
        out[i] = size == 2 ? u16(p) : size == 1 ? *p : u32(p);
    }
    return true;
}

// The first match wins. The pointer leads into the vector and holds only while that is unchanged.
const Entry* findEntry(const std::vector<Entry>& entries, WORD tag) {
    for (const Entry& e : entries)
        if (e.tag == tag)
            return &e;
    return nullptr;
}

// Pages count from 1, and page 0 is treated as page 1.
PageLookup findDirectoryOfPage(Reader& reader, DWORD first, DWORD page, DWORD& offset) {
    std::unordered_set<DWORD> seen;
    offset = first;
    for (DWORD n = 1; n < page; ++n) {
        if (offset == 0)
            return PageLookup::Missing;
        if (!seen.insert(offset).second || n > kMaxPages)
            return PageLookup::Looping;
        std::optional<DWORD> next = reader.nextDirectory(offset);
        if (!next)
            return PageLookup::CutShort;
        offset = *next;
    }
    if (offset == 0)
        return PageLookup::Missing;
    // The last offset reached was never put into seen. If page 2 links back to page 1, asking for
    // page 3 arrives at page 1 again and is caught here.
    return seen.count(offset) != 0 ? PageLookup::Looping : PageLookup::Found;
}

void putU16(std::vector<BYTE>& out, WORD v) {
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}

void putU32(std::vector<BYTE>& out, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(BYTE(v >> (8 * i)));
}

// Writing value as 32 bits also suits a single SHORT, because little-endian order puts its two
// bytes first: 1 becomes 01 00 00 00.
void putEntry(std::vector<BYTE>& out, WORD tag, WORD type, DWORD count, DWORD value) {
    putU16(out, tag);
    putU16(out, type);
    putU32(out, count);
    putU32(out, value);
}

} // namespace orvia::pictlib::tiff
