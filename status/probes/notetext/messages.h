// notetext: the message module. It explains the alert entries the other modules report with the
// model's message catalogue: a status text, a recovery text and the path of a picture.
#pragma once

#include "status/probes/items/status_entries.h"

namespace orvia::notetext {

// p1 the request, p2 the number of alert entries it points to.
int GetMsg(STATAPI_DEVICE* device, const STATAPI_MSGREQUEST* request, long alerts,
           STATAPI_MESSAGE* out, int capacity, int* count, const STATAPI_MODULE* module);

} // namespace orvia::notetext
