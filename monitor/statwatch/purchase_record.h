// The purchase record of a model: whether its link may be edited (the machine's key for the
// model exists), whether the link is shown, and the address where supplies are ordered.
#pragma once

#include "platform/base/types.h"

namespace orvia::monitor::statwatch {

struct PurchaseRecord {
    DWORD present = 0;
    DWORD enabled = 0;
    char url[512] = {};
};
static_assert(sizeof(PurchaseRecord) == 520);

// The editor confirms only a change, and only with an address of the web schemes (the prefix
// compared case-sensitively).
bool purchaseEditAcceptable(const PurchaseRecord& edited, const PurchaseRecord& current);

// An address the status page opens as a link: the web schemes only, since the record comes
// from the machine's settings and the shell would run anything else.
bool isWebAddress(const char* url);

} // namespace orvia::monitor::statwatch
