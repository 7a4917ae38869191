// Handing one request to linkhost: the request record and the caller's data area travel
// together (over the request channel, else in one sent message), and the data area comes back
// with the result.
#pragma once

#include "devicelink/include/devman_records.h"

namespace orvia::unitlink {

// The request's DEVMAN_ERR. Holds the request mutex for the whole exchange, so requests of
// all processes reach linkhost one at a time.
LONG delegateMessage(DEVMANREQUEST* request);

// Builds the request for a handle and sends it.
LONG sendRequest(HANDLE handle, DWORD command, DWORD param, BYTE* data, DWORD length);

} // namespace orvia::unitlink
