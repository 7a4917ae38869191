// Before the first page: whether the printer can take the job (paper, toner, trays, the size in
// the chosen tray), asked of the device through the prior-check module, each problem the model
// wants reported put to the user as a question. A colour job without colour toner may go on in
// grayscale.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/model_binding.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvia::panel {

class CUserPaper;

#pragma pack(push, 2)
struct PRIORCHECKREQUEST {
    std::uint16_t paper; // device paper code
    std::uint16_t tray;  // device tray code
};
struct PRIORCHECKANSWER {
    std::uint16_t statusClass;
    std::int16_t status; // 0 ready, 1 no paper, 2 tray open, 3 jam, -1 check, -2 no toner,
                         // 98 no colour toner, 99 other
    std::uint16_t trayState;
    std::uint16_t paperFound;
};
#pragma pack(pop)
static_assert(sizeof(PRIORCHECKREQUEST) == 4 && sizeof(PRIORCHECKANSWER) == 8);

// The device's answer: 0 when `answer` is valid.
using PriorCheckQuery = std::function<int(const PRIORCHECKREQUEST&, PRIORCHECKANSWER&)>;
// A question (message id, its text already formatted): true for Yes.
using PriorCheckAsk = std::function<bool(unsigned id, const std::string& text)>;
using PriorCheckText = std::function<std::string(unsigned id)>;

std::uint16_t GetPriorCheckDefaultPaper(const SpecBinding* binding);
// 1 print, 0 cancel; the devmode may be turned to grayscale. A missing record or device lets
// the job print.
int RunPriorCheck(const SpecBinding* binding, const CUserPaper* users, DRVDEVMODEW& devmode,
                  const PriorCheckQuery& query, const PriorCheckAsk& ask,
                  const PriorCheckText& text);

} // namespace orvia::panel
