// The block table behind global and local memory handles. Every block, fixed or moveable, is
// in the table, so a handle that is not a block is refused instead of freed blindly.
#include "platform/base/memory.h"

#include "platform/base/errors.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// Hands out memory blocks under handles and keeps their size, kind and lock count in one
// mutex-guarded table. A fixed block's handle is its data address; a moveable block's handle stays
// the same while its data is moved or discarded, so callers get the current address from
// GlobalLock. GlobalReAlloc has to keep the table and the reverse map in step with the data, and
// the Local functions share all of this.
struct Block {
    void* data{nullptr}; // NULL for a discarded moveable block
    SIZE_T size{0};
    bool moveable{false};
    unsigned locks{0};
};

// A moveable handle is the address of a slot of its own: never equal to any block's address.
struct Slot {
    char unused;
};

// The one lock guards both maps. handleOf holds moveable blocks that have data; fixed and
// discarded blocks have no entry there.
struct Heap {
    std::mutex lock;
    std::unordered_map<void*, Block> blocks;   // by handle
    std::unordered_map<void*, void*> handleOf; // address of a moveable block's data -> handle
};

Heap& heap() {
    static Heap* h = new Heap; // blocks may be freed from other modules' static destructors
    return *h;
}

void* allocate(SIZE_T bytes, bool zero) {
    // A request for 0 bytes still needs an address of its own, since a fixed block's address is
    // its handle.
    SIZE_T n = bytes == 0 ? 1 : bytes;
    return zero ? std::calloc(n, 1) : std::malloc(n);
}

HGLOBAL failWith(DWORD error) {
    SetLastError(error);
    return nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    const bool moveable = flags & GMEM_MOVEABLE;
    void* data = nullptr;
    // A moveable block of 0 bytes starts out discarded: it has a handle but no data.
    if (!moveable || bytes > 0) {
        data = allocate(bytes, flags & GMEM_ZEROINIT);
        if (data == nullptr) {
            return failWith(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    void* handle = moveable ? static_cast<void*>(new Slot) : data;
    auto& h = heap();
    std::lock_guard guard(h.lock);
    h.blocks[handle] = Block{data, bytes, moveable, 0};
    if (moveable && data) {
        h.handleOf[data] = handle;
    }
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
    auto& h = heap();
    std::lock_guard guard(h.lock);
    auto it = h.blocks.find(memory);
    if (it == h.blocks.end()) {
        return failWith(ERROR_INVALID_HANDLE);
    }
    Block& block = it->second;
    if (block.data == nullptr) {
        return failWith(ERROR_NOT_ENOUGH_MEMORY); // a discarded block has nothing to lock
    }
    // Fixed blocks cannot move under their owner, so their locks are not counted.
    if (block.moveable) {
        ++block.locks;
    }
    return block.data;
}

// FALSE with NO_ERROR means that no lock is left. After two locks, the first unlock returns TRUE,
// the second FALSE with NO_ERROR, and a third FALSE with ERROR_NOT_LOCKED.
BOOL GlobalUnlock(HGLOBAL memory) {
    auto& h = heap();
    std::lock_guard guard(h.lock);
    auto it = h.blocks.find(memory);
    if (it == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Block& block = it->second;
    if (!block.moveable || block.locks == 0) {
        SetLastError(block.moveable ? ERROR_NOT_LOCKED : NO_ERROR);
        return FALSE;
    }
    if (--block.locks > 0) {
        return TRUE;
    }
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (memory == nullptr) {
        return nullptr;
    }
    // The entry leaves the table before the memory is released. In the other order another thread
    // could be given the same address and register it, only to have its new entry erased here.
    Block block;
    {
        auto& h = heap();
        std::lock_guard guard(h.lock);
        auto it = h.blocks.find(memory);
        if (it == h.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return memory;
        }
        block = it->second;
        h.blocks.erase(it);
        if (block.moveable && block.data) {
            h.handleOf.erase(block.data);
        }
    }
    std::free(block.data);
    if (block.moveable) {
        delete static_cast<Slot*>(memory);
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    auto& h = heap();
    std::lock_guard guard(h.lock);
    auto it = h.blocks.find(memory);
    if (it == h.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The size asked for, so 0 for an empty fixed block although one byte was allocated.
    return it->second.size;
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    auto& h = heap();
    std::lock_guard guard(h.lock);
    auto it = h.blocks.find(memory);
    if (it == h.blocks.end()) {
        return failWith(ERROR_INVALID_HANDLE);
    }
    if (flags & GMEM_MODIFY) {
        return memory; // attributes only; the kind of a block does not change here
    }
    Block block = it->second;
    // Discarding keeps the handle valid: GlobalLock fails on it until a later call with a larger
    // size gives it data again.
    if (block.moveable && bytes == 0) {
        if (block.locks > 0) {
            return failWith(ERROR_NOT_ENOUGH_MEMORY);
        }
        h.handleOf.erase(block.data);
        std::free(block.data);
        it->second.data = nullptr;
        it->second.size = 0;
        return memory;
    }
    // Only growth needs leave to move. A fixed block of 100 bytes without GMEM_MOVEABLE is refused
    // 200, while 50 just lowers the recorded size and keeps the address.
    const bool mayMove = block.moveable ? (block.locks == 0 || (flags & GMEM_MOVEABLE))
                                        : (flags & GMEM_MOVEABLE) != 0;
    if (bytes > block.size && !mayMove) {
        return failWith(ERROR_NOT_ENOUGH_MEMORY);
    }
    void* data = block.data;
    if (bytes > block.size || data == nullptr) {
        // Runs under the lock, so an old address that realloc releases cannot be registered by
        // another thread before its entry is replaced. If realloc fails, the old data and its
        // entry stay valid.
        data = data ? std::realloc(data, bytes) : allocate(bytes, false);
        if (data == nullptr) {
            return failWith(ERROR_NOT_ENOUGH_MEMORY);
        }
        // Clears just the added part: growing from 100 to 160 zeroes bytes 100 to 159.
        if (flags & GMEM_ZEROINIT) {
            std::memset(static_cast<char*>(data) + block.size, 0, bytes - block.size);
        }
    }
    block.size = bytes;
    if (block.moveable) {
        // Erase first, then insert: realloc may return the same address, and the reverse order
        // would remove the new entry.
        h.handleOf.erase(block.data);
        h.handleOf[data] = memory;
        block.data = data;
        it->second = block;
        return memory;
    }
    // A fixed block's handle is its address: it moves with it.
    h.blocks.erase(it);
    block.data = data;
    h.blocks[data] = block;
    return data;
}

HGLOBAL GlobalHandle(LPCVOID address) {
    auto& h = heap();
    std::lock_guard guard(h.lock);
    void* key = const_cast<void*>(address);
    // Matches the start of a block, not an address inside it. Moveable data is tried first; the
    // table then answers for fixed blocks, whose address is the handle.
    if (auto it = h.handleOf.find(key); it != h.handleOf.end()) {
        return it->second;
    }
    if (h.blocks.count(key)) {
        return key;
    }
    return failWith(ERROR_INVALID_HANDLE);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return GlobalAlloc(flags, bytes);
}
LPVOID LocalLock(HLOCAL memory) {
    return GlobalLock(memory);
}
BOOL LocalUnlock(HLOCAL memory) {
    return GlobalUnlock(memory);
}
HLOCAL LocalFree(HLOCAL memory) {
    return GlobalFree(memory);
}
SIZE_T LocalSize(HLOCAL memory) {
    return GlobalSize(memory);
}
HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T bytes, UINT flags) {
    return GlobalReAlloc(memory, bytes, flags);
}
HLOCAL LocalHandle(LPCVOID address) {
    return GlobalHandle(address);
}
