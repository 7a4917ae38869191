// Counting the pages of a TIFF file by walking its directory chain.
#include "imaging/pictlib/tiff_pages.h"

#include <unordered_set>

namespace orvia::pictlib {

// Each page counts only once its entry table has been skipped and its 4-byte link read, so a chain
// that is cut short yields the pages before the break. The count is both stored and returned.
DWORD CountTIFFPages(CFile& file, DWORD& pages) {
    pages = 0;
    BYTE header[8];
    file.SeekToBegin();
    if (file.Read(header, 8) != 8)
        return 0;
    const bool big = header[0] == 'M';
    auto u16 = [big](const BYTE* p) {
        return big ? WORD(p[0] << 8 | p[1]) : WORD(p[1] << 8 | p[0]);
    };
    auto u32 = [big](const BYTE* p) {
        return big ? DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]
                   : DWORD(p[3]) << 24 | DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0];
    };
    DWORD offset = u32(header + 4);
    std::unordered_set<DWORD> seen;
    // Recording each offset stops a chain that loops back, so a second directory linking to the
    // first gives 2.
    while (offset != 0 && pages < kMaxTiffPages && seen.insert(offset).second) {
        BYTE count[2];
        file.Seek(offset, CFile::begin);
        if (file.Read(count, 2) != 2)
            break;
        // Directory entries are 12 bytes each; only their number matters here.
        file.Seek(LONGLONG(u16(count)) * 12, CFile::current);
        BYTE next[4];
        if (file.Read(next, 4) != 4)
            break;
        ++pages;
        offset = u32(next);
    }
    return pages;
}

} // namespace orvia::pictlib
