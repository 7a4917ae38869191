// The data sinks (see data_stream.h). The file sink opens its file with POSIX calls: the
// layer's CreateFile has no way to refuse a symbolic link at the last path step.
#include "devicelink/pushserve/data_stream.h"

#include "devicelink/include/push_records.h"
#include "platform/base/handles.h"
#include "platform/base/timing.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/sync_objects.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace orvia::push {

namespace fs = std::filesystem;
using devlink::SCANRING_HEADER;

int CDataStream::Initialize(const std::string& name) {
    m_name = name;
    return 0;
}

// The base sink discards the bytes and only counts them. An overrun shows in the status, not in
// the return value.
int CDataStream::Write(const BYTE*, std::size_t n) {
    m_written += n;
    if (m_written > m_expected) {
        m_status = SINK_OVERRUN;
    }
    return 0;
}

CFileDataStream::~CFileDataStream() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

// Accepts only a file directly inside m_folder. With the folder /a/receive, the name
// /a/receive/x.fax passes, while /a/receive/sub/x.fax and /a/receive/../x.fax are refused.
int CFileDataStream::Initialize(const std::string& name) {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_name = name;
    fs::path path(name);
    std::error_code ec;
    // Resolving links and ".." on both sides makes the comparison one of real directories. Both
    // must exist; an error in either call leaves ec set and refuses the name.
    fs::path folder = fs::canonical(m_folder, ec);
    fs::path parent = ec ? fs::path() : fs::canonical(path.parent_path(), ec);
    std::string leaf = path.filename().string();
    if (ec || folder.empty() || parent != folder || leaf.empty() || leaf == "." || leaf == "..") {
        m_status |= SINK_NOT_OPENED;
        return -1;
    }
    // Opens through the resolved parent, not the name as given. The leaf was not resolved above,
    // so O_NOFOLLOW has to refuse a link there.
    m_fd =
        ::open((parent / leaf).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_status |= SINK_NOT_OPENED;
        return -1;
    }
    return 0;
}

void CFileDataStream::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int CFileDataStream::Write(const BYTE* bytes, std::size_t n) {
    if (m_fd < 0) {
        return -1;
    }
    std::size_t done = 0;
    bool failed = false;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop carries on
    // from what was really written.
    while (done < n) {
        ssize_t w = ::write(m_fd, bytes + done, n - done);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            failed = w < 0;
            break;
        }
        done += std::size_t(w);
    }
    if (done < n) {
        m_status |= SINK_WRITE_FAILED;
    }
    // Only bytes that reached the file count. Data beyond the expected size is still written, and
    // the status records the overrun.
    m_written += done;
    if (m_written > m_expected) {
        m_status |= SINK_OVERRUN;
    }
    return failed ? -1 : 0;
}

// Does not flush: a partly filled block reaches the ring only through Close(). Close() nulls what
// it frees, so running both is fine, but the mutex handle is closed only here.
CMemmapDataStream::~CMemmapDataStream() {
    delete[] m_buffer;
    if (m_view) {
        UnmapViewOfFile(m_view);
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
    }
    if (m_mutex) {
        CloseHandle(m_mutex);
    }
}

bool CMemmapDataStream::headerSound() const {
    if (!m_view || m_viewSize < sizeof(SCANRING_HEADER)) {
        return false;
    }
    SCANRING_HEADER h;
    std::memcpy(&h, m_view, sizeof h);
    // Computed in 64 bits, since two blocks of 0x80000000 bytes would wrap to 0 in 32. A negative
    // block count is taken as 0 and then fails the minimum below.
    std::uint64_t end = std::uint64_t(h.headerSize) +
                        std::uint64_t(h.blockSize) * std::uint64_t(std::max<int>(h.blockCount, 0));
    // At least two blocks are needed because one is kept empty to tell a full ring from an empty
    // one.
    return h.headerSize >= sizeof(SCANRING_HEADER) && h.blockSize > devlink::kScanBlockHeader &&
           h.blockCount >= 2 && end <= m_viewSize;
}

int CMemmapDataStream::Initialize(const std::string& name) {
    m_name = name;
    // "ring;lock" names the mapping "ring" and the mutex "lock". Without a semicolon the whole
    // name is the mapping, and writes go without a lock.
    std::size_t semicolon = name.find(';');
    m_mappingName = name.substr(0, semicolon);
    m_mutexName = semicolon == std::string::npos ? std::string() : name.substr(semicolon + 1);
    if (!m_mutexName.empty()) {
        m_mutex = OpenMutex(MUTEX_ALL_ACCESS, FALSE, m_mutexName.c_str());
        if (!m_mutex) {
            m_status |= SINK_NO_LOCK;
            return -1;
        }
    }
    m_mapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, m_mappingName.c_str());
    if (!m_mapping) {
        m_status |= SINK_NOT_OPENED;
        return -1;
    }
    // Size 0 maps the whole object; its real size is then the bound for the header check.
    m_view = static_cast<BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    m_viewSize = m_view ? kernel::mappedViewSize(m_view) : 0;
    if (!m_view || !headerSound()) {
        m_status |= SINK_NOT_OPENED;
        return -1;
    }
    std::memcpy(&m_blockSize, m_view + offsetof(SCANRING_HEADER, blockSize), sizeof m_blockSize);
    m_buffer = new (std::nothrow) BYTE[m_blockSize];
    if (!m_buffer) {
        m_status |= SINK_NO_LOCK;
        return -1;
    }
    return 0;
}

// Gathers bytes in m_buffer and passes on only full blocks. With a capacity of 100, two writes of
// 60 send one block of 100 and leave 20 buffered.
int CMemmapDataStream::Write(const BYTE* bytes, std::size_t n) {
    if (!m_view || !m_buffer) {
        return -1;
    }
    int result = 0;
    const DWORD capacity = m_blockSize - devlink::kScanBlockHeader;
    std::size_t done = 0;
    while (done < n) {
        std::size_t take = std::min<std::size_t>(capacity - m_buffered, n - done);
        std::memcpy(m_buffer + m_buffered, bytes + done, take);
        m_buffered += DWORD(take);
        done += take;
        if (m_buffered == capacity) {
            // A block that fails stays buffered at full capacity, so a later Write offers it again
            // before taking new bytes.
            if (WriteDataToMemMapFile(m_buffer, m_buffered) != 0) {
                m_status |= SINK_WRITE_FAILED;
                result = -1;
                break;
            }
            m_buffered = 0;
        }
    }
    m_written += n;
    if (m_written > m_expected) {
        m_status |= SINK_OVERRUN;
    }
    return result;
}

void CMemmapDataStream::Close() {
    // The last, shorter block goes out here, while the view is still mapped. After any recorded
    // failure or overrun it is dropped instead.
    if (m_buffered > 0 && m_status == 0) {
        if (WriteDataToMemMapFile(m_buffer, m_buffered) == 0) {
            m_buffered = 0;
        } else {
            m_status |= SINK_WRITE_FAILED;
        }
    }
    delete[] m_buffer;
    m_buffer = nullptr;
    if (m_view) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
}

// Waits for a free block, fills it and moves the write index on. The header is checked again for
// each block, because it lies in shared memory that may have changed since Initialize().
int CMemmapDataStream::WriteDataToMemMapFile(const BYTE* block, DWORD n) {
    if (!headerSound()) {
        return -1;
    }
    SCANRING_HEADER h;
    // Sizes and block count come from this one copy, so the values used for the address cannot
    // change midway.
    std::memcpy(&h, m_view, sizeof h);
    if (n > h.blockSize - devlink::kScanBlockHeader) {
        return -1;
    }
    auto* header = reinterpret_cast<volatile SCANRING_HEADER*>(m_view);
    // The timeout is in tenths of a second: 50 gives 5000 ms. Zero or less means 30 seconds.
    const ULONGLONG wait = h.writeTimeout > 0 ? ULONGLONG(h.writeTimeout) * 100 : 30000;
    const ULONGLONG deadline = GetTickCount64() + wait;
    const int count = h.blockCount;
    while (GetTickCount64() < deadline) {
        if (m_cancel && m_cancel->load()) {
            return -1;
        }
        // Read afresh on each pass through the volatile pointer, as the reader moves its index
        // meanwhile.
        int w = header->writeIndex;
        int r = header->readIndex;
        if (w < 0 || w >= count || r < 0 || r >= count) {
            return -1; // a damaged index would place the block outside the ring
        }
        // Full when the next index would meet the reader. With 4 blocks that is w=1, r=2 or w=3,
        // r=0; equal indices mean empty.
        if (w == r - 1 || (w == count - 1 && r == 0)) {
            Sleep(10);
            continue;
        }
        if (m_mutex) {
            DWORD got = WaitForSingleObject(m_mutex, 30000);
            // An abandoned mutex still passes to this thread, so the write goes ahead and must
            // release it.
            if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED) {
                return -1;
            }
        }
        BYTE* target = m_view + h.headerSize + std::size_t(w) * h.blockSize;
        std::memcpy(target, &n, sizeof n);
        std::memcpy(target + devlink::kScanBlockHeader, block, n);
        // Moved last, so that the index does not announce a block before its length and data are
        // written. With 4 blocks, 3 is followed by 0.
        header->writeIndex = int16_t(w + 1 >= count ? 0 : w + 1);
        if (m_mutex) {
            ReleaseMutex(m_mutex);
        }
        return 0;
    }
    return -1;
}

} // namespace orvia::push
