// The request relay on linkhost's window thread: one request from a client, handed to the
// worker and waited for while the window keeps serving its messages.
#pragma once

#include "platform/window/message.h"

namespace orvia::linkhost {

class Linkhost;

// Handles WM_DEVMAN_REQUEST; the result is the request's DEVMAN_ERR.
LRESULT relayRequest(Linkhost& host, LPARAM lParam);

} // namespace orvia::linkhost
