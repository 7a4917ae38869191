// The module's export: dispatches a call block by its operation and status.
#include "driver/codecs/bicodec/jbig_codec_block.h"
#include "driver/codecs/bicodec/jbig_encoder.h"

// Checks the operation first, then lets the block's state choose between starting, continuing and
// ending an image.
extern "C" ORVIA_EXPORT INT_PTR WINAPI CMPJDLL(JbigCodecBlock* block) {
    if (block == nullptr)
        return kJbigError;
    const BYTE operation = block->options & 0x7F;
    if (operation >= 2 && operation <= 10)
        return reinterpret_cast<INT_PTR>(block);
    if (operation > 10)
        return kJbigError;
    // A new encoder object per call is enough, because the coding state stays in the block between
    // calls.
    orvia::bicodec::JbigEncoder encoder(*block);
    switch (block->state) {
    case kJbigStart:
        return encoder.start();
    case kJbigMoreLines:
        return encoder.resume();
    case kJbigEndNow:
        return encoder.endNow();
    default:
        block->state = kJbigError;
        return kJbigError;
    }
}
