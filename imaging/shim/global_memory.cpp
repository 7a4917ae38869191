// Global memory blocks: a small header in front of the data holds a tag, the size and the
// lock count; the handle is the header's address and the locked address the data's.
#include "imaging/shim/global_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace orvia::imaging_shim {
namespace {

constexpr std::uint64_t kTag = 0x4F52564D454D424CULL;

// The alignment rounds the header up to 32 bytes, so the data behind it are as well aligned to 16
// as the block itself.
struct alignas(16) BlockHeader {
    std::uint64_t tag;
    std::uint64_t size;
    std::uint32_t locks;
};

// Reads the tag through the handle, so a handle that is not null must point to readable memory.
BlockHeader* headerOf(HGLOBAL block) {
    auto* header = static_cast<BlockHeader*>(block);
    return header != nullptr && header->tag == kTag ? header : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // The limit also keeps the header's size from overflowing the sum below.
    if (bytes > (SIZE_T(1) << 40))
        return nullptr;
    // An empty block still gets one byte behind the header, while its recorded size stays 0.
    void* raw = std::malloc(sizeof(BlockHeader) + (bytes == 0 ? 1 : bytes));
    if (raw == nullptr)
        return nullptr;
    auto* header = new (raw) BlockHeader{kTag, bytes, 0};
    if (flags & GMEM_ZEROINIT)
        std::memset(header + 1, 0, bytes);
    return header;
}

LPVOID GlobalLock(HGLOBAL block) {
    BlockHeader* header = headerOf(block);
    if (header == nullptr)
        return nullptr;
    ++header->locks;
    return header + 1;
}

// TRUE means locks remain. FALSE covers the last unlock as well as a block that was not locked or
// not recognised.
BOOL GlobalUnlock(HGLOBAL block) {
    BlockHeader* header = headerOf(block);
    if (header == nullptr || header->locks == 0)
        return FALSE;
    return --header->locks != 0;
}

// Gives null on success and the handle back on failure. The lock count is not looked at.
HGLOBAL GlobalFree(HGLOBAL block) {
    BlockHeader* header = headerOf(block);
    if (header == nullptr)
        return block;
    header->tag = 0;
    std::free(header);
    return nullptr;
}

HGLOBAL GlobalHandle(LPCVOID lockedAddress) {
    if (lockedAddress == nullptr)
        return nullptr;
    // Steps back one header, so only the exact address from GlobalLock leads to the block.
    auto* header = const_cast<BlockHeader*>(static_cast<const BlockHeader*>(lockedAddress) - 1);
    return headerOf(header);
}

SIZE_T GlobalSize(HGLOBAL block) {
    BlockHeader* header = headerOf(block);
    return header == nullptr ? 0 : header->size;
}

} // namespace orvia::imaging_shim
