// Sequence numbers of lanlink's command packets (see sequence.h).
#include "devicelink/lanlink/sequence.h"

#include <atomic>
#include <random>

namespace orvia::lanlink {

WORD nextSequence() {
    static std::atomic<unsigned> counter{std::random_device{}()};
    for (;;) {
        WORD value = static_cast<WORD>(counter.fetch_add(1, std::memory_order_relaxed));
        if (value != 0) {
            return value;
        }
    }
}

} // namespace orvia::lanlink
