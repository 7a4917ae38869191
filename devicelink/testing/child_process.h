// The child-process helper moved to platform/testing/child_process.h, which new code includes;
// this name stays for tests written against the old place.
#pragma once

#include "platform/testing/child_process.h"

namespace orvia::devlink::testing {
using orvia::testing::ChildProcess;
} // namespace orvia::devlink::testing
