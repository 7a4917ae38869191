// Multi-page TIFF editing without decoding: pages are copied whole (directory, strips and every
// value the directory points to) from one or two source files into new little-endian files.
// Each output keeps the position of the 4-byte link that the next page's directory offset goes
// into; a source chain that loops ends where it comes back.
#include "imaging/pictlib/dib.h"
#include "imaging/pictlib/export_faults.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/tiff_copy.h"
#include "imaging/pictlib/tiff_format.h"
#include "imaging/pictlib/tiff_write.h"

#include <unordered_set>

using namespace orvia::pictlib;
using namespace orvia::pictlib::tiff;

namespace {

// A source file with its byte order, its current directory and the directories seen so far.
struct Source {
    // The reader is built from this member, so file has to stay declared before it.
    CFile file;
    Reader reader{file};
    DWORD directory{0};
    std::unordered_set<DWORD> seen;

    // Reads the header; 2001 unless it begins with "II" or "MM".
    bool start() {
        BYTE signature[2] = {0, 0};
        DWORD first = 0;
        if (!reader.readHeader(first, signature) ||
            !((signature[0] == 'I' && signature[1] == 'I') ||
              (signature[0] == 'M' && signature[1] == 'M'))) {
            setLastImageError(kErrorFormat);
            return false;
        }
        directory = first;
        return true;
    }
    // Moves to the next directory; false when cut short. A 0 or a directory seen before ends
    // the chain (directory becomes 0).
    bool advance() {
        // The current directory is recorded before its link is followed, so a directory that links
        // to itself ends the chain too. The set also serves as the page counter for the kMaxPages
        // limit.
        seen.insert(directory);
        std::optional<DWORD> next = reader.nextDirectory(directory);
        if (!next)
            return false;
        directory = (*next != 0 && seen.count(*next) == 0 && seen.size() < kMaxPages) ? *next : 0;
        return true;
    }
    bool ended() const { return directory == 0; }
};

// A file being written, with the place where the next page's directory offset goes. That place is
// header byte 4 at first, and after each copied page it is the last four bytes of that page's
// directory.
struct Output {
    CFile file;
    std::uint64_t link{4};

    void writeHeader() {
        // Little-endian mark, the TIFF number 42 and a first-directory offset of 8. The first page
        // copied overwrites that offset, since its strips go in before its directory.
        std::vector<BYTE> header{'I', 'I', 42, 0};
        putU32(header, 8);
        file.SeekToBegin();
        file.Write(header.data(), 8);
        link = 4;
    }
};

bool openInput(Source& source, LPCSTR name) {
    CFileException error;
    if (source.file.Open(name, CFile::modeRead | CFile::shareDenyNone, &error))
        return true;
    setLastImageError(kErrorFileBase + error.m_cause);
    return false;
}

// With modeCreate alone an existing file is emptied; truncate set to false adds modeNoTruncate,
// which keeps its contents.
bool openOutput(Output& output, LPCSTR name, bool truncate = true) {
    CFileException error;
    UINT mode =
        CFile::modeReadWrite | CFile::modeCreate | (truncate ? 0u : UINT(CFile::modeNoTruncate));
    if (output.file.Open(name, mode, &error))
        return true;
    setLastImageError(kErrorFileBase + error.m_cause);
    return false;
}

// Values of an entry as little-endian bytes of their type's size.
std::vector<BYTE> littleEndian(const std::vector<DWORD>& values, WORD type) {
    // SHORT values take two bytes and all others four: 8 becomes 08 00 as a SHORT and 08 00 00 00
    // as a LONG.
    std::vector<BYTE> out;
    for (DWORD v : values) {
        if (type == kTypeShort)
            putU16(out, static_cast<WORD>(v));
        else
            putU32(out, v);
    }
    return out;
}

// Appends bytes at the end of the file; their offset.
DWORD append(CFile& file, const std::vector<BYTE>& bytes) {
    // TIFF offsets have 32 bits, so a block that would end beyond 0xFFFFFFFF is refused before a
    // byte of it is written. The refusal is thrown as a full disk and so takes the same way out as
    // a real write error.
    std::uint64_t at = file.SeekToEnd();
    if (at + bytes.size() > 0xFFFFFFFFull)
        throw CFileException(CFileException::diskFull);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return static_cast<DWORD>(at);
}

} // namespace

// The page is not cloned byte for byte: its directory is rebuilt from the tags handled below, with
// new offsets, and source tags outside that list are left behind. Strips are copied still
// compressed, while numbers are converted from the source's byte order to little-endian.
bool orvia::pictlib::tiff::CopyTIFFDirectory(Reader& reader, DWORD at, CFile& output,
                                             std::uint64_t& link) {
    std::vector<Entry> entries;
    DWORD next = 0;
    if (!reader.readDirectory(at, entries, next)) {
        setLastImageError(kErrorShortFile);
        return false;
    }
    auto value = [&](WORD tag, DWORD fallback) {
        const Entry* e = findEntry(entries, tag);
        return e != nullptr ? e->value : fallback;
    };
    const Entry* bits = findEntry(entries, kBitsPerSample);
    const Entry* photometric = findEntry(entries, kPhotometric);
    const Entry* offsets = findEntry(entries, kStripOffsets);
    const Entry* counts = findEntry(entries, kStripByteCounts);
    if (bits == nullptr || photometric == nullptr || offsets == nullptr || counts == nullptr) {
        setLastImageError(kErrorFormat);
        return false;
    }
    const DWORD width = value(kImageWidth, 0), length = value(kImageLength, 0);
    const DWORD compression = value(kCompression, 0);
    // JPEG pages (6 and 7) can keep coding tables under tags of their own, which the rebuilt
    // directory would lose.
    if (compression > 5) {
        setLastImageError(kErrorCompression);
        return false;
    }
    DWORD rowsPerStrip = value(kRowsPerStrip, length);
    // Files may give a huge number to mean a single strip. For a page of 1100 rows, 4294967295
    // becomes 1100, which then fits a SHORT entry.
    if (length != 0 && rowsPerStrip > length)
        rowsPerStrip = length;

    // Everything the directory points to, read before anything is written.
    std::vector<DWORD> bitValues, stripOffsets, stripCounts, colorMap;
    std::vector<BYTE> description, xResolution, yResolution;
    const Entry* descriptionEntry = findEntry(entries, kImageDescription);
    const Entry* xEntry = findEntry(entries, kXResolution);
    const Entry* yEntry = findEntry(entries, kYResolution);
    const Entry* mapEntry = findEntry(entries, kColorMap);
    // The order of these tests matters: the strip count is held against the file length before
    // readValues sizes a vector by it, so a 1000-byte file may claim at most 251 strips. Both
    // arrays must have the same count because the strip loop indexes them together.
    bool ok = (bits->count <= 1 || reader.readValues(*bits, bitValues)) &&
              offsets->count <= reader.length() / 4 + 1 && counts->count == offsets->count &&
              reader.readValues(*offsets, stripOffsets) && reader.readValues(*counts, stripCounts);
    if (ok && descriptionEntry != nullptr) {
        // Up to four characters stand in the entry itself; only a longer text has an offset in
        // value.
        if (descriptionEntry->count <= 4)
            description.assign(descriptionEntry->raw,
                               descriptionEntry->raw + descriptionEntry->count);
        else
            ok = reader.readAt(descriptionEntry->value, descriptionEntry->count, description);
    }
    // A resolution is a RATIONAL, two 32-bit numbers, and is converted one number at a time: a
    // big-endian 200, 00 00 00 C8, is stored as C8 00 00 00. Since ok is assigned inside the
    // condition, a failed X resolution also keeps Y from being read.
    for (auto [entry, out] : {std::pair{xEntry, &xResolution}, std::pair{yEntry, &yResolution}}) {
        std::vector<BYTE> raw;
        if (ok && entry != nullptr && (ok = reader.readAt(entry->value, 8, raw))) {
            putU32(*out, reader.u32(raw.data()));
            putU32(*out, reader.u32(raw.data() + 4));
        }
    }
    // The entry count is bounded by the file length before the map is read, since readValues
    // allocates a DWORD for each value.
    if (ok && mapEntry != nullptr)
        ok = mapEntry->count <= reader.length() && reader.readValues(*mapEntry, colorMap);
    if (!ok) {
        setLastImageError(kErrorShortFile);
        return false;
    }
    // A page needs a strip to copy; the offset of the first is its directory's value.
    if (stripOffsets.empty() || (stripOffsets.size() == 1 && stripCounts[0] == 0)) {
        setLastImageError(kErrorDamaged);
        return false;
    }

    // Blocks in order, then the directory, then the link to it.
    DWORD bitsOffset = 0, descriptionOffset = 0, xOffset = 0, yOffset = 0, mapOffset = 0;
    if (bits->count > 1)
        bitsOffset = append(output, littleEndian(bitValues, kTypeShort));
    if (descriptionEntry != nullptr)
        descriptionOffset = append(output, description);
    std::vector<DWORD> newOffsets;
    // Strips are read and appended one at a time, so memory holds a single strip rather than the
    // page. If one can't be read, the blocks already appended stay in the output, but link is
    // untouched and no directory refers to them.
    for (std::size_t i = 0; i < stripOffsets.size(); ++i) {
        std::vector<BYTE> strip;
        if (!reader.readAt(stripOffsets[i], stripCounts[i], strip)) {
            setLastImageError(kErrorShortFile);
            return false;
        }
        newOffsets.push_back(append(output, strip));
    }
    // Index 0 is valid because an empty strip list was refused above. A single strip has its
    // offset and size directly in the entries; with three strips each array takes 12 bytes, so it
    // is appended and the entry holds its offset. Both are written as LONG, even where the source
    // used SHORT.
    DWORD offsetsValue = newOffsets[0], countsValue = stripCounts[0];
    if (newOffsets.size() > 1) {
        offsetsValue = append(output, littleEndian(newOffsets, kTypeLong));
        countsValue = append(output, littleEndian(stripCounts, kTypeLong));
    }
    if (xEntry != nullptr)
        xOffset = append(output, xResolution);
    if (yEntry != nullptr)
        yOffset = append(output, yResolution);
    if (mapEntry != nullptr)
        mapOffset = append(output, littleEndian(colorMap, kTypeShort));

    std::vector<BYTE> body;
    WORD count = 0;
    // Counting here keeps the number at the head of the directory equal to the entries in body.
    // TIFF wants entries in ascending tag order, so a new tag has to be added at its numeric place
    // among the calls below.
    auto entry = [&](WORD tag, WORD type, DWORD n, DWORD v) {
        putEntry(body, tag, type, n, v);
        ++count;
    };
    const DWORD photometricValue = photometric->value;
    entry(kNewSubfileType, kTypeLong, 1, 0);
    entry(kImageWidth, kTypeLong, 1, width);
    entry(kImageLength, kTypeLong, 1, length);
    entry(kBitsPerSample, kTypeShort, bits->count, bits->count > 1 ? bitsOffset : bits->value);
    entry(kCompression, kTypeShort, 1, compression);
    entry(kPhotometric, kTypeShort, 1, photometricValue);
    // Strip bytes are copied as they are, so the bit order they were stored in has to travel with
    // them; without it a page filled from the low bit would be read mirrored within each byte.
    if (photometricValue <= 1)
        entry(kFillOrder, kTypeShort, 1, value(kFillOrder, 1));
    if (descriptionEntry != nullptr)
        entry(kImageDescription, kTypeAscii, descriptionEntry->count, descriptionOffset);
    entry(kStripOffsets, kTypeLong, DWORD(newOffsets.size()), offsetsValue);
    entry(kSamplesPerPixel, kTypeShort, 1, value(kSamplesPerPixel, 1));
    // A SHORT holds at most 65535, so taller strips need a LONG.
    entry(kRowsPerStrip, rowsPerStrip > 0xFFFF ? kTypeLong : kTypeShort, 1, rowsPerStrip);
    entry(kStripByteCounts, kTypeLong, DWORD(stripCounts.size()), countsValue);
    if (xEntry != nullptr)
        entry(kXResolution, kTypeRational, 1, xOffset);
    if (yEntry != nullptr)
        entry(kYResolution, kTypeRational, 1, yOffset);
    // Two-dimensional T.4 pages need their options to be read as such.
    if (const Entry* t4 = findEntry(entries, kT4Options); t4 != nullptr && compression == 3)
        entry(kT4Options, kTypeLong, 1, t4->value);
    // 2 means inches, the TIFF default when the tag is absent.
    entry(kResolutionUnit, kTypeShort, 1, value(kResolutionUnit, 2));
    // LZW data may hold differences between neighbouring pixels instead of the pixels themselves,
    // and only this tag tells a reader to add them up again.
    if (compression == 5)
        entry(kPredictor, kTypeShort, 1, value(kPredictor, 1));
    if (mapEntry != nullptr)
        entry(kColorMap, kTypeShort, mapEntry->count, mapOffset);
    std::vector<BYTE> directory;
    // The layout is a 2-byte count, 12 bytes for each entry and a 4-byte next offset of 0, so 14
    // entries make 2 + 168 + 4 = 174 bytes.
    putU16(directory, count);
    directory.insert(directory.end(), body.begin(), body.end());
    putU32(directory, 0);
    const DWORD directoryOffset = append(output, directory);

    std::vector<BYTE> linkBytes;
    putU32(linkBytes, directoryOffset);
    // The link is written last, when the directory it names is already in the file. A failure
    // before this point leaves the output's chain ending at the previous page.
    output.Seek(static_cast<LONGLONG>(link), CFile::begin);
    output.Write(linkBytes.data(), 4);
    // The new link is the zero at the end of this directory: one of 174 bytes at offset 5000 puts
    // it at 5170.
    link = std::uint64_t(directoryOffset) + directory.size() - 4;
    return true;
}

namespace {

// Copies the page at the source's current directory to the end of the output; false with the
// code stored.
bool copyPage(Source& source, Output& output) {
    return CopyTIFFDirectory(source.reader, source.directory, output.file, output.link);
}

// Copies up to n pages from the source's current directory: 1 when the source's chain ended,
// 0 when n pages were copied and more follow, -1 on failure.
int copyPages(Source& source, Output& output, DWORD n) {
    // The source moves on after every copy, so on 0 it stands at the first page not copied. With
    // three pages, n = 2 gives 0 and n = 3 gives 1, because the end is tested before n is counted
    // down. A source already at its end gives 1 with nothing copied, and n = 0 gives 0.
    while (n > 0) {
        if (source.ended())
            return 1;
        if (!copyPage(source, output))
            return -1;
        if (!source.advance()) {
            setLastImageError(kErrorShortFile);
            return -1;
        }
        if (source.ended())
            return 1;
        --n;
    }
    return 0;
}

// The batch size for copyAll; longer chains simply take another round.
constexpr DWORD kRest = 10000;

// Skips the current page; false when cut short.
bool skipPage(Source& source) {
    return source.advance();
}

// Copies all pages of the source to the output, however many there are.
bool copyAll(Source& source, Output& output) {
    int result;
    while ((result = copyPages(source, output, kRest)) == 0) {
    }
    return result > 0;
}

} // namespace

// Pages count from 1, and the inserted file goes before page position: with five pages and
// position 3 the result is pages 1 and 2, the insert, then 3 to 5. Positions 0 and 1 put the
// insert first, and one past the end puts it last.
BOOL CDIB::TIFFInsertFile(LPCSTR fileName, DWORD position, LPCSTR insertName, LPCSTR outputName) {
    return guarded([&] {
        Source source, insert;
        Output output;
        // Inputs are opened first, so a missing one leaves an existing output file as it was.
        if (!openInput(source, fileName) || !openInput(insert, insertName) ||
            !openOutput(output, outputName))
            return false;
        output.writeHeader();
        if (!source.start())
            return false;
        int ended = position > 1 ? copyPages(source, output, position - 1) : 0;
        if (ended < 0 || !insert.start() || !copyAll(insert, output))
            return false;
        return ended == 1 || copyAll(source, output);
    });
}

BOOL CDIB::TIFFInsertDIBObject(LPCSTR fileName, DWORD position, LPCSTR outputName) {
    if (m_pDIB == nullptr) {
        setLastImageError(kErrorNoImage);
        return FALSE;
    }
    return guarded([&] {
        Source source;
        Output output;
        if (!openInput(source, fileName) || !openOutput(output, outputName))
            return false;
        // For the first position no header is written here, so WriteTIFFPage receives an empty
        // file; otherwise it receives one with the header and the pages before the image.
        if (position < 2)
            position = 1;
        else
            output.writeHeader();
        if (!source.start())
            return false;
        int ended = 0;
        if (position > 1) {
            ended = copyPages(source, output, position - 1);
            if (ended < 0)
                return false;
            // Eight bytes are the header alone, meaning that no page was copied.
            if (output.file.GetLength() == 8) {
                setLastImageError(kErrorFormat); // a file without pages to put the image among
                return false;
            }
        }
        if (!WriteTIFFPage(output.file, m_pDIB, m_resDIB, m_pDocument, m_dwDocumentLength,
                           m_nCompressMode))
            return false;
        // The next link is taken to be the last four bytes of the file, so this depends on
        // WriteTIFFPage ending its output with the directory.
        output.link = output.file.GetLength() - 4;
        return ended == 1 || copyAll(source, output);
    });
}

// Page position becomes the first page of the second file: five pages split at 3 give 1 and 2,
// then 3 to 5. Both outputs are created at once, but the second stays empty, without even a
// header, when no pages are left for it.
BOOL CDIB::TIFFDivideFile(LPCSTR fileName, DWORD position, LPCSTR firstName, LPCSTR secondName) {
    return guarded([&] {
        Source source;
        Output first, second;
        if (!openInput(source, fileName) || !openOutput(first, firstName) ||
            !openOutput(second, secondName))
            return false;
        first.writeHeader();
        if (!source.start())
            return false;
        int ended = position > 1 ? copyPages(source, first, position - 1) : 0;
        if (ended < 0)
            return false;
        if (ended == 1 || source.ended())
            return true;
        second.writeHeader();
        return copyAll(source, second);
    });
}

// The list holds page numbers from 1, ascending and ended by 0, and is matched in a single pass.
// An entry that is out of order or repeated is never reached again and blocks those after it: 2,
// 2, 5, 0 deletes only page 2.
BOOL CDIB::TIFFDeletePage(LPCSTR fileName, const DWORD* pages, LPCSTR outputName) {
    return guarded([&] {
        Source source;
        Output output;
        if (!openInput(source, fileName) || !openOutput(output, outputName))
            return false;
        output.writeHeader();
        if (!source.start())
            return false;
        for (DWORD n = 1; !source.ended(); ++n) {
            if (*pages == n) {
                if (!skipPage(source))
                    return false;
                ++pages;
            } else if (*pages == 0) {
                return copyAll(source, output);
            } else {
                int result = copyPages(source, output, 1);
                if (result != 0)
                    return result > 0;
            }
        }
        return true;
    });
}

// The list follows the same rules as in TIFFDeletePage. Listed pages go to the eject file; the
// others go to the rest file, or are passed over when restName is null.
BOOL CDIB::TIFFEjectPage(LPCSTR fileName, const DWORD* pages, LPCSTR ejectName, LPCSTR restName) {
    return guarded([&] {
        Source source;
        Output eject, rest;
        if (!openInput(source, fileName) || !openOutput(eject, ejectName, false))
            return false;
        eject.writeHeader();
        const bool withRest = restName != nullptr;
        if (withRest) {
            if (!openOutput(rest, restName))
                return false;
            rest.writeHeader();
        }
        if (!source.start())
            return false;
        for (DWORD n = 1; !source.ended(); ++n) {
            if (*pages == n) {
                int result = copyPages(source, eject, 1);
                // Nonzero means that the source has ended, which is success, or that copying
                // failed.
                if (result != 0)
                    return result > 0;
                ++pages;
            } else if (*pages == 0) {
                return withRest ? copyAll(source, rest) : true;
            } else if (withRest) {
                int result = copyPages(source, rest, 1);
                if (result != 0)
                    return result > 0;
            } else if (!skipPage(source)) {
                return false;
            }
        }
        return true;
    });
}

// Each listed page gives way to the next page of the replacement file, in order. With five pages,
// the list 2, 4, 0 and two replacement pages, the output is 1, R1, 3, R2, 5.
BOOL CDIB::TIFFChangePage(LPCSTR fileName, const DWORD* pages, LPCSTR replacementName,
                          LPCSTR outputName) {
    return guarded([&] {
        Source source, replacement;
        Output output;
        if (!openInput(source, fileName) || !openInput(replacement, replacementName) ||
            !openOutput(output, outputName))
            return false;
        output.writeHeader();
        if (!source.start() || !replacement.start())
            return false;
        for (DWORD n = 1; !source.ended(); ++n) {
            if (*pages == n) {
                int copied = copyPages(replacement, output, 1);
                // The replaced page still has to be stepped over in the source, or it would follow
                // its replacement.
                if (copied < 0 || !skipPage(source))
                    return false;
                ++pages;
                // The replacement file has run out, so the remaining source pages are copied
                // unchanged, listed ones included.
                if (copied == 1)
                    break;
            } else if (*pages == 0) {
                break;
            } else {
                int result = copyPages(source, output, 1);
                if (result != 0)
                    return result > 0;
            }
        }
        return source.ended() || copyAll(source, output);
    });
}
