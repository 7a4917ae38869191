// Request ids of the messages this library sends.
#pragma once

#include <cstdint>

namespace orvia::mibwire {

// A fresh request id from 1 to 0x7FFFFFFF, unpredictable to other hosts so that a forged
// answer cannot be matched to a request by guessing.
std::int32_t nextRequestId();

} // namespace orvia::mibwire
