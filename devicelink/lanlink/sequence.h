// Sequence numbers of lanlink's command packets.
#pragma once

#include "platform/base/types.h"

namespace orvia::lanlink {

// A sequence number that no other request of this process had within the last 65,535
// requests: a counter from a random start, never 0. A number derived from the time in seconds
// would repeat within a second, and a late answer to one request would then match the next.
WORD nextSequence();

} // namespace orvia::lanlink
