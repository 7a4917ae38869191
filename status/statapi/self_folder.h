// The folder statapi's own library lies in: the status folder STATAPI_Init searches.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::statapi {

// Kept by the library's entry when it is loaded.
void rememberInstance(HINSTANCE instance);
std::string selfFolder();

} // namespace orvia::statapi
