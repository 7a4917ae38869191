// Movable global memory as the image library hands it around: a block is allocated, locked
// once and known by its locked address; whoever owns it frees it through GlobalHandle of that
// address. Stand-in until platform/base provides these calls: the block header carries its
// own size, so no table is kept and a block may be freed by any module that links this.
#pragma once

#include "platform/base/types.h"

namespace orvia::imaging_shim {

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
HGLOBAL GlobalHandle(LPCVOID lockedAddress);
SIZE_T GlobalSize(HGLOBAL block);

} // namespace orvia::imaging_shim
