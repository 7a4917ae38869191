// linkhost's device side as one set of hooks: the command layer on the process's device
// objects, the request handlers on the worker, and the device notices.
#pragma once

#include "devicelink/linkhost/linkhost.h"

namespace orvia::linkhost {

// The hooks of the delivered linkhost.
Hooks deviceLinkHooks();

} // namespace orvia::linkhost
