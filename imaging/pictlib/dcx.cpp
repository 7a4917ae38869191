// DCX files: a magic word and up to 1024 page offsets, then the pages as PCX images. Offsets
// are checked against the file before a page is read; an append writes the page first and the
// header only when the page is complete.
#include "imaging/pictlib/pcx.h"

#include "imaging/pictlib/last_error.h"

namespace orvia::pictlib {
namespace {

// Reads the header; false when the file is shorter than it.
bool readDcxHeader(CFile& file, DCX_HEADER& header) {
    file.SeekToBegin();
    return file.Read(&header, sizeof(header)) == sizeof(header);
}

// The first zero offset ends the list, so entries after a gap are not counted. The bound is tested
// before the entry is read, which lets a table with all 1024 entries in use end without a zero.
int countPages(const DCX_HEADER& header) {
    int count = 0;
    while (count < 1024 && header.pageOffsets[count] != 0)
        ++count;
    return count;
}

BITMAPINFOHEADER* readPage(CFile& file, int page, RESOLUTION& resolution) {
    DCX_HEADER header;
    if (!readDcxHeader(file, header) || header.magic != kDcxMagic) {
        PcxSetError(kErrorFormat);
        return nullptr;
    }
    int count = countPages(header);
    // Pages count from 1. A page outside the list returns none with no PCX error stored, and
    // LoadFromOpenFile supplies a code for that case.
    if (page < 1 || page > count)
        return nullptr;
    const std::uint64_t fileLength = file.GetLength();
    const std::uint64_t start = header.pageOffsets[page - 1];
    // A page runs to the start of the next one, the last to the end of the file. Offsets 5000 and
    // 9000 in a file of 12000 bytes give lengths 4000 and 3000. An offset that does not rise makes
    // end <= start and is refused below.
    const std::uint64_t end = page < count ? header.pageOffsets[page] : fileLength;
    if (start < sizeof(DCX_HEADER) || end <= start || end > fileLength) {
        PcxSetError(kErrorFormat);
        return nullptr;
    }
    BITMAPINFOHEADER* dib = PcxReadImage(file, end - start, start, resolution);
    return dib;
}

int appendPage(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    DCX_HEADER header{};
    const std::uint64_t length = file.GetLength();
    if (length == 0) {
        header.magic = kDcxMagic;
        file.SeekToBegin();
        // The blank header reserves its place, so the offset taken from the file length below
        // falls behind it.
        file.Write(&header, sizeof(header));
    } else if (!readDcxHeader(file, header) || header.magic != kDcxMagic) {
        PcxSetError(kErrorFormat);
        return -1;
    }
    int count = countPages(header);
    if (count >= kDcxMaxWrittenPages)
        return -1;
    const std::uint64_t offset = file.GetLength();
    // The header stores offsets in 32 bits.
    if (offset > 0xFFFFFFFFu) {
        PcxSetError(kErrorFileBase + CFileException::diskFull);
        return -1;
    }
    if (PcxWriteImage(file, dib, offset, resolution) != 0)
        return -1;
    header.pageOffsets[count] = static_cast<DWORD>(offset);
    // The entry after the new page is written too, to keep the list ended, so count + 1 must stay
    // inside the table.
    header.pageOffsets[count + 1] = 0;
    file.SeekToBegin();
    file.Write(&header, sizeof(header));
    // This is the count before the append: the first page stored answers 0, and only a negative
    // value means failure.
    return count;
}

} // namespace

int DcxGetPageCount(CFile& file) {
    PcxClearError();
    try {
        DCX_HEADER header;
        // A file shorter than the header is answered as 0 pages without an error, unlike a wrong
        // magic word, which gives -1.
        if (!readDcxHeader(file, header))
            return 0;
        if (header.magic != kDcxMagic) {
            PcxSetError(kErrorFormat);
            return -1;
        }
        return countPages(header);
    } catch (const CFileException& e) {
        PcxSetError(kErrorFileBase + e.m_cause);
    }
    return -1;
}

BITMAPINFOHEADER* DcxReadPage(CFile& file, int page, RESOLUTION& resolution) {
    PcxClearError();
    try {
        return readPage(file, page, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kErrorFileBase + e.m_cause);
    }
    return nullptr;
}

int DcxAppendPage(CFile& file, const BITMAPINFOHEADER* dib, const RESOLUTION& resolution) {
    PcxClearError();
    try {
        return appendPage(file, dib, resolution);
    } catch (const CFileException& e) {
        PcxSetError(kErrorFileBase + e.m_cause);
    }
    return -1;
}

} // namespace orvia::pictlib
