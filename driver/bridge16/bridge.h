// The bridge of the older driver's 16-bit side: JBIG compression through the older codec
// module, memory helpers and the image-helper calls, with the same exports as the thunk DLL.
// The 16-bit side itself cannot exist here, so nothing is thunked.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

namespace orvia::bridge16 {

inline constexpr std::size_t kCallerBlockHead = 84; // bytes taken from the caller's block
inline constexpr WORD kCodecMissing = 193;          // the codec's own "cannot run" result

// The call block handed to the older codec: the caller's first 84 bytes, then what this module
// fills in. Pointers have the platform's width, so they follow the copied bytes instead of
// replacing words inside them.
struct OldCodecBlock {
    BYTE head[kCallerBlockHead];
    void* output;
    const void* input;
    void* work[3]; // 8,192, 8,192 and 2,048 bytes, module-wide
    void* flow;    // the output callback
    DWORD value;   // the caller's fourth argument, and the codec's answer to it
    DWORD produced;
};

using PFN_CMPJDLL = int (*)(OldCodecBlock*);

// Compresses through CMPJDLL of `dllName` (a bare file name, "oldcodec.DLL" when empty) in the
// system folder; kCodecMissing when it cannot be loaded or lacks the export.
WORD JbigCodec(BYTE* callerBlock, void* output, const void* input, DWORD value,
               const char* dllName);

} // namespace orvia::bridge16
