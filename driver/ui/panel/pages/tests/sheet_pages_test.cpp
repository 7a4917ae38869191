// The pages of the document and device sheets by the model's page flags (item 76), the
// settings' capability word B and the model's feature flags (item 79).
#include "driver/ui/panel/pages/sheet_pages.h"

#include "driver/include/proppage_request.h"
#include "driver/ui/panel/core/tests/fake_model.h"

#include <gtest/gtest.h>

namespace orvia::panel {
namespace {

using test::Bytes;
using test::FakeModel;

// Each row gets its own fake model, so no item carries over from one case to the next.
// SelectSheetPages sees three inputs: the model through the binding, word B through the working
// devmode, and the sheet kind. The vectors are compared whole, so the order of the pages counts as
// well as their presence.
TEST(SheetPages, PagesFollowTheModelAndTheSettings) {
    struct Case {
        const char* name;
        std::uint32_t pageFlags;
        std::uint32_t capsB;
        // Written at offset 4 of item 79, after a zero 32-bit word, and padded to 8 bytes. The
        // value 1 takes the device page away.
        int item79Byte4; // -1: no item 79
        unsigned kind;
        std::vector<unsigned> pages;
        // The default lets rows without an offered item end after the page list.
        int offeredItem = 0; // a job-type or department item offered by the model
    };
    const Case cases[] = {
        {"document, everything",
         0,
         0x40000,
         -1,
         PROPPAGE_DOCUMENT,
         {kPageBasic, kPageOutput, kPageQuality, kPageEffects, kPageProfile, kPageSupport}},
        {"document without effects or profiles",
         0x30000,
         0x40000,
         -1,
         PROPPAGE_DOCUMENT,
         {kPageBasic, kPageOutput, kPageQuality, kPageSupport}},
        {"no overlay or watermark: no effects",
         0,
         0,
         -1,
         PROPPAGE_DOCUMENT,
         {kPageBasic, kPageOutput, kPageQuality, kPageProfile, kPageSupport}},
        {"a job type offered adds no Job Type page",
         0,
         0x40000,
         -1,
         PROPPAGE_DOCUMENT,
         {kPageBasic, kPageOutput, kPageQuality, kPageEffects, kPageProfile, kPageSupport},
         61},
        {"nor does a department counter",
         0x30000,
         0,
         -1,
         PROPPAGE_DOCUMENT,
         {kPageBasic, kPageOutput, kPageQuality, kPageSupport},
         63},
        {"device", 0, 0, -1, PROPPAGE_DEVICE, {kPageFormTray, kPageDevice}},
        {"no Job Type page on the device sheet",
         0,
         0,
         -1,
         PROPPAGE_DEVICE,
         {kPageFormTray, kPageDevice},
         60},
        {"device without the device page", 0, 0, 1, PROPPAGE_DEVICE, {kPageFormTray}},
        {"device without any page", 0x40000, 0, 1, PROPPAGE_DEVICE, {}},
        {"unknown sheet", 0, 0, -1, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeModel model;
        // Item 76 is two 32-bit words, the constant 3 and then the page flags. With 0x30000 the
        // document rows lose Effects and Profile; with 0x40000 the device row loses Form Tray. The
        // same 0x40000 in word B is unrelated: there it lets Effects appear.
        model.set(76, 0, 1, Bytes().u32(3).u32(c.pageFlags), 1);
        if (c.item79Byte4 >= 0)
            model.set(79, 0, 1, Bytes().u32(0).u8(std::uint8_t(c.item79Byte4)).pad(3));
        if (c.offeredItem)
            model.set(c.offeredItem, 0, 1, Bytes().u32(1).u32(0));
        const SpecBinding b = model.binding();
        DRVDEVMODEW working{};
        working.priv.dwCaps2 = c.capsB;
        EXPECT_EQ(SelectSheetPages(&b, working, c.kind), c.pages);
    }
}

} // namespace
} // namespace orvia::panel
