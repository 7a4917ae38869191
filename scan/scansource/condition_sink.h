// Where a failing TWAIN operation leaves its condition code: the source object, which keeps it
// until the application reads DAT_STATUS.
#pragma once

#include "platform/twain/twain.h"

namespace orvia::scan {

class ConditionSink {
public:
    virtual ~ConditionSink() = default;
    // Stores the code; always TWRC_FAILURE, so a handler can fail in one step.
    virtual TW_UINT16 SetConditionCode(TW_UINT16 code) = 0;
};

} // namespace orvia::scan
