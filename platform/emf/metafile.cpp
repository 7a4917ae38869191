// Metafile handles: reading files and bytes, giving them back, and the checks every reader
// relies on.
#include "platform/emf/metafile.h"

#include "platform/emf/records.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace orvia::emf {

namespace {
// Keeps metafiles in memory behind opaque handles and serves the calls that load, read, copy and
// delete them. Bytes from a buffer, a file or another handle all go through addMetafile, which has
// checkMetafile walk the records before anything is stored, so later readers can rely on the
// sizes. The handle map and the next handle value are shared between threads and touched only
// under this lock. Readers take a shared pointer from metafileOf and then work without the lock.
std::mutex handlesLock;
std::map<HENHMETAFILE, std::shared_ptr<const Metafile>> handles;
// Goes up by 4 with each metafile added and is never set back when one is deleted, so a stale
// handle does not soon name another picture.
std::uintptr_t nextHandle = 0x4D460000;

// A metafile larger than this is refused rather than read into memory.
constexpr std::uint64_t kMaxMetafileBytes = 1u << 30;
} // namespace

std::size_t checkMetafile(std::span<const BYTE> bytes) {
    // The oldest header stops before the description fields' successors: 88 bytes.
    constexpr std::size_t kMinHeader = 88;
    if (bytes.size() < kMinHeader || bytes.size() > kMaxMetafileBytes) {
        return 0;
    }
    // The size test above has to come first: the reads below use fixed offsets that all lie within
    // the first 88 bytes.
    const BYTE* p = bytes.data();
    DWORD headerSize = readAt<DWORD>(p, 4);
    if (readAt<DWORD>(p, 0) != EMR_HEADER || headerSize < kMinHeader || headerSize > bytes.size() ||
        headerSize % 4 != 0 ||
        readAt<DWORD>(p, offsetof(ENHMETAHEADER, dSignature)) != ENHMETA_SIGNATURE) {
        return 0;
    }
    std::size_t at = headerSize;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            return 0;
        }
        DWORD type = readAt<DWORD>(p, at);
        DWORD size = readAt<DWORD>(p, at + 4);
        // A size under 8 could not hold its own type and size, and 0 would keep the walk in place
        // for ever. A size beyond the remaining bytes would carry it past the end. With an 88-byte
        // header and 108 bytes in all, the first record may take 20 bytes at most.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - at) {
            return 0;
        }
        at += size;
        if (type == EMR_EOF) {
            break;
        }
    }
    // The header size doubles as the success value, since a header that passed is never 0 bytes
    // long.
    return headerSize;
}

HENHMETAFILE addMetafile(std::vector<BYTE> bytes) {
    std::size_t headerSize = checkMetafile(bytes);
    if (!headerSize) {
        return nullptr;
    }
    auto mf = std::make_shared<Metafile>();
    // Fields from the description on are the description's bytes, not header fields.
    std::size_t fields = std::min(headerSize, sizeof(ENHMETAHEADER));
    DWORD offDescription = readAt<DWORD>(bytes.data(), offsetof(ENHMETAHEADER, offDescription));
    // With a 108-byte header and a description at 88, only 88 bytes are copied and the later
    // fields stay 0. A description at 108 leaves all the fields in place.
    if (offDescription >= 88 && offDescription < fields) {
        fields = offDescription;
    }
    std::memcpy(&mf->header, bytes.data(), fields);
    mf->headerSize = headerSize;
    // The record bytes up to the end record; whatever follows it is not part of the picture.
    std::size_t at = headerSize;
    // No bounds tests are needed here, because checkMetafile has walked these same records.
    while (at < bytes.size()) {
        DWORD type = readAt<DWORD>(bytes.data(), at);
        at += readAt<DWORD>(bytes.data(), at + 4);
        if (type == EMR_EOF) {
            break;
        }
    }
    bytes.resize(at);
    mf->bytes = std::move(bytes);
    std::lock_guard lock(handlesLock);
    auto h = reinterpret_cast<HENHMETAFILE>(nextHandle);
    nextHandle += 4;
    handles.emplace(h, std::move(mf));
    return h;
}

std::shared_ptr<const Metafile> metafileOf(HENHMETAFILE emf) {
    std::lock_guard lock(handlesLock);
    auto it = handles.find(emf);
    // The caller shares ownership, so another thread deleting the handle only removes the map
    // entry and does not free bytes still being read.
    return it == handles.end() ? nullptr : it->second;
}

} // namespace orvia::emf

using namespace orvia::emf;

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    if (!data) {
        return nullptr;
    }
    return addMetafile(std::vector<BYTE>(data, data + size));
}

HENHMETAFILE GetEnhMetaFile(LPCSTR fileName) {
    if (!fileName) {
        return nullptr;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    std::streamoff length = in.tellg();
    // Tested before the buffer is allocated; a failed tellg gives -1 and is caught here too.
    if (length <= 0 || std::uint64_t(length) > (1u << 30)) {
        return nullptr;
    }
    in.seekg(0);
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) {
        return nullptr;
    }
    return addMetafile(std::move(bytes));
}

UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, BYTE* buffer) {
    auto mf = metafileOf(emf);
    if (!mf) {
        return 0;
    }
    if (!buffer) {
        return UINT(mf->bytes.size());
    }
    if (size < mf->bytes.size()) {
        // A buffer that is too small gets nothing, not a part. Calling with a null buffer first
        // gives the size needed.
        return 0;
    }
    std::memcpy(buffer, mf->bytes.data(), mf->bytes.size());
    return UINT(mf->bytes.size());
}

UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER* header) {
    auto mf = metafileOf(emf);
    if (!mf) {
        return 0;
    }
    UINT full = UINT(std::min(mf->headerSize, sizeof(ENHMETAHEADER)));
    if (!header) {
        return full;
    }
    UINT n = std::min(size, UINT(sizeof(ENHMETAHEADER)));
    std::memcpy(header, &mf->header, n);
    return n;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE emf, UINT count, WCHAR* description) {
    auto mf = metafileOf(emf);
    if (!mf) {
        return GDI_ERROR;
    }
    const ENHMETAHEADER& h = mf->header;
    // The description lies inside the header record; a count of bytes, as some writers store,
    // is cut to what the record holds.
    std::uint64_t off = h.offDescription, units = h.nDescription;
    if (!off || !units || off > mf->headerSize) {
        return 0;
    }
    // Cuts the length to whole 16-bit units inside the header: with a 108-byte header, an offset
    // of 88 and a stored length of 20, 10 units remain.
    units = std::min<std::uint64_t>(units, (mf->headerSize - off) / 2);
    if (!description) {
        return UINT(units);
    }
    UINT n = UINT(std::min<std::uint64_t>(units, count));
    std::memcpy(description, mf->bytes.data() + off, n * 2);
    return n;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE emf, LPCSTR fileName) {
    auto mf = metafileOf(emf);
    if (!mf) {
        return nullptr;
    }
    if (fileName) {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(mf->bytes.data()),
                  std::streamsize(mf->bytes.size()));
        if (!out.flush()) {
            return nullptr;
        }
    }
    // The new handle has its own copy of the bytes, so either one can be deleted without the
    // other. The file, if one was asked for, is written first, and a failed write gives no handle.
    return addMetafile(mf->bytes);
}

BOOL DeleteEnhMetaFile(HENHMETAFILE emf) {
    std::lock_guard lock(handlesLock);
    return handles.erase(emf) ? TRUE : FALSE;
}
