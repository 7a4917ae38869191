// A JBIG codec module for the print tests. It hands every call to the suite's codec, but ends
// each image after about half of the lines the caller supplies, through the codec's own
// end-now command, so that the driver must send the image with the lines it really carries and
// code the rest of the page in further images. The tests link it into the driver folder under
// the codec's name; the suite's codec is loaded from this module's own folder.
#include "driver/codecs/bicodec/jbig_codec_block.h"
#include "platform/base/module.h"

namespace {

using Codec = INT_PTR(WINAPI*)(JbigCodecBlock*);

// Lines the first call of an image gets: half of those supplied, at least one.
WORD cutRows(WORD supplied) {
    return WORD((supplied + 1) / 2);
}

} // namespace

extern "C" ORVIA_EXPORT INT_PTR WINAPI CMPJDLL(JbigCodecBlock* block) {
    HMODULE module = LoadLibrary("bicodec.DLL");
    Codec codec = module ? orvia::base::procAs<Codec>(module, "CMPJDLL") : nullptr;
    if (codec == nullptr) {
        if (module) {
            FreeLibrary(module);
        }
        return kJbigError;
    }
    INT_PTR result = 0;
    const bool encodes = block != nullptr && (block->options & 0x7F) <= 1;
    if (encodes && block->state == kJbigStart && block->inputRows > 1) {
        block->inputRows = cutRows(block->inputRows);
        result = codec(block);
        if (result == kJbigMoreLines) {
            block->state = kJbigEndNow;
            result = codec(block);
        }
    } else {
        result = codec(block);
    }
    FreeLibrary(module);
    return result;
}
