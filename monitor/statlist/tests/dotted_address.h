// A dotted IPv4 address as the status calls carry it (network order).
#pragma once

#include "platform/base/types.h"

#include <arpa/inet.h>

namespace statlisttest {

inline DWORD address(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

} // namespace statlisttest
