// A module for the LoadLibrary tests.
#include "platform/base/types.h"

extern "C" ORVIA_EXPORT int OrviaTestAnswer(int x) {
    return x * 2 + 1;
}
