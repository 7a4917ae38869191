// PRCWRT86.DAT, the remote-control write file in the user's temporary folder: one record per
// changed item (u16 item, u16 length, the data, CR LF), sent whole to the device at the end.
// Each client (process and table slot) has a file of its own, "PRCWRT86-<pid>-<slot>.DAT", so
// two remote-control sessions never send each other's items.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace orvia::unitlink {

inline constexpr DWORD kMaxDbItemLength = 0x8000; // lengths must stay below this
inline constexpr LONG kNoDbItemFile = -1;

// Appends one record in a single write: DEVMAN_OK, or 8 when the file cannot be written.
LONG appendDbItem(LONG slot, WORD item, const BYTE* data, DWORD length);
// The whole file followed by CR LF; kNoDbItemFile when it does not exist, 9 on failure.
LONG readDbItemFile(LONG slot, std::vector<BYTE>* contents);
void deleteDbItemFile(LONG slot);

} // namespace orvia::unitlink
