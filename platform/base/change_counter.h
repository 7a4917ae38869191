// A change count that processes share through a small file mapped into each of them: writers
// mark the start and end of each change, readers look without a system call. Internal to
// platform/base.
#pragma once

#include <cstdint>
#include <string>

namespace orvia::base {

class SharedChangeCounter {
public:
    // The counter kept in `path`, made when missing; nullptr when it cannot be mapped.
    static SharedChangeCounter* at(const std::string& path);

    // At the start of a change, by the one writer that may change now (the caller serialises
    // writers): the count is odd until the change ends. Returns the caller's mark.
    std::uint64_t beginChange();
    // After the change is in place or given up. A writer that dies between the two leaves the
    // count odd, so nothing is kept on it until the next change ends.
    void endChange(std::uint64_t mark);
    // The count when no change is under way, else -1: what a reader learnt while the count
    // stays the same is still good.
    std::int64_t current() const;

private:
    explicit SharedChangeCounter(std::uint64_t* word) : m_word(word) {}
    std::uint64_t* m_word; // in the shared mapping, never unmapped
};

} // namespace orvia::base
