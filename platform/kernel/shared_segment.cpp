// Creating, publishing, opening and releasing the shared segments of kernel objects.
#include "platform/kernel/shared_segment.h"

#include "platform/base/errors.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvia::kernel {
namespace {

constexpr std::uint32_t kMagic = 0x4B56524F; // "ORVK"

// Each named object is mapped once per process, so every handle to it in this process
// sees the same addresses (a robust mutex must be unlocked where it was locked).
struct SegmentCache {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<SharedSegment>> open;
};

SegmentCache& cache() {
    static auto* c = new SegmentCache;
    return *c;
}

std::uint8_t* mapHeader(int fd) {
    void* p =
        ::mmap(nullptr, SharedSegment::kHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

int lockShared(int fd) {
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return 0;
}

// A file in `folder` that has no name yet. Where the file system cannot make one, a file
// with a random name stands in until it is published (`temporary` then holds that name).
int createUnnamed(const fs::path& folder, fs::path& temporary) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    std::string name = (folder / ".new-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        temporary = name;
    }
    return fd;
}

} // namespace

std::shared_ptr<SharedSegment> SharedSegment::create(ObjectKind kind, std::uint64_t dataSize,
                                                     DWORD protect, DWORD* error,
                                                     const fs::path& folder) {
    fs::path temporary;
    int fd = createUnnamed(folder.empty() ? fs::path("/dev/shm") : folder, temporary);
    if (fd < 0) {
        *error = base::errorFromErrno(errno);
        return nullptr;
    }
    auto dropTemporary = [&] {
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
    };
    // The pages are committed now, as Windows commits a mapping's pages: a full /dev/shm
    // fails here instead of killing a writer with SIGBUS later.
    int rc = dataSize > (std::uint64_t(1) << 40)
                 ? ENOMEM
                 : ::posix_fallocate(fd, 0, off_t(kHeaderBytes + dataSize));
    if (rc == 0 && lockShared(fd) != 0) {
        rc = errno;
    }
    if (rc != 0) {
        *error = rc == ENOSPC || rc == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : base::errorFromErrno(rc);
        dropTemporary();
        ::close(fd);
        return nullptr;
    }
    std::uint8_t* page = mapHeader(fd);
    if (page == nullptr) {
        *error = base::errorFromErrno(errno);
        dropTemporary();
        ::close(fd);
        return nullptr;
    }
    auto* header = reinterpret_cast<SegmentHeader*>(page);
    header->magic = kMagic;
    header->kind = std::uint32_t(kind);
    header->dataSize = dataSize;
    header->protect = protect;
    std::shared_ptr<SharedSegment> segment(new SharedSegment(fd, page));
    segment->m_temporary = temporary;
    return segment;
}

bool SharedSegment::publish(const fs::path& path, DWORD* error) {
    auto& c = cache();
    std::lock_guard guard(c.lock); // so no thread of ours maps the name a second time
    std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        *error = base::errorFromErrno(errno);
        return false;
    }
    m_path = path;
    c.open[path.string()] = weak_from_this();
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    return true;
}

std::shared_ptr<SharedSegment> SharedSegment::open(const fs::path& path, ObjectKind kind,
                                                   DWORD* error) {
    auto& c = cache();
    std::lock_guard guard(c.lock);
    if (auto it = c.open.find(path.string()); it != c.open.end()) {
        if (auto existing = it->second.lock()) {
            if (existing->kind() != kind) {
                *error = ERROR_INVALID_HANDLE;
                return nullptr;
            }
            return existing;
        }
        c.open.erase(it);
    }
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            *error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : base::errorFromErrno(errno);
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: every process that had it ended without closing it.
            ::unlink(path.c_str());
            ::close(fd);
            *error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }
        struct stat st {};
        if (lockShared(fd) != 0 || ::fstat(fd, &st) != 0) {
            *error = base::errorFromErrno(errno);
            ::close(fd);
            return nullptr;
        }
        if (st.st_nlink == 0) {
            ::close(fd); // its last holder removed it while we waited for the lock
            continue;
        }
        std::uint8_t* page =
            st.st_size >= off_t(kHeaderBytes) && st.st_uid == ::getuid() ? mapHeader(fd) : nullptr;
        auto* header = reinterpret_cast<SegmentHeader*>(page);
        if (page == nullptr || header->magic != kMagic ||
            std::uint64_t(st.st_size) < kHeaderBytes + header->dataSize) {
            if (page != nullptr) {
                ::munmap(page, kHeaderBytes);
            }
            ::close(fd);
            *error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        if (header->kind != std::uint32_t(kind)) {
            // Another kind of object holds the name; this process keeps no handle to it.
            ::munmap(page, kHeaderBytes);
            ::close(fd);
            *error = ERROR_INVALID_HANDLE;
            return nullptr;
        }
        std::shared_ptr<SharedSegment> segment(new SharedSegment(fd, page));
        segment->m_path = path;
        c.open[path.string()] = segment;
        return segment;
    }
}

SharedSegment::~SharedSegment() {
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
    }
    if (!m_path.empty()) {
        auto& c = cache();
        std::lock_guard guard(c.lock);
        if (auto it = c.open.find(m_path.string()); it != c.open.end() && it->second.expired()) {
            c.open.erase(it);
        }
        // Exclusive means no other holder anywhere: the object ends with this handle.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(m_path.c_str());
        }
    }
    if (heldLocks.load() == 0) {
        ::munmap(m_page, kHeaderBytes);
    }
    ::close(m_fd);
}

} // namespace orvia::kernel
