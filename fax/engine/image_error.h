// The error cells of the fax engine's image routines: the image cell that most page operations
// clear when they begin and set when they fail, and the cell of the PCX and DCX routines, which
// callers copy into the image cell. Each thread has its own cells (the image library's thread
// cells, where the shared routines store their codes), so a page operation on the transfer
// worker never overwrites the code that the window side is about to read.
#pragma once

#include "platform/base/types.h"

namespace orvia::faxengine {

inline constexpr DWORD kImageErrorNone = 0;
inline constexpr DWORD kImageErrorFile = 1000; // + the file exception's cause
inline constexpr DWORD kImageErrorReadFailed = 1001;
inline constexpr DWORD kImageErrorFormat = 2001;
inline constexpr DWORD kImageErrorCompression = 2002;
inline constexpr DWORD kImageErrorCorrupt = 2003;
inline constexpr DWORD kImageErrorNeedsBilevel = 2005;
inline constexpr DWORD kImageErrorRectangle = 2006;
inline constexpr DWORD kImageErrorDataMissing = 2007;
inline constexpr DWORD kImageErrorNoImage = 2008;
inline constexpr DWORD kImageErrorMemory = 3001;

void ClearImageError();
DWORD GetImageError();
void SetImageError(DWORD code);

// The PCX/DCX cell.
void PcxClearError();
DWORD PcxGetError();
void PcxSetError(DWORD code);

} // namespace orvia::faxengine
