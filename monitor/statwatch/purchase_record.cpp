#include "monitor/statwatch/purchase_record.h"

#include <cstring>

namespace orvia::monitor::statwatch {

// Accepts an edited record only when some byte of its 520 differs from the current one and its
// address begins with a web scheme.
bool isWebAddress(const char* url) {
    return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

bool purchaseEditAcceptable(const PurchaseRecord& edited, const PurchaseRecord& current) {
    return std::memcmp(&edited, &current, sizeof edited) != 0 && isWebAddress(edited.url);
}

} // namespace orvia::monitor::statwatch
