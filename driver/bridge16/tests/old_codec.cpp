// An older codec for the tests: CMPJDLL writes the input's first byte inverted to the output,
// reports one byte produced, doubles the value and answers 0x12345.
#include "driver/bridge16/bridge.h"

extern "C" ORVIA_EXPORT int CMPJDLL(orvia::bridge16::OldCodecBlock* b) {
    *static_cast<BYTE*>(b->output) = BYTE(~*static_cast<const BYTE*>(b->input));
    b->produced = 1;
    b->value *= 2;
    return 0x12345;
}
