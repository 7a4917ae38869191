// Counts changes of the process umask. The umask is shared by every thread of a process, so
// library code must never set it, not even for a moment around a call: a test takes the
// count before and after the code it watches.
#pragma once

namespace orvia::testing {

// How many times umask() was called in this process so far (linking this in puts a counting
// umask in front of the C library's).
int umaskCalls();

} // namespace orvia::testing
