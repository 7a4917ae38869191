// A shared-memory segment behind a named or unnamed kernel object. Its first page holds a
// header and the object's state (mutex, event, semaphore); a file mapping's data follows.
//
// Lifetime across processes: every process that holds the segment keeps a shared flock on
// it. The process that closes it last gets the lock exclusively and removes the name, so a
// named object lives while any process holds a handle, and a process that dies lets go of
// its lock with it; a name that nobody holds any more (its holders ended without closing
// it) is removed by the next process that looks for it. A new segment is filled in before its name
// appears (linked from an O_TMPFILE), so nobody sees a half-made object. Named segments are
// files in the user's private run folder; unnamed ones live in shared memory.
#pragma once

#include "platform/base/types.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace orvia::kernel {

enum class ObjectKind : std::uint32_t { Mapping = 1, Mutex = 2, Event = 3, Semaphore = 4 };

struct SegmentHeader {
    std::uint32_t magic;
    std::uint32_t kind;
    std::uint64_t dataSize; // bytes of a file mapping's data, after the first page
    std::uint32_t protect;  // a file mapping's page protection (PAGE_*)
    std::uint8_t reserved[44];
};
static_assert(sizeof(SegmentHeader) == 64);
static_assert(offsetof(SegmentHeader, dataSize) == 8 && offsetof(SegmentHeader, protect) == 16);

class SharedSegment : public std::enable_shared_from_this<SharedSegment> {
public:
    static constexpr std::size_t kHeaderBytes = 4096;
    static constexpr std::size_t kStateBytes = kHeaderBytes - sizeof(SegmentHeader);

    ~SharedSegment();
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // A new segment that nobody else can see yet, in `folder` where it will be published (an
    // unnamed object's lives in shared memory); null with the error set on failure.
    static std::shared_ptr<SharedSegment> create(ObjectKind kind, std::uint64_t dataSize,
                                                 DWORD protect, DWORD* error,
                                                 const std::filesystem::path& folder = {});
    // The published segment of that name: this process's own if it has it open already.
    // ERROR_FILE_NOT_FOUND when there is none; ERROR_INVALID_HANDLE when the name belongs to
    // an object of another kind.
    static std::shared_ptr<SharedSegment> open(const std::filesystem::path& path, ObjectKind kind,
                                               DWORD* error);
    // Gives a segment from create() its name. False when the name exists already.
    bool publish(const std::filesystem::path& path, DWORD* error);

    ObjectKind kind() const { return ObjectKind(header()->kind); }
    std::uint64_t dataSize() const { return header()->dataSize; }
    DWORD protect() const { return header()->protect; }
    void* state() { return m_page + sizeof(SegmentHeader); }
    int fd() const { return m_fd; }

    // Locks that threads of this process hold on a robust mutex in this segment: while any
    // is held the page stays mapped, since the kernel walks the owner's robust list at exit.
    std::atomic<int> heldLocks{0};

private:
    SharedSegment(int fd, std::uint8_t* page) : m_fd(fd), m_page(page) {}
    const SegmentHeader* header() const { return reinterpret_cast<const SegmentHeader*>(m_page); }

    int m_fd;
    std::uint8_t* m_page;
    std::filesystem::path m_path;      // empty while unpublished
    std::filesystem::path m_temporary; // a stand-in name until published, where one was needed
};

} // namespace orvia::kernel
