#include "driver/ui/panel/pages/sheet_pages.h"

#include "driver/include/drvdata.h"
#include "driver/include/proppage_request.h"
#include "driver/ui/panel/core/model_answers.h"

namespace orvia::panel {

std::vector<unsigned> SelectSheetPages(const SpecBinding* b, const DRVDEVMODEW& working,
                                       unsigned kind) {
    std::uint32_t flags = 0;
    GetSpecKeyFlags(b, &flags);
    std::vector<unsigned> pages;
    if (kind == PROPPAGE_DOCUMENT) {
        pages = {kPageBasic, kPageOutput, kPageQuality};
        if (!(flags & 0x10000) && (working.priv.dwCaps2 & 0xC0000))
            pages.push_back(kPageEffects);
        // The Job Type page is not one of the document sheet's pages: its fields are asked at
        // printing time and revised there (a model's job types do not add it).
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
