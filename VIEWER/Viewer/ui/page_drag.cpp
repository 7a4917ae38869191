// The page drag data and its owner mark.
#include "VIEWER/Viewer/ui/page_drag.h"

#include <cstring>
#include <unistd.h>

namespace orvia::viewer {

namespace {

// Carries page drag data through global memory blocks, tagged with the number of the process that
// wrote it. OfferPageDrag copies the bytes and the process number into two blocks and caches both
// or neither; ReadPageDrag copies them out again and returns the pages only if the number is its
// own. BlockOf leaves its block to the caller, while BytesOf frees the block it is given.
HGLOBAL BlockOf(const void* bytes, std::size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (p == nullptr) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    return block;
}

std::vector<std::uint8_t> BytesOf(HGLOBAL block) {
    std::vector<std::uint8_t> bytes(std::size_t(GlobalSize(block)));
    if (const void* p = GlobalLock(block)) {
        std::memcpy(bytes.data(), p, bytes.size());
        GlobalUnlock(block);
    }
    GlobalFree(block);
    return bytes;
}

} // namespace

bool OfferPageDrag(COleDataSource& source, UINT pageFormat, UINT ownerFormat,
                   const std::vector<std::uint8_t>& bytes) {
    const std::int32_t pid = std::int32_t(::getpid());
    HGLOBAL pages = BlockOf(bytes.data(), bytes.size());
    HGLOBAL owner = BlockOf(&pid, sizeof pid);
    // One block without the other is useless, so the one that succeeded is freed. Once cached,
    // both belong to the source.
    if (pages == nullptr || owner == nullptr) {
        if (pages)
            GlobalFree(pages);
        if (owner)
            GlobalFree(owner);
        return false;
    }
    source.CacheGlobalData(pageFormat, pages);
    source.CacheGlobalData(ownerFormat, owner);
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadPageDrag(const COleDataObject& data, UINT pageFormat,
                                                      UINT ownerFormat, bool& foreign) {
    foreign = false;
    HGLOBAL pages = data.GetGlobalData(pageFormat);
    if (pages == nullptr)
        return std::nullopt;
    std::vector<std::uint8_t> bytes = BytesOf(pages);
    HGLOBAL owner = data.GetGlobalData(ownerFormat);
    const std::vector<std::uint8_t> mark = owner ? BytesOf(owner) : std::vector<std::uint8_t>();
    // Stays 0 when the mark is missing or has another size; this process never has number 0, so
    // such pages count as foreign.
    std::int32_t pid = 0;
    if (mark.size() == sizeof pid)
        std::memcpy(&pid, mark.data(), sizeof pid);
    if (pid != std::int32_t(::getpid())) {
        foreign = true;
        return std::nullopt;
    }
    return bytes;
}

} // namespace orvia::viewer
