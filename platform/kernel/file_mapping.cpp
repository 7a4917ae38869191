// File mappings: the data follows the segment's header page, so a view is an mmap of the
// segment at an offset. Views are kept in a process table that holds their segment.
#include "platform/kernel/file_mapping.h"

#include "platform/base/errors.h"
#include "platform/base/handles.h"
#include "platform/kernel/named_object.h"

#include <map>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace orvia::kernel {
namespace {

class FileMapping : public base::KernelObject {
public:
    FileMapping(std::shared_ptr<SharedSegment> segment, DWORD access)
        : segment(std::move(segment)), access(access) {}
    std::shared_ptr<SharedSegment> segment;
    DWORD access; // FILE_MAP_* this handle allows
};

struct View {
    std::size_t length;
    std::shared_ptr<SharedSegment> segment;
};

struct ViewTable {
    std::mutex lock;
    std::map<std::uintptr_t, View> views;
};

ViewTable& views() {
    static auto* t = new ViewTable;
    return *t;
}

DWORD accessFor(DWORD protect) {
    switch (protect & 0xFF) {
    case PAGE_READONLY:
        return FILE_MAP_READ;
    case PAGE_WRITECOPY:
        return FILE_MAP_READ | FILE_MAP_COPY;
    default:
        return FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY;
    }
}

} // namespace
} // namespace orvia::kernel

using namespace orvia::kernel;

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh,
                         DWORD sizeLow, LPCSTR name) {
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DWORD page = protect & 0xFF;
    if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::uint64_t size = (std::uint64_t(sizeHigh) << 32) | sizeLow;
    DWORD error = ERROR_SUCCESS;
    NamedSegment made;
    if (size == 0) {
        // Only an existing named mapping can be opened without a size.
        made.segment = openNamedSegment(name, ObjectKind::Mapping, &error);
        made.existed = true;
        if (!made.segment) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    } else {
        made = createNamedSegment(
            name, ObjectKind::Mapping, size, page, [](SharedSegment&) {}, {}, &error);
        if (!made.segment) {
            SetLastError(error);
            return nullptr;
        }
    }
    HANDLE handle = orvia::base::registerHandle(
        std::make_shared<FileMapping>(made.segment, accessFor(made.segment->protect())));
    SetLastError(made.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMapping(DWORD desiredAccess, BOOL, LPCSTR name) {
    DWORD error = ERROR_SUCCESS;
    auto segment = openNamedSegment(name, ObjectKind::Mapping, &error);
    if (!segment) {
        SetLastError(error);
        return nullptr;
    }
    DWORD allowed = accessFor(segment->protect());
    if ((desiredAccess & FILE_MAP_WRITE) && !(allowed & FILE_MAP_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return orvia::base::registerHandle(std::make_shared<FileMapping>(segment, allowed));
}

LPVOID MapViewOfFile(HANDLE handle, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow,
                     SIZE_T bytes) {
    auto mapping = orvia::base::handleAs<FileMapping>(handle);
    if (!mapping) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = desiredAccess & FILE_MAP_WRITE;
    bool copy = (desiredAccess & FILE_MAP_COPY) && !write;
    if ((write && !(mapping->access & FILE_MAP_WRITE)) ||
        (copy && !(mapping->access & FILE_MAP_COPY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::uint64_t offset = (std::uint64_t(offsetHigh) << 32) | offsetLow;
    std::uint64_t size = mapping->segment->dataSize();
    static const std::uint64_t pageSize = std::uint64_t(::sysconf(_SC_PAGESIZE));
    if (offset % pageSize != 0 || offset >= size || bytes > size - offset) {
        SetLastError(offset % pageSize != 0 || offset >= size ? ERROR_INVALID_PARAMETER
                                                              : ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::size_t length = bytes == 0 ? std::size_t(size - offset) : bytes;
    int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* address = ::mmap(nullptr, length, prot, copy ? MAP_PRIVATE : MAP_SHARED,
                           mapping->segment->fd(), off_t(SharedSegment::kHeaderBytes + offset));
    if (address == MAP_FAILED) {
        SetLastError(orvia::base::errorFromErrno(errno));
        return nullptr;
    }
    auto& table = views();
    std::lock_guard guard(table.lock);
    table.views[reinterpret_cast<std::uintptr_t>(address)] = View{length, mapping->segment};
    return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    std::shared_ptr<SharedSegment> segment; // released after the table lock
    auto& table = views();
    std::lock_guard guard(table.lock);
    auto it = table.views.find(reinterpret_cast<std::uintptr_t>(baseAddress));
    if (it == table.views.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    ::munmap(const_cast<void*>(baseAddress), it->second.length);
    segment = std::move(it->second.segment);
    table.views.erase(it);
    return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, SIZE_T) {
    // Shared memory has no backing file to write to; the data is already visible to all.
    auto& table = views();
    std::lock_guard guard(table.lock);
    auto it = table.views.upper_bound(reinterpret_cast<std::uintptr_t>(baseAddress));
    if (it == table.views.begin()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    --it;
    if (reinterpret_cast<std::uintptr_t>(baseAddress) >= it->first + it->second.length) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    return TRUE;
}

namespace orvia::kernel {
SIZE_T mappedViewSize(LPCVOID baseAddress) {
    auto& table = views();
    std::lock_guard guard(table.lock);
    auto it = table.views.find(reinterpret_cast<std::uintptr_t>(baseAddress));
    return it == table.views.end() ? 0 : it->second.length;
}
} // namespace orvia::kernel
