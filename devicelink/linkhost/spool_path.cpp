// The raw job writers. A fax document is the little-endian TIFF the fax program writes (one
// strip per page, 1728 dots wide, fill order 2; the first directory where the header says:
// byte 298 in documents of the fax driver, behind the strips in those the fax engine's page
// holder writes); every directory,
// entry, resolution value and page range is checked against the document before it is used,
// and the directory chain may not loop.
#include "devicelink/linkhost/spool_path.h"

#include "devicelink/include/devman_records.h"
#include "devicelink/packet/mfpp_packet.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/spool/winspool.h"
#include "status/portstatus/port_status.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

namespace orvia::linkhost {

namespace {

// The fax engine's page holder writes up to 17 entries a page; its readers look at 74.
constexpr int kMaxEntries = 74;
// Bounds the count read from the destination file before it is narrowed to a WORD; at the limit
// the block's length field is 100 * 90 = 9000, which still fits 16 bits.
constexpr DWORD kMaxDestinations = 100;
constexpr size_t kEntrySize = 12;

// The state character opens or closes a section: '0' starts one and '1' ends it. For letter 'A',
// writeFax also uses '2' to end a fax that failed.
std::array<BYTE, 5> escape(char state, char letter) {
    return {0x1B, '&', '&', BYTE(state), BYTE(letter)};
}

// Only the five prefix bytes are set; the other sixteen stay zero, so a field the caller does not
// fill goes out as zero.
std::array<BYTE, 21> blockHeader(char digit, char letter) {
    std::array<BYTE, 21> b{};
    b[0] = 0x1B;
    b[1] = '&';
    b[2] = '&';
    b[3] = BYTE(digit);
    b[4] = BYTE(letter);
    return b;
}

void put16(BYTE* at, WORD v) {
    at[0] = LOBYTE(v);
    at[1] = HIBYTE(v);
}

// Copies in host byte order, so it agrees with the low-byte-first put16 only on a little-endian
// machine.
void put32(BYTE* at, DWORD v) {
    std::memcpy(at, &v, 4);
}

template <size_t N> bool send(const JobSink& sink, const std::array<BYTE, N>& bytes) {
    return sink(bytes.data(), DWORD(N));
}

// A byte range of the document, read only when wholly inside it.
class Document {
public:
    Document(const BYTE* data, DWORD size) : m_data(data), m_size(size) {}
    bool inside(uint64_t offset, uint64_t length) const {
        // The offset is compared first, so the subtraction cannot wrap. With a size of 100, offset
        // 96 admits a length of 4 but not 5, and offset 101 fails before any subtraction.
        return offset <= m_size && length <= m_size - offset;
    }
    std::optional<WORD> u16(uint64_t offset) const {
        if (!inside(offset, 2)) {
            return std::nullopt;
        }
        return WORD(m_data[offset] | (m_data[offset + 1] << 8));
    }
    std::optional<DWORD> u32(uint64_t offset) const {
        if (!inside(offset, 4)) {
            return std::nullopt;
        }
        DWORD v;
        std::memcpy(&v, m_data + offset, 4);
        return v;
    }
    // Unlike u16 and u32 this checks nothing; the caller must have passed the same range through
    // inside().
    const BYTE* at(uint64_t offset) const { return m_data + offset; }

private:
    const BYTE* m_data;
    DWORD m_size;
};

// The value field of a 12-byte entry read two ways: both members start at its byte 8, value16
// being the low half of value32. The entry's type and count are not kept, so each user picks the
// width by tag.
struct Entry {
    WORD tag;
    WORD value16;
    DWORD value32;
};

// One directory's entries and the offset of the next; nothing when it does not fit the
// document or has more than 14 entries.
struct Directory {
    std::vector<Entry> entries;
    DWORD next{0};
};

std::optional<Directory> readDirectory(const Document& doc, DWORD offset) {
    auto count = doc.u16(offset);
    if (!count) {
        return std::nullopt;
    }
    int n = int(int16_t(*count));
    // One check covers the whole table plus the 4-byte link behind it, which is why the optionals
    // below are dereferenced without a test. For 17 entries that is 17 * 12 + 4 = 208 bytes after
    // the count. A count of 0xFFFF reads as -1 and is refused.
    if (n > kMaxEntries || n < 0 || !doc.inside(uint64_t(offset) + 2, uint64_t(n) * kEntrySize + 4)) {
        return std::nullopt;
    }
    Directory d;
    for (int i = 0; i < n; ++i) {
        uint64_t e = uint64_t(offset) + 2 + uint64_t(i) * kEntrySize;
        d.entries.push_back({*doc.u16(e), *doc.u16(e + 8), *doc.u32(e + 8)});
    }
    d.next = *doc.u32(uint64_t(offset) + 2 + uint64_t(n) * kEntrySize);
    return d;
}

// Walks the chain from the first directory; false on a bad directory or a loop.
bool walkDirectories(const Document& doc, const std::function<bool(const Directory&)>& visit) {
    std::set<DWORD> seen;
    auto first = doc.u32(4);
    // The header takes the first 8 bytes, so a first directory cannot start inside it; this also
    // refuses an offset of 0, which would otherwise pass as a document without pages.
    if (!first || *first < 8) {
        return false;
    }
    for (DWORD offset = *first; offset != 0;) {
        // An offset met twice means the chain has turned back on itself; without this the walk
        // would never end and writePages would send the same pages again and again.
        if (!seen.insert(offset).second) {
            return false;
        }
        auto d = readDirectory(doc, offset);
        if (!d || !visit(*d)) {
            return false;
        }
        offset = d->next;
    }
    return true;
}

// Step 2: the total of all StripByteCounts.
std::optional<DWORD> imageBytes(const Document& doc) {
    DWORD sum = 0;
    // This pass visits the whole chain before writeFax sends a size, so a broken chain or a loop
    // is found before any destination or page goes out.
    bool ok = walkDirectories(doc, [&](const Directory& d) {
        for (const Entry& e : d.entries) {
            if (e.tag == 279) {
                sum += e.value32;
            }
        }
        return true;
    });
    if (!ok) {
        return std::nullopt;
    }
    return sum;
}

LONG writeDestinations(const std::string& path, const JobSink& sink) {
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (path.empty() || file == INVALID_HANDLE_VALUE) {
        // Also the result for a client that has set no destination file, since its path is empty.
        return DEVMAN_ERR_RESOURCE;
    }
    auto readExactly = [&](void* into, DWORD size) {
        DWORD got = 0;
        return ReadFile(file, into, size, &got, nullptr) && got == size;
    };
    LONG result = DEVMAN_OK;
    DWORD head[2] = {};
    if (!readExactly(head, sizeof head) || head[0] > kMaxDestinations) {
        result = DEVMAN_ERR_RESOURCE; // our own writer never stores more than 100
    } else {
        WORD n = WORD(head[0]);
        auto block = blockHeader('0', 'B');
        // The block announces the bytes that follow and the number of entries: three destinations
        // give 270 and 3. It goes out before the entries are read, so a file that ends early fails
        // the job after the count was announced.
        put16(&block[5], WORD(n * 90));
        put16(&block[7], n);
        // The two low flag bits of the file's second DWORD go into separate bytes, bit 1 here and
        // bit 0 in the next; other bits are ignored.
        block[9] = (head[1] & 2) ? 1 : 0;
        block[10] = (head[1] & 1) ? 1 : 0;
        if (!send(sink, block)) {
            result = DEVMAN_ERR_PORTWRITE;
        }
        for (WORD i = 0; i < n && result == DEVMAN_OK; ++i) {
            TELPLACEINFO place{};
            if (!readExactly(&place, sizeof place)) {
                result = DEVMAN_ERR_RESOURCE;
                break;
            }
            // Fixed layout of 90 bytes: the number in 0 to 63, zeros in 64 to 73, the name in 74
            // to 89. The size must match the 90 used for the announced length.
            std::array<BYTE, 90> entry{};
            std::memcpy(entry.data(), place.number, 64);
            std::memcpy(entry.data() + 74, place.name, 16);
            orvia::mfpp::substituteBytes(entry.data(), entry.size());
            if (!send(sink, entry)) {
                result = DEVMAN_ERR_PORTWRITE;
            }
        }
    }
    CloseHandle(file);
    return result;
}

// Step 4: one page block and its image bytes per directory.
LONG writePages(const Document& doc, const JobSink& sink) {
    // The visitor returns false both for a malformed page and for a failed write; this variable
    // tells them apart after the walk. Pages before the bad one have already been sent by then.
    LONG result = DEVMAN_OK;
    bool ok = walkDirectories(doc, [&](const Directory& d) {
        std::array<BYTE, 37> page{};
        page[0] = 0x1B;
        page[1] = '&';
        page[2] = '&';
        page[3] = '0';
        page[4] = 'C';
        // Stays empty when the directory has no strip offset, which refuses the page; a missing
        // byte count instead leaves a page of zero bytes.
        std::optional<DWORD> stripOffset;
        DWORD byteCount = 0;
        for (const Entry& e : d.entries) {
            switch (e.tag) {
            case 256:
                if (e.value16 != 1728) {
                    return false;
                }
                break;
            case 257:
                put16(&page[15], e.value16);
                break;
            case 259:
                if (e.value16 < 2 || e.value16 > 4) {
                    return false;
                }
                // Compression values 2, 3 and 4 become 20, 21 and 22 in the page block.
                put16(&page[13], WORD(18 + e.value16));
                break;
            case 266:
                if (e.value16 != 2) {
                    return false;
                }
                break;
            case 273:
                stripOffset = e.value32;
                break;
            case 279:
                byteCount = e.value32;
                put32(&page[5], e.value32);
                break;
            case 282: {
                // The entry holds the offset of a fraction, not the value itself. Only the low 16
                // bits of its numerator are read and the denominator is not looked at, so 200/1
                // passes and 2000/10 does not.
                auto numerator = doc.u16(e.value32);
                if (!numerator || int16_t(*numerator) != 200) {
                    return false;
                }
                break;
            }
            case 283: {
                auto numerator = doc.u16(e.value32);
                if (!numerator) {
                    return false;
                }
                // Vertical resolutions 100, 200 and 400 are sent as codes 0, 1 and 2; anything
                // else refuses the page.
                int code = int16_t(*numerator) == 100 ? 0
                           : int16_t(*numerator) == 200 ? 1
                           : int16_t(*numerator) == 400 ? 2
                                                        : -1;
                if (code < 0) {
                    return false;
                }
                put16(&page[9], WORD(code));
                break;
            }
            default:
                break;
            }
        }
        // Checked after all entries are read, because the offset and the count may come in either
        // order, and before the page block is sent, so no block announces bytes the document
        // lacks.
        if (!stripOffset || !doc.inside(*stripOffset, byteCount)) {
            return false;
        }
        if (!send(sink, page) || !sink(doc.at(*stripOffset), byteCount)) {
            result = DEVMAN_ERR_PORTWRITE;
            return false;
        }
        return true;
    });
    if (!ok && result == DEVMAN_OK) {
        result = DEVMAN_ERR_INVALIDARG;
    }
    return result;
}

LONG writeFax(const BYTE* data, DWORD length, const std::string& destinationFile,
              const JobSink& sink) {
    // Once this opening is out, every later failure runs on to the closing escape instead of
    // returning, so the device is not left inside an open fax.
    if (!send(sink, escape('0', 'A'))) {
        return DEVMAN_ERR_PORTWRITE;
    }
    Document doc(data, data ? length : 0);
    LONG result = DEVMAN_OK;
    auto total = imageBytes(doc);
    if (!total || *total == 0) {
        result = DEVMAN_ERR_INVALIDARG;
    } else {
        // Carries the sum over all pages, while each page block repeats its own share: pages of
        // 3000 and 5000 bytes announce 8000 here.
        std::array<BYTE, 9> size{0x1B, '&', '&', '1', 'C'};
        put32(&size[5], *total);
        if (!send(sink, size)) {
            result = DEVMAN_ERR_PORTWRITE;
        }
    }
    if (result == DEVMAN_OK) {
        result = writeDestinations(destinationFile, sink);
    }
    if (result == DEVMAN_OK) {
        result = writePages(doc, sink);
    }
    // Sent even after a failed write. A failure here changes the result only if all went well
    // before, so the first cause is the one reported.
    bool ended = send(sink, escape(result == DEVMAN_OK ? '1' : '2', 'A'));
    if (result == DEVMAN_OK && !ended) {
        result = DEVMAN_ERR_PORTWRITE;
    }
    return result;
}

LONG writeSettings(const BYTE* data, DWORD length, const JobSink& sink) {
    auto block = blockHeader('0', 'F');
    put32(&block[5], length);
    put16(&block[9], 1);
    // Substituted in a copy: the client's data area goes back to it unchanged.
    std::vector<BYTE> payload(data, data + length);
    orvia::mfpp::substituteBytes(payload.data(), payload.size());
    // The chain stops at the first failed write, so the closing escape is then not sent. Empty
    // settings still send both escapes and a block with length 0.
    bool ok = send(sink, escape('0', 'E')) && send(sink, block) &&
              (payload.empty() || sink(payload.data(), DWORD(payload.size()))) &&
              send(sink, escape('1', 'E'));
    return ok ? DEVMAN_OK : DEVMAN_ERR_PORTWRITE;
}

LONG writeService(int kind, const BYTE* data, DWORD length, const JobSink& sink) {
    const DWORD expected = kind == kJobService1 ? 24 : 6;
    // Checked before the first byte, so data of the wrong size leaves nothing in the stream.
    if (length != expected) {
        return DEVMAN_ERR_INVALIDARG;
    }
    if (!send(sink, escape('0', 'E'))) {
        return DEVMAN_ERR_PORTWRITE;
    }
    auto block = blockHeader(kind == kJobService1 ? '1' : '2', 'G');
    put32(&block[5], length);
    put16(&block[9], WORD(kind == kJobService1 ? 16 : 32));
    LONG result = send(sink, block) && sink(data, length) ? DEVMAN_OK : DEVMAN_ERR_PORTWRITE;
    // Attempted even when the block or its data failed, to close the section already opened.
    if (!send(sink, escape('1', 'E'))) {
        result = DEVMAN_ERR_PORTWRITE;
    }
    return result;
}

} // namespace

LONG writeJobStream(int kind, const BYTE* data, DWORD length, const std::string& destinationFile,
                    const JobSink& sink) {
    // Lets the writers read `length` bytes without testing the pointer; null with length 0 passes,
    // and a fax then fails as an empty document.
    if (!data && length > 0) {
        return DEVMAN_ERR_INVALIDARG;
    }
    switch (kind) {
    case kJobSettings:
        return writeSettings(data, length, sink);
    case kJobFax:
        return writeFax(data, length, destinationFile, sink);
    case kJobServicePlain:
        // Goes out without any escape or block, and an empty job succeeds without calling the
        // sink.
        return length == 0 || sink(data, length) ? DEVMAN_OK : DEVMAN_ERR_PORTWRITE;
    case kJobService1:
    case kJobService2:
        return writeService(kind, data, length, sink);
    default:
        return DEVMAN_ERR_INVALIDARG;
    }
}

LONG writeRawJob(const std::string& printer, int kind, const BYTE* data, DWORD length,
                 const std::string& destinationFile) {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer.c_str(), &h, nullptr)) {
        return DEVMAN_ERR_UNAVAILABLE;
    }
    DOC_INFO_1 doc{};
    char name[] = "";
    char datatype[] = "RAW";
    doc.pDocName = name;
    doc.pDatatype = datatype;
    // Stays in force when the document or its page cannot be started; otherwise the writer's
    // result replaces it.
    LONG result = DEVMAN_ERR_UNAVAILABLE;
    if (StartDocPrinter(h, 1, reinterpret_cast<LPBYTE>(&doc)) != 0) {
        if (StartPagePrinter(h)) {
            result = writeJobStream(kind, data, length, destinationFile,
                                    [h](const BYTE* bytes, DWORD size) {
                                        DWORD written = 0;
                                        // A short write counts as a failure, since the sink
                                        // promises that all bytes were taken.
                                        return WritePrinter(h, const_cast<BYTE*>(bytes), size,
                                                            &written) &&
                                               written == size;
                                    });
            // Each end call pairs with a start that succeeded, and runs after a failed writer too:
            // the job is ended normally, not cancelled.
            EndPagePrinter(h);
        }
        EndDocPrinter(h);
    }
    ClosePrinter(h);
    return result;
}

LONG readUsbStatus(const std::string& printer, DWORD kind, BYTE* buffer, DWORD length) {
    static constexpr DWORD kOffsets[] = {108, 112, 120};
    if (kind > 2) {
        return DEVMAN_ERR_INVALIDARG;
    }
    auto content = orvia::portstatus::readPrinterStatus(printer);
    if (!content) {
        return DEVMAN_ERR_NODEVICE;
    }
    const std::string_view marker(orvia::portstatus::kStatusElement);
    // The search skips the first two bytes; the minimum keeps the start within a text shorter than
    // that.
    auto begin = content->begin() + std::min<size_t>(2, content->size());
    auto found = std::search(begin, content->end(), marker.begin(), marker.end());
    if (found == content->end()) {
        return DEVMAN_ERR_NODEVICE;
    }
    // The value must lie wholly inside the text that was read.
    uint64_t offset = uint64_t(found - content->begin()) + marker.size() + kOffsets[kind];
    // The sum is 64 bits wide and cannot wrap. With an 8-character marker found at 10, kind 1
    // starts at 10 + 8 + 112 = 130, so 4 bytes need a text of at least 134.
    if (offset + length > content->size()) {
        return DEVMAN_ERR_NODEVICE;
    }
    std::memcpy(buffer, content->data() + offset, length);
    return DEVMAN_OK;
}

} // namespace orvia::linkhost
