/*
 * Joins single-page little-endian TIFF files into one multi-page file without decoding the
 * pictures. The first page is copied whole; later pages lose their 8-byte header and are appended,
 * with their file offsets shifted to match the new place. While copying, JoinTiffPages notes where
 * each page's directory (IFD) and its next-IFD field land, and a second pass over the output links
 * the directories into a chain. Any failure once the output is being opened closes and removes it,
 * so no half-joined file stays behind.
 */
#include "scan/pagesend/tiff_join.h"

#include "imaging/pictlib/tiff_bytes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<unsigned char>;

// No range check here or in get32: relocate proves that the bytes exist before it reads them.
std::uint16_t get16(const Bytes& b, std::size_t at) {
    return orvia::pictlib::tiff::le16(b.data() + at);
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return orvia::pictlib::tiff::le32(b.data() + at);
}
using orvia::pictlib::tiff::storeLe16;
using orvia::pictlib::tiff::storeLe32;

bool isOffsetArray(std::uint16_t tag) {
    return tag == 273 || tag == 324 || tag == 288; // StripOffsets, TileOffsets, FreeOffsets
}

// An empty file reads successfully here; relocate then refuses it for being shorter than a header.
bool readWhole(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// Moves the page's offsets by delta in place; the IFD's position in the page comes back. False
// when the page is not sound enough to move.
bool relocate(Bytes& page, std::size_t skip, std::int64_t delta, std::uint32_t& ifd,
              std::uint16_t& entries) {
    // The size test comes first because the header reads after it need those 8 bytes. Big-endian
    // files ("MM") are refused.
    if (page.size() < 8 || page[0] != 'I' || page[1] != 'I' || get16(page, 2) != 42) {
        return false;
    }
    ifd = get32(page, 4);
    // With skip 8, an IFD inside the header is refused, since those bytes are not copied to the
    // output.
    if (ifd < skip || std::uint64_t(ifd) + 2 > page.size()) {
        return false;
    }
    entries = get16(page, ifd);
    // The directory is a 2-byte count, 12 bytes per entry and the 4-byte next-IFD field. An IFD at
    // 8 with 10 entries needs 8 + 2 + 120 + 4 = 134 bytes.
    if (std::uint64_t(ifd) + 2 + std::uint64_t(entries) * 12 + 4 > page.size()) {
        return false;
    }
    // Offsets are patched from a copy, so an entry never reads a value another one moved.
    const Bytes original = page;
    auto inPage = [&](std::uint64_t at, std::uint64_t length) {
        return at >= skip && at + length <= original.size();
    };
    // Works in signed 64 bits so that a negative result or one too wide for its field is caught
    // before narrowing. With delta 992, a 16-bit offset of 65000 would become 65992, above 65535,
    // and the page is refused.
    auto moved = [&](std::uint64_t value, std::uint64_t limit, std::uint32_t& out) {
        std::int64_t v = std::int64_t(value) + delta;
        if (v < 0 || std::uint64_t(v) > limit) {
            return false;
        }
        out = std::uint32_t(v);
        return true;
    };
    for (std::uint16_t i = 0; i < entries; ++i) {
        std::size_t e = ifd + 2 + std::size_t(i) * 12;
        std::uint16_t tag = get16(original, e);
        std::uint16_t type = get16(original, e + 2);
        std::uint32_t count = get32(original, e + 4);
        std::size_t size = orvia::pictlib::tiff::fieldTypeSize(type);
        if (size == 0) {
            return false;
        }
        std::uint64_t length = std::uint64_t(count) * size;
        // Values of up to 4 bytes sit in the entry itself; longer ones lie elsewhere and the entry
        // holds their offset. One 32-bit strip offset is inline, three take 12 bytes outside.
        bool inline_ = length <= 4;
        std::uint32_t value = get32(original, e + 8);
        if (!inline_) {
            std::uint32_t at = 0;
            if (!inPage(value, length) || !moved(value, 0xFFFFFFFFu, at)) {
                return false;
            }
            storeLe32(page, e + 8, at);
        }
        if (!isOffsetArray(tag)) {
            continue;
        }
        if (type != 3 && type != 4) {
            return false;
        }
        // An outside array needs two moves: the pointer to it, done above, and the offsets in it,
        // done here. Elements are still found at their old place, as the buffer itself does not
        // shift.
        std::size_t elements = inline_ ? e + 8 : value;
        for (std::uint32_t k = 0; k < count; ++k) {
            std::size_t at = elements + std::size_t(k) * size;
            std::uint32_t v = 0;
            if (size == 2) {
                if (!moved(get16(original, at), 0xFFFF, v)) {
                    return false;
                }
                storeLe16(page, at, std::uint16_t(v));
            } else {
                if (!moved(get32(original, at), 0xFFFFFFFFu, v)) {
                    return false;
                }
                storeLe32(page, at, v);
            }
        }
    }
    return true;
}

} // namespace

bool JoinTiffPages(const std::vector<std::string>& pages, const std::string& output) {
    // Closes before removing, because Windows does not delete a file that is still open this way.
    auto fail = [&](std::FILE* out) {
        if (out != nullptr) {
            std::fclose(out);
        }
        std::error_code ec;
        std::filesystem::remove(output, ec);
        return false;
    };
    if (pages.empty()) {
        return false;
    }
    std::FILE* out = std::fopen(output.c_str(), "wb");
    if (out == nullptr) {
        return fail(nullptr);
    }
    std::uint64_t end = 0;
    std::vector<std::uint64_t> nextFields; // where each page's next-IFD offset lies
    std::vector<std::uint32_t> ifds;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        Bytes page;
        if (!readWhole(pages[i], page)) {
            return fail(out);
        }
        std::size_t skip = i == 0 ? 0 : 8;
        // If the first page has 1000 bytes, the second gets delta 1000 - 8 = 992, so its byte 8
        // lands at 1000. The first page has delta 0.
        std::int64_t delta = std::int64_t(end) - std::int64_t(skip);
        std::uint32_t ifd = 0;
        std::uint16_t entries = 0;
        if (!relocate(page, skip, delta, ifd, entries)) {
            return fail(out);
        }
        std::uint64_t ifdOut = std::uint64_t(std::int64_t(ifd) + delta);
        std::uint64_t length = page.size() - skip;
        // Classic TIFF offsets have 32 bits, so the joined file must stay within that range.
        if (end + length > 0xFFFFFFFFull) {
            return fail(out);
        }
        ifds.push_back(std::uint32_t(ifdOut));
        nextFields.push_back(ifdOut + 2 + std::uint64_t(entries) * 12);
        if (std::fwrite(page.data() + skip, 1, length, out) != length) {
            return fail(out);
        }
        end += length;
    }
    if (std::fflush(out) != 0) {
        return fail(out);
    }
    // Links can be written only now, as a page's successor has no known position while that page
    // is copied. The last page gets 0, which ends the chain, and whatever next-IFD value a source
    // file had is overwritten.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        unsigned char field[4];
        std::uint32_t next = i + 1 < pages.size() ? ifds[i + 1] : 0;
        for (int k = 0; k < 4; ++k) {
            field[k] = std::uint8_t(next >> (8 * k));
        }
        if (std::fseek(out, long(nextFields[i]), SEEK_SET) != 0 ||
            std::fwrite(field, 1, 4, out) != 4) {
            return fail(out);
        }
    }
    // Buffered data may fail to reach the disk as late as here. The stream is gone even then, so
    // fail gets nullptr and does not close it twice.
    if (std::fclose(out) != 0) {
        return fail(nullptr);
    }
    return true;
}
