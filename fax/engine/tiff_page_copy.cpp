// Copying pages between open TIFF files: appending one page of a document to another, and
// copying a run of pages from a source's directory chain. The page copy itself is the image
// library's, the one its page editors use; this side walks the chains and finds the link the
// new directory goes into.
#include "fax/engine/fax_image.h"
#include "fax/engine/image_error.h"
#include "imaging/pictlib/tiff_copy.h"
#include "imaging/pictlib/tiff_format.h"

#include <unordered_set>

using namespace orvia::faxengine;
namespace tiff = orvia::pictlib::tiff;

namespace {

constexpr DWORD kAllPages = 10000;

// Copies the page at `at` with the library's routine, which stores its code in this thread's
// cell (the engine's).
bool copyDirectory(tiff::Reader& reader, DWORD at, CFaxImage::CFile& destination,
                   std::uint64_t& link) {
    const DWORD before = GetImageError();
    if (tiff::CopyTIFFDirectory(reader, at, destination, link)) {
        SetImageError(before);
        destination.SeekToEnd();
        return true;
    }
    return false;
}

// The source's directory of `page` (from 1); 0 when the chain ends before it, nullopt with the
// code stored when it is cut short (2007) or comes back on itself (2003, damage).
std::optional<DWORD> findPage(tiff::Reader& reader, DWORD first, int page) {
    DWORD directory = 0;
    switch (tiff::findDirectoryOfPage(reader, first, DWORD(page), directory)) {
    case tiff::PageLookup::Found:
        return directory;
    case tiff::PageLookup::Missing:
        return 0;
    case tiff::PageLookup::Looping:
        SetImageError(kImageErrorCorrupt);
        return std::nullopt;
    case tiff::PageLookup::CutShort:
    case tiff::PageLookup::DirectoryCutShort:
        break;
    }
    SetImageError(kImageErrorDataMissing);
    return std::nullopt;
}

// Where the offset of a page appended to the destination goes: the header's first-directory
// field of an empty file (given a header now), else the last directory's next-offset field of a
// little-endian file. nullopt with the code stored.
std::optional<std::uint64_t> appendLink(CFaxImage::CFile& destination) {
    if (destination.GetLength() == 0) {
        const BYTE header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
        destination.SeekToBegin();
        destination.Write(header, sizeof header);
        return 4;
    }
    tiff::Reader reader(destination);
    DWORD directory = 0;
    BYTE signature[2];
    // Big-endian files are not appended to: their pages would mix byte orders.
    if (!reader.readHeader(directory, signature) || signature[0] != 'I' || signature[1] != 'I') {
        SetImageError(kImageErrorFormat);
        return std::nullopt;
    }
    std::uint64_t link = 4;
    std::unordered_set<DWORD> seen;
    while (directory != 0) {
        if (!seen.insert(directory).second || seen.size() > tiff::kMaxPages) {
            SetImageError(kImageErrorFormat);
            return std::nullopt;
        }
        std::vector<BYTE> count;
        std::optional<DWORD> next;
        if (!reader.readAt(directory, 2, count) || !(next = reader.nextDirectory(directory))) {
            SetImageError(kImageErrorDataMissing);
            return std::nullopt;
        }
        link = std::uint64_t(directory) + 2 + std::uint64_t(reader.u16(count.data())) * 12;
        directory = *next;
    }
    return link;
}

template <class Operation> int guarded(Operation operation) {
    try {
        return operation();
    } catch (const CFileException& e) {
        SetImageError(kImageErrorFile + e.m_cause);
    } catch (const std::bad_alloc&) {
        SetImageError(kImageErrorMemory);
    }
    return -1;
}

} // namespace

int CFaxImage::AppendTIFFPage(CFile& source, CFile& destination, int page) {
    ClearImageError();
    const int result = guarded([&] {
        if (page < 1)
            return 1;
        tiff::Reader reader(source);
        DWORD first = 0;
        BYTE signature[2];
        if (!reader.readHeader(first, signature)) {
            SetImageError(kImageErrorDataMissing);
            return -1;
        }
        if (!((signature[0] == 'I' && signature[1] == 'I') ||
              (signature[0] == 'M' && signature[1] == 'M'))) {
            SetImageError(kImageErrorFormat);
            return -1;
        }
        std::optional<DWORD> directory = findPage(reader, first, page);
        if (!directory)
            return -1;
        if (*directory == 0)
            return 1;
        std::optional<std::uint64_t> link = appendLink(destination);
        if (!link)
            return -1;
        return copyDirectory(reader, *directory, destination, *link) ? 0 : -1;
    });
    NoteLastError();
    return result;
}

int CFaxImage::CopyTIFFIFD(CFile& source, CFile& destination, BOOL bigEndian) {
    ClearImageError();
    const int result = guarded([&] {
        const std::uint64_t at = source.GetPosition();
        const std::uint64_t position = destination.GetPosition();
        // The link field lies just before the destination's position, after at least a header.
        if (position < 8 || at > 0xFFFFFFFFull) {
            SetImageError(kImageErrorFormat);
            return -1;
        }
        tiff::Reader reader(source);
        reader.setBigEndian(bigEndian != FALSE);
        std::uint64_t link = position - 4;
        return copyDirectory(reader, DWORD(at), destination, link) ? 0 : -1;
    });
    NoteLastError();
    return result;
}

int CFaxImage::CopyTIFFPages(CFile& source, CFile& destination, DWORD count, BOOL bigEndian) {
    ClearImageError();
    std::unordered_set<DWORD> seen;
    const int result = guarded([&] {
        for (;;) {
            if (count == 0)
                return 0;
            const std::uint64_t at = source.GetPosition();
            if (CopyTIFFIFD(source, destination, bigEndian) < 0)
                return -1;
            seen.insert(DWORD(at));
            tiff::Reader reader(source);
            reader.setBigEndian(bigEndian != FALSE);
            std::optional<DWORD> next = reader.nextDirectory(DWORD(at));
            if (!next) {
                SetImageError(kImageErrorDataMissing);
                return -1;
            }
            // A chain that comes back to a page already copied ends there.
            if (*next == 0 || seen.count(*next) != 0 || seen.size() >= tiff::kMaxPages)
                return 1;
            source.Seek(LONGLONG(*next), CFile::begin);
            if (count != kAllPages)
                --count;
        }
    });
    NoteLastError();
    return result;
}
