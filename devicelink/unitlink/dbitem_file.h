// PRCWRT86.DAT, the remote-control write file in the user's temporary folder: one record per
// changed item (u16 item, u16 length, the data, CR LF), sent whole to the device at the end.
#pragma once

#include "platform/base/types.h"

#include <vector>

namespace orvia::unitlink {

inline constexpr DWORD kMaxDbItemLength = 0x8000; // lengths must stay below this
inline constexpr LONG kNoDbItemFile = -1;

// Appends one record in a single write: DEVMAN_OK, or 8 when the file cannot be written.
LONG appendDbItem(WORD item, const BYTE* data, DWORD length);
// The whole file followed by CR LF; kNoDbItemFile when it does not exist, 9 on failure.
LONG readDbItemFile(std::vector<BYTE>* contents);
void deleteDbItemFile();

} // namespace orvia::unitlink
