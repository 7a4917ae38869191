/*
 * Writes and reads back a one-page, little-endian TIFF whose parts sit at fixed offsets: header at
 * 0, directory at 8, resolutions and date text from 254, strip data from 290. The public m_values
 * record carries the directory's contents both ways. To write, call Create, fill m_values, then
 * call WriteDirectory and WriteStrip; both seek first, so their order is free. To read, call
 * OpenForRead, then ReadDirectory, which fills m_values, then ReadStrip, which depends on the
 * strip offset found there. File exceptions raised while reading or writing the contents become
 * FALSE.
 */
#include "fax/engine/fax_page_file.h"

#include <cstring>

namespace {

constexpr WORD kShort = 3, kLong = 4, kRational = 5, kAscii = 2;
// Sets the layout: 18 entries of 12 bytes from offset 10 end at 226, and the next-directory word
// ends at 230, below the first value at 254. More entries would need those offsets checked again.
constexpr WORD kEntries = 18;

void put16(BYTE* p, WORD v) {
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}
void put32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(v >> (8 * i));
}
WORD get16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}
// Each byte is widened to DWORD before shifting; a plain int shifted by 24 could run into the sign
// bit.
DWORD get32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

} // namespace

CFaxPageFile::~CFaxPageFile() {
    Close();
}

// Writes just the header and the entry count; the file is no usable TIFF until WriteDirectory has
// run. m_values is not reset here, so values from an earlier page remain unless the caller
// overwrites them.
BOOL CFaxPageFile::Create(LPCSTR path) {
    Close();
    if (!m_file.Open(path, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
    m_open = true;
    BYTE head[10] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    put16(head + 8, kEntries);
    try {
        m_file.Write(head, sizeof head);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

// The caller must have set the strip offset and byte count in m_values, as WriteStrip does not
// record them. The area written ends at 289, just before kStripAt, so the directory can be written
// again after the strip without touching it.
BOOL CFaxPageFile::WriteDirectory() {
    if (!m_open)
        return FALSE;
    const FAXPAGEVALUES& v = m_values;
    struct Entry {
        WORD tag, type;
        DWORD count, value;
    };
    // TIFF wants the tags in ascending order. Bits per sample, photometric, fill order, samples
    // and resolution unit are written as constants whatever m_values holds, and they are the
    // values ReadDirectory insists on.
    const Entry entries[kEntries] = {
        {254, kLong, 1, 2},
        {256, kShort, 1, v.width},
        {257, kShort, 1, v.length},
        {258, kShort, 1, 1},
        {259, kShort, 1, v.compression},
        {262, kShort, 1, 0},
        {266, kShort, 1, 2},
        {273, kLong, 1, v.stripOffset},
        {274, kShort, 1, 1},
        {277, kShort, 1, 1},
        {278, kShort, 1, v.rowsPerStrip},
        {279, kLong, 1, v.stripByteCount},
        {282, kRational, 1, kXResolutionAt},
        {283, kRational, 1, kYResolutionAt},
        {293, kLong, 1, 0},
        {296, kShort, 1, 2},
        {297, kShort, 2, DWORD(v.pageNumber) | DWORD(v.pageCount) << 16},
        {306, kAscii, 20, kDateTimeAt},
    };
    // Entries from 10, the next-directory word at 226 (0), values outside the entries.
    BYTE area[kStripAt - 10] = {};
    for (int i = 0; i < kEntries; ++i) {
        BYTE* e = area + 12 * i;
        put16(e, entries[i].tag);
        put16(e + 2, entries[i].type);
        put32(e + 4, entries[i].count);
        put32(e + 8, entries[i].value);
    }
    // The area starts at file offset 10, so 10 is taken off each file position: the X resolution
    // at 254 goes to index 244.
    put32(area + kXResolutionAt - 10, v.xResolution[0]);
    put32(area + kXResolutionAt - 10 + 4, v.xResolution[1]);
    put32(area + kYResolutionAt - 10, v.yResolution[0]);
    put32(area + kYResolutionAt - 10 + 4, v.yResolution[1]);
    std::memcpy(area + kDateTimeAt - 10, v.dateTime, sizeof v.dateTime);
    try {
        m_file.Seek(10, CFile::begin);
        m_file.Write(area, sizeof area);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

// Writes at m_values.stripOffset, which must be set beforehand, normally to kStripAt; a smaller
// offset would overwrite the directory. Null data is accepted when length is 0.
BOOL CFaxPageFile::WriteStrip(const BYTE* data, DWORD length) {
    if (!m_open || (!data && length))
        return FALSE;
    try {
        m_file.Seek(m_values.stripOffset, CFile::begin);
        m_file.Write(data, length);
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

ULONGLONG CFaxPageFile::GetLength() const {
    return m_open ? m_file.GetLength() : 0;
}

BOOL CFaxPageFile::Close() {
    if (m_open)
        m_file.Close();
    m_open = false;
    return TRUE;
}

// Accepts the "II" byte order alone, since get16 and get32 read low byte first. After a bad header
// the file stays open until Close, the next open or the destructor.
BOOL CFaxPageFile::OpenForRead(LPCSTR path) {
    Close();
    if (!m_file.Open(path, CFile::modeRead))
        return FALSE;
    m_open = true;
    BYTE head[4] = {};
    try {
        if (m_file.Read(head, 4) != 4 || head[0] != 'I' || head[1] != 'I' || get16(head + 2) != 42)
            return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    // Clears the last page's values, so a tag absent from this file reads as 0 in ReadDirectory.
    m_values = {};
    return TRUE;
}

BOOL CFaxPageFile::ReadDirectory() {
    if (!m_open)
        return FALSE;
    try {
        BYTE word[4];
        m_file.Seek(4, CFile::begin);
        if (m_file.Read(word, 4) != 4)
            return FALSE;
        m_file.Seek(get32(word), CFile::begin);
        BYTE count[2];
        if (m_file.Read(count, 2) != 2)
            return FALSE;
        FAXPAGEVALUES& v = m_values;
        for (WORD i = 0, n = get16(count); i < n; ++i) {
            BYTE e[12];
            if (m_file.Read(e, 12) != 12)
                return FALSE;
            // The entry's type is not consulted: a field takes either the first two value bytes or
            // all four, as its member requires.
            const WORD s = get16(e + 8);
            const DWORD l = get32(e + 8);
            switch (get16(e)) {
            case 256:
                v.width = s;
                break;
            case 257:
                v.length = s;
                break;
            case 258:
                v.bitsPerSample = s;
                break;
            case 259:
                v.compression = s;
                break;
            case 262:
                v.photometric = s;
                break;
            case 266:
                v.fillOrder = s;
                break;
            case 273:
                v.stripOffset = l;
                break;
            case 277:
                v.samplesPerPixel = s;
                break;
            case 278:
                v.rowsPerStrip = s;
                break;
            case 279:
                v.stripByteCount = l;
                break;
            case 282:
            case 283: {
                // The rational lies outside the entry, so the position is saved and restored for
                // the next 12-byte read. In a file written here the X entry ends at 166, its value
                // is read at 254, and reading resumes at 166.
                ULONGLONG here = m_file.GetPosition();
                BYTE r[8];
                m_file.Seek(l, CFile::begin);
                if (m_file.Read(r, 8) != 8)
                    return FALSE;
                DWORD* into = get16(e) == 282 ? v.xResolution : v.yResolution;
                into[0] = get32(r);
                into[1] = get32(r + 4);
                m_file.Seek(LONGLONG(here), CFile::begin);
                break;
            }
            case 296:
                v.resolutionUnit = s;
                break;
            case 297:
                v.pageNumber = s;
                v.pageCount = get16(e + 10);
                break;
            default:
                break;
            }
        }
        // TIFF defaults are not applied: a missing tag stays 0 and fails, except photometric,
        // where 0 is the value wanted. Compression and dimensions are left for the caller to
        // judge, and m_values keeps what was read even on FALSE.
        return v.bitsPerSample == 1 && v.photometric == 0 && v.fillOrder == 2 &&
                       v.samplesPerPixel == 1 && v.resolutionUnit == 2
                   ? TRUE
                   : FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
}

// A strip offset of 0 means the directory gave none. The buffer must hold length bytes; a file
// that ends early gives FALSE, though part of the buffer may have been filled.
BOOL CFaxPageFile::ReadStrip(BYTE* buffer, DWORD length) {
    if (!m_open || !buffer || m_values.stripOffset < 1)
        return FALSE;
    try {
        m_file.Seek(m_values.stripOffset, CFile::begin);
        return m_file.Read(buffer, length) == length ? TRUE : FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
}
