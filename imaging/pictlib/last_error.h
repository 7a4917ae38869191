// The image library's one process-wide last-error value and its codes. Failing operations store
// a code; only the constructor of CDIB and GetErrorInformation clear it.
#pragma once

#include "platform/base/types.h"

namespace orvia::pictlib {

inline constexpr DWORD kErrorNone = 0;
inline constexpr DWORD kErrorFileBase = 1000; // + CFileException cause
inline constexpr DWORD kErrorFormat = 2001;
inline constexpr DWORD kErrorCompression = 2002;
inline constexpr DWORD kErrorDamaged = 2003;
inline constexpr DWORD kErrorJpeg = 2004;
inline constexpr DWORD kErrorRectangle = 2006;
inline constexpr DWORD kErrorShortFile = 2007;
inline constexpr DWORD kErrorNoImage = 2008;
inline constexpr DWORD kErrorJpegDepth = 2009;
inline constexpr DWORD kErrorMemory = 3001;

void setLastImageError(DWORD code);
DWORD lastImageError();
// Gives the value and clears it.
DWORD takeLastImageError();

} // namespace orvia::pictlib
