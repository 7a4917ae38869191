// The image library's one process-wide last-error value and its codes. Failing operations store
// a code; only the constructor of CDIB and GetErrorInformation clear it.
//
// Every store also goes to a cell of the storing thread. Callers that share the library's
// routines from several threads (the fax engine) read and keep their codes there, so that a code
// another thread stored is never taken for their own.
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

// Stores the code as the process-wide value and in the calling thread's cell.
void setLastImageError(DWORD code);
DWORD lastImageError();
// Gives the process-wide value and clears it.
DWORD takeLastImageError();

// The calling thread's cell alone.
DWORD threadImageError();
void setThreadImageError(DWORD code);

} // namespace orvia::pictlib
