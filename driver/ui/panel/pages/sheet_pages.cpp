#include "driver/ui/panel/pages/sheet_pages.h"

#include "driver/include/drvdata.h"
#include "driver/include/proppage_request.h"
#include "driver/ui/panel/core/model_answers.h"

namespace orvia::panel {

namespace {

// The model offers a job type (items 60, 61, 62, 73, 74: bit 0 of the first word) or a
// department counter (item 63 bit 0): the Job Type page has something to edit.
bool jobTypesOffered(const SpecBinding* b) {
    for (int item : {60, 61, 62, 73, 74, 63}) {
        std::vector<std::uint8_t> r;
        if (querySpec(b, item, 0, 1, r) == 0 && !r.empty() && (r[0] & 1))
            return true;
    }
    return false;
}

} // namespace

std::vector<unsigned> SelectSheetPages(const SpecBinding* b, const DRVDEVMODEW& working,
                                       unsigned kind) {
    std::uint32_t flags = 0;
    GetSpecKeyFlags(b, &flags);
    std::vector<unsigned> pages;
    if (kind == PROPPAGE_DOCUMENT) {
        pages = {kPageBasic, kPageOutput, kPageQuality};
        if (!(flags & 0x10000) && (working.priv.dwCaps2 & 0xC0000))
            pages.push_back(kPageEffects);
        if (jobTypesOffered(b))
            pages.push_back(kPageJobType);
        if (!(flags & 0x20000))
            pages.push_back(kPageProfile);
        pages.push_back(kPageSupport);
    } else if (kind == PROPPAGE_DEVICE) {
        if (!(flags & 0x40000))
            pages.push_back(kPageFormTray);
        std::vector<std::uint8_t> item79;
        if (querySpec(b, MDITEM_FEATUREFLAGS, 0, 1, item79) != 0 || item79.size() < 5 ||
            !(item79[4] & 1))
            pages.push_back(kPageDevice);
    }
    return pages;
}

} // namespace orvia::panel
