// The file-like kernel objects (mailslots and named pipes) behind CreateFile, ReadFile and
// WriteFile of platform/base: their handles' objects implement orvia::base::Stream, and
// this library registers the openers for "\\.\mailslot\" and "\\.\pipe\" names when it is
// loaded. I/O on them is synchronous; an OVERLAPPED passed to ReadFile or WriteFile is
// completed before the call returns (Internal 0 or the error, InternalHigh the byte count,
// its event set), as Windows completes an overlapped call that finishes at once.
#pragma once

#include "platform/base/handles.h"
#include "platform/base/stream.h"

namespace orvia::kernel {

class StreamObject : public base::KernelObject, public base::Stream {
protected:
    // Records the outcome of a call in its OVERLAPPED, if any, and passes `ok` through.
    static BOOL complete(OVERLAPPED* overlapped, BOOL ok, DWORD transferred);
};

// GENERIC_READ / GENERIC_WRITE / GENERIC_ALL and the FILE_*_DATA rights as read and write.
bool accessReads(DWORD desiredAccess);
bool accessWrites(DWORD desiredAccess);

} // namespace orvia::kernel
