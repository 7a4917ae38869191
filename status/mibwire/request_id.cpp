// Request ids: a per-thread generator seeded from the system's random source.
#include "status/mibwire/request_id.h"

#include <random>

namespace orvia::mibwire {

std::int32_t nextRequestId() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int32_t> ids(1, 0x7FFFFFFF);
    return ids(generator);
}

} // namespace orvia::mibwire
