// The shared change count: one 64-bit word at the start of its file, changed only with atomic
// operations, so every process mapping the file sees one count.
#include "platform/base/change_counter.h"

#include <atomic>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvia::base {

namespace {

static_assert(std::atomic_ref<std::uint64_t>::is_always_lock_free,
              "the count is shared between processes, so it must not need a lock");

std::atomic_ref<std::uint64_t> sharedCount(std::uint64_t* p) {
    return std::atomic_ref<std::uint64_t>(*p);
}

std::uint64_t* mapCountFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    // A file another process has just made may still be empty: whoever comes first sizes it.
    bool sized =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_size >= off_t(sizeof(std::uint64_t)) || ::ftruncate(fd, sizeof(std::uint64_t)) == 0);
    void* p =
        sized ? ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
              : MAP_FAILED;
    ::close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint64_t*>(p);
}

} // namespace

SharedChangeCounter* SharedChangeCounter::at(const std::string& path) {
    // Kept for the process's life: a reader's cached pointer never dangles.
    static std::mutex lock;
    static auto* counters = new std::map<std::string, std::unique_ptr<SharedChangeCounter>>;
    std::lock_guard guard(lock);
    auto& counter = (*counters)[path];
    if (!counter) {
        if (std::uint64_t* p = mapCountFile(path)) {
            counter.reset(new SharedChangeCounter(p));
        }
    }
    return counter.get();
}

std::uint64_t SharedChangeCounter::beginChange() {
    auto count = sharedCount(m_word);
    std::uint64_t seen = count.load();
    std::uint64_t mark = 0;
    do {
        // Odd already: a writer died within its change, or one that has just ended has not
        // yet said so. Either way the count moves on and stays odd.
        mark = seen % 2 == 0 ? seen + 1 : seen + 2;
    } while (!count.compare_exchange_weak(seen, mark));
    return mark;
}

void SharedChangeCounter::endChange(std::uint64_t mark) {
    // A writer that began since has moved the count on, and ends it itself.
    sharedCount(m_word).compare_exchange_strong(mark, mark + 1);
}

std::int64_t SharedChangeCounter::current() const {
    const std::uint64_t count = sharedCount(m_word).load();
    return count % 2 != 0 ? -1 : std::int64_t(count >> 1);
}

} // namespace orvia::base
