// Every capability of the set against GET, GETCURRENT, GETDEFAULT, SET and RESET: the
// container kinds and item types it answers with, or the condition code it refuses with; then
// the containers' rules (lists, ranges, item types) and the rules that tie capabilities to the
// rest of the source.
#include "platform/base/memory.h"
#include "platform/mfc/msgbox.h"
#include "scan/scansource/tests/source_session.h"
#include "scan/scansource/twain_value.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orvia::scan::testing;
using orvia::scan::CTwainValue;

namespace {

constexpr TW_UINT16 NO = 0; // refused with TWCC_CAPUNSUPPORTED
constexpr TW_UINT16 ONE = TWON_ONEVALUE;
constexpr TW_UINT16 ENUM = TWON_ENUMERATION;
constexpr TW_UINT16 RANGE = TWON_RANGE;
constexpr TW_UINT16 ARR = TWON_ARRAY;

// One capability's expected answers, with NO in a container field where the message is refused.
// setItem and current are raw 32-bit items, not converted values: a TW_FIX32 has its whole part in
// the low half and its fraction in the high half, so 8.5 is 8 + (32768 << 16), and a TWTY_INT16 of
// -1 is 0xFFFF.
struct CapRow {
    TW_UINT16 cap;
    TW_UINT16 itemType;
    TW_UINT16 get, getCurrent, getDefault, reset; // container kinds answered
    TW_UINT16 setRc;                              // SET of setItem: rc
    TW_UINT16 setCc;
    TW_UINT32 setItem;
    TW_UINT32 current; // GETCURRENT's item
};

const TW_UINT32 F = 0; // a TW_FIX32 of whole numbers is its whole part in the low half
// The rows hold for the device SetUp configures: sources=1 has no feeder, which is why
// CAP_FEEDERENABLED refuses 1 with TWCC_BADVALUE and CAP_AUTOFEED refuses to be set. Rows share
// one open source, so each must leave it as it found it; every row whose SET succeeds also has a
// RESET that answers. A row whose setItem equals its current item, such as ICAP_UNITS, shows that
// SET is accepted but not that it changes anything.
const CapRow kCaps[] = {
    {CAP_XFERCOUNT, TWTY_INT16, ONE, ONE, ONE, ONE, TWRC_SUCCESS, 0, 1, 0xFFFF},
    {ICAP_COMPRESSION, TWTY_UINT16, ENUM, ONE, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0,
     TWCP_NONE},
    {ICAP_PIXELTYPE, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWPT_RGB, TWPT_RGB},
    {ICAP_UNITS, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWUN_INCHES, TWUN_INCHES},
    {ICAP_XFERMECH, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWSX_MEMORY, TWSX_NATIVE},
    {CAP_FEEDERENABLED, TWTY_BOOL, ONE, ONE, ONE, NO, TWRC_FAILURE, TWCC_BADVALUE, 1, 0},
    {CAP_FEEDERLOADED, TWTY_BOOL, NO, NO, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0, 0},
    {CAP_SUPPORTEDCAPS, TWTY_UINT16, ARR, NO, NO, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0, 0},
    {CAP_AUTOFEED, TWTY_BOOL, ONE, ONE, ONE, ONE, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0, 0},
    {CAP_INDICATORS, TWTY_BOOL, ONE, ONE, ONE, ONE, TWRC_SUCCESS, 0, 0, 1},
    {CAP_UICONTROLLABLE, TWTY_BOOL, ONE, NO, NO, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 1, 0},
    {CAP_AUTOSCAN, TWTY_BOOL, ONE, ONE, ONE, ONE, TWRC_SUCCESS, 0, 0, 1},
    {CAP_ENABLEDSUIONLY, TWTY_BOOL, ONE, ONE, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 1, 1},
    {ICAP_BRIGHTNESS, TWTY_FIX32, RANGE, ONE, ONE, ONE, TWRC_SUCCESS, 0, 4 + F, 3 + F},
    {ICAP_CONTRAST, TWTY_FIX32, RANGE, ONE, ONE, ONE, TWRC_SUCCESS, 0, 2 + F, 3 + F},
    {ICAP_PHYSICALWIDTH, TWTY_FIX32, ONE, ONE, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 8,
     8 + (32768u << 16)},
    {ICAP_PHYSICALHEIGHT, TWTY_FIX32, ONE, ONE, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 14, 14},
    {ICAP_XRESOLUTION, TWTY_FIX32, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, 300, 200},
    {ICAP_YRESOLUTION, TWTY_FIX32, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, 600, 200},
    {ICAP_BITORDER, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWBO_MSBFIRST,
     TWBO_MSBFIRST},
    {ICAP_PIXELFLAVOR, TWTY_UINT16, ONE, ONE, ONE, ONE, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0,
     TWPF_CHOCOLATE},
    {ICAP_PLANARCHUNKY, TWTY_UINT16, ONE, ONE, ONE, NO, TWRC_FAILURE, TWCC_CAPUNSUPPORTED, 0,
     TWPC_CHUNKY},
    {ICAP_SUPPORTEDSIZES, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWSS_A4LETTER,
     TWSS_USLETTER},
    {ICAP_BITDEPTH, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, 8, 8},
    {ICAP_BITDEPTHREDUCTION, TWTY_UINT16, ENUM, ONE, ONE, ONE, TWRC_SUCCESS, 0, TWBR_DIFFUSION,
     TWBR_THRESHOLD},
};

class Capabilities : public ::testing::Test {
protected:
    void SetUp() override {
        installSource();
        // Set before the source is opened, so that the open sees this device; a test that wants
        // another one has to close, set the variable and open again, as ADeviceWithAFeeder does.
        setenv("ORVIA_SCAN_PATTERN", "sources=1,papers=7", 1);
        // Answers a message box at once with IDOK, so no test waits for a user. The hook is not
        // part of the fixture object, so TearDown has to clear it or it would stay for later
        // tests.
        orvia::mfc::setMessageBoxHook([](const orvia::mfc::MessageBoxRequest&) { return IDOK; });
        ASSERT_EQ(s.open(), TWRC_SUCCESS);
    }
    void TearDown() override { orvia::mfc::setMessageBoxHook({}); }

    // Asks once and checks either the refusal or the container. The condition code is read
    // straight after the refused call, because it belongs to the latest operation and another
    // triplet in between could replace it.
    void expectKind(TW_UINT16 cap, TW_UINT16 msg, TW_UINT16 kind, TW_UINT16 itemType) {
        CapAnswer a = askCap(s, cap, msg);
        if (kind == NO) {
            EXPECT_EQ(a.rc, TWRC_FAILURE) << "message " << msg;
            EXPECT_EQ(s.condition(), TWCC_CAPUNSUPPORTED) << "message " << msg;
        } else {
            EXPECT_EQ(a.rc, TWRC_SUCCESS) << "message " << msg;
            EXPECT_EQ(a.conType, kind) << "message " << msg;
            EXPECT_EQ(a.itemType, itemType) << "message " << msg;
        }
    }

    SourceSession s;
};

TEST_F(Capabilities, EveryCapabilityAnswersItsMessages) {
    for (const CapRow& row : kCaps) {
        SCOPED_TRACE("capability 0x" + std::to_string(row.cap));
        expectKind(row.cap, MSG_GET, row.get, row.itemType);
        expectKind(row.cap, MSG_GETCURRENT, row.getCurrent, row.itemType);
        expectKind(row.cap, MSG_GETDEFAULT, row.getDefault, row.itemType);
        // Rows that refuse GETCURRENT carry a placeholder 0 in current, and a refused answer has
        // no item to compare, so they are left out.
        if (row.getCurrent != NO) {
            EXPECT_EQ(askCap(s, row.cap, MSG_GETCURRENT).items.at(0), row.current);
        }
        EXPECT_EQ(s.setOneValue(row.cap, row.itemType, row.setItem), row.setRc);
        // The condition is checked after a successful SET too: setCc is 0 in those rows, so a code
        // left over from the refusals before it would show up here.
        EXPECT_EQ(s.condition(), row.setCc);
        if (row.setRc == TWRC_SUCCESS) {
            EXPECT_EQ(askCap(s, row.cap, MSG_GETCURRENT).items.at(0), row.setItem);
        }
        expectKind(row.cap, MSG_RESET, row.reset, row.itemType);
        // After RESET the value must be back at the one the source started with, which also undoes
        // the SET above before the next row runs.
        if (row.reset != NO && row.getCurrent != NO) {
            EXPECT_EQ(askCap(s, row.cap, MSG_GETCURRENT).items.at(0), row.current);
        }
    }
    // An identifier from TWAIN's custom range that has no row in the table: it must be refused
    // like a known but unsupported one.
    EXPECT_EQ(askCap(s, 0x8001, MSG_GET).rc, TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_CAPUNSUPPORTED);
}

TEST_F(Capabilities, ListsAndRangesAsTheyAreBuilt) {
    CapAnswer caps = askCap(s, CAP_SUPPORTEDCAPS, MSG_GET);
    // The table above has the same 25 capabilities. A capability added to the source changes this
    // count and perhaps the fixed positions below, and needs a row of its own there.
    ASSERT_EQ(caps.items.size(), 25u);
    EXPECT_EQ(caps.items.front(), CAP_XFERCOUNT);
    EXPECT_EQ(caps.items[1], ICAP_COMPRESSION);
    EXPECT_EQ(caps.items[2], ICAP_PIXELTYPE);
    EXPECT_EQ(caps.items[23], ICAP_BITDEPTH);
    EXPECT_EQ(caps.items.back(), ICAP_BITDEPTHREDUCTION);
    CapAnswer x = askCap(s, ICAP_XRESOLUTION, MSG_GET);
    EXPECT_EQ(x.items,
              (std::vector<TW_UINT32>{75, 100, 150, 200, 300, 400, 600, 1200, 2400, 4800, 9600}));
    // Enumerations answer with indexes, not values: index 3 of this list is 200, the current item
    // the table expects.
    EXPECT_EQ(x.current, 3u);
    EXPECT_EQ(x.defaultIndex, 3u);
    CapAnswer b = askCap(s, ICAP_BRIGHTNESS, MSG_GET);
    // The items follow the field order of TW_RANGE: minimum 1, maximum 5, step 1, default 3,
    // current 3.
    EXPECT_EQ(b.items, (std::vector<TW_UINT32>{1, 5, 1, 3, 3}));
    CapAnswer pixel = askCap(s, ICAP_PIXELTYPE, MSG_GET);
    EXPECT_EQ(pixel.items, (std::vector<TW_UINT32>{TWPT_BW, TWPT_GRAY, TWPT_RGB}));
    EXPECT_EQ(pixel.current, 2u);
}

TEST_F(Capabilities, EnumerationSetsAndResets) {
    // 300 is in the list (index 4); 250 is not.
    EXPECT_EQ(s.setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, 300), TWRC_SUCCESS);
    EXPECT_EQ(askCap(s, ICAP_XRESOLUTION, MSG_GET).current, 4u);
    EXPECT_EQ(s.setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, 250), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // A refused SET must leave the earlier choice alone, so the index still points at 300.
    EXPECT_EQ(askCap(s, ICAP_XRESOLUTION, MSG_GET).current, 4u);
    // 2400 is accepted although the device scans at most 600: the pipeline expands.
    EXPECT_EQ(s.setOneValue(ICAP_XRESOLUTION, TWTY_FIX32, 2400), TWRC_SUCCESS);

    // Sends an enumeration of resolutions as an application would and returns the result code. cut
    // makes the allocated container that many bytes shorter while NumItems keeps the full count,
    // which yields a container that claims more than it holds.
    auto setList = [&](std::vector<TW_UINT32> items, TW_UINT32 current, TW_UINT32 def,
                       SIZE_T cut = 0) {
        // Measured from the offset of ItemList, since the structure declares only the start of the
        // list; a TW_FIX32 item takes 4 bytes.
        SIZE_T size = offsetof(TW_ENUMERATION, ItemList) + 4 * items.size();
        TW_CAPABILITY cap{ICAP_XRESOLUTION, TWON_ENUMERATION, GlobalAlloc(GHND, size - cut)};
        auto* e = static_cast<TW_ENUMERATION*>(GlobalLock(cap.hContainer));
        e->ItemType = TWTY_FIX32;
        e->NumItems = TW_UINT32(items.size());
        e->CurrentIndex = current;
        e->DefaultIndex = def;
        // Writes only the items that fit the shortened block: three items with a cut of 8 leave
        // room for 4 bytes, so only the first is stored and the test does not overrun its own
        // memory.
        for (size_t i = 0; i * 4 + offsetof(TW_ENUMERATION, ItemList) + 4 <= size - cut; ++i) {
            std::memcpy(e->ItemList + 4 * i, &items[i], 4);
        }
        GlobalUnlock(cap.hContainer);
        TW_UINT16 rc = s.ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
        // The container sent with MSG_SET stays the application's, so it is freed here whether the
        // source accepted it or not.
        GlobalFree(cap.hContainer);
        return rc;
    };
    // Setting a list narrows what the source offers as well as choosing from it: GET then answers
    // with these two items, and current index 1 means 300.
    EXPECT_EQ(setList({150, 300}, 1, 0), TWRC_SUCCESS);
    CapAnswer two = askCap(s, ICAP_XRESOLUTION, MSG_GET);
    EXPECT_EQ(two.items, (std::vector<TW_UINT32>{150, 300}));
    EXPECT_EQ(two.current, 1u);
    EXPECT_EQ(setList({150, 250}, 0, 0), TWRC_FAILURE); // 250 was never offered
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // Two items have the indexes 0 and 1, so 2 is the first one out of bounds.
    EXPECT_EQ(setList({150, 300}, 2, 0), TWRC_FAILURE); // an index beyond the list
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // A count larger than the container the application sent is refused, not read past.
    EXPECT_EQ(setList({150, 300, 600}, 0, 0, 8), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // Neither the bad value, the bad index nor the short container may have touched the narrowed
    // list.
    EXPECT_EQ(askCap(s, ICAP_XRESOLUTION, MSG_GET).items.size(), 2u);
    // RESET restores the whole offer of 11 resolutions and not just the value 200.
    CapAnswer reset = askCap(s, ICAP_XRESOLUTION, MSG_RESET);
    EXPECT_EQ(reset.items.at(0), 200u);
    EXPECT_EQ(askCap(s, ICAP_XRESOLUTION, MSG_GET).items.size(), 11u);
}

TEST_F(Capabilities, ValuesOfAnotherItemTypeOrKindAreRefused) {
    // The value 1 would be valid for this capability; the item type alone, TWTY_UINT16 where
    // TWTY_BOOL is expected, makes the source refuse it.
    EXPECT_EQ(s.setOneValue(CAP_INDICATORS, TWTY_UINT16, 1), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // A range is no valid container for a capability that offers an enumeration. GHND zeroes the
    // block, so the source reads defined contents.
    TW_CAPABILITY range{ICAP_PIXELTYPE, TWON_RANGE, GlobalAlloc(GHND, sizeof(TW_RANGE))};
    EXPECT_EQ(s.ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &range), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    GlobalFree(range.hContainer);
    // A missing container handle has to end in a condition code like other bad input, not in a
    // crash.
    TW_CAPABILITY none{ICAP_PIXELTYPE, TWON_ONEVALUE, nullptr};
    EXPECT_EQ(s.ds(DG_CONTROL, DAT_CAPABILITY, MSG_SET, &none), TWRC_FAILURE);
    EXPECT_EQ(s.condition(), TWCC_BADVALUE);
    // A range takes any value as it comes.
    EXPECT_EQ(s.setOneValue(ICAP_BRIGHTNESS, TWTY_FIX32, 9), TWRC_SUCCESS);
    // 9 lies above the maximum of 5 that GET reports for brightness, and it is stored without
    // being cut to the range.
    EXPECT_EQ(askCap(s, ICAP_BRIGHTNESS, MSG_GETCURRENT).items.at(0), 9u);
}

TEST_F(Capabilities, RulesBetweenCapabilities) {
    // Choosing a pixel type replaces the list of bit depths: black and white leaves only 1, grey
    // only 8.
    EXPECT_EQ(s.setOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_BW), TWRC_SUCCESS);
    EXPECT_EQ(askCap(s, ICAP_BITDEPTH, MSG_GET).items, std::vector<TW_UINT32>{1});
    EXPECT_EQ(s.setOneValue(ICAP_PIXELTYPE, TWTY_UINT16, TWPT_GRAY), TWRC_SUCCESS);
    EXPECT_EQ(askCap(s, ICAP_BITDEPTH, MSG_GET).items, std::vector<TW_UINT32>{8});
    // Resetting the pixel type leaves the bit depth.
    askCap(s, ICAP_PIXELTYPE, MSG_RESET);
    EXPECT_EQ(askCap(s, ICAP_BITDEPTH, MSG_GET).items, std::vector<TW_UINT32>{8});

    // Choosing a paper size also sets the image layout, here to 8.5 x 14 inches from the top left
    // corner. The fraction counts 65536ths, so half an inch is 32768.
    EXPECT_EQ(s.setOneValue(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_USLEGAL), TWRC_SUCCESS);
    TW_IMAGELAYOUT layout{};
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    EXPECT_EQ(layout.Frame.Left.Whole, 0);
    EXPECT_EQ(layout.Frame.Top.Whole, 0);
    EXPECT_EQ(layout.Frame.Right.Whole, 8);
    EXPECT_EQ(layout.Frame.Right.Frac, 32768);
    EXPECT_EQ(layout.Frame.Bottom.Whole, 14);
    EXPECT_EQ(s.setOneValue(ICAP_SUPPORTEDSIZES, TWTY_UINT16, TWSS_A4LETTER), TWRC_SUCCESS);
    ASSERT_EQ(s.ds(DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout), TWRC_SUCCESS);
    EXPECT_EQ(layout.Frame.Right.Whole, 8);
    // The A4 width of 210 mm is about 8.26772 inches, and 0.26772 * 65536 gives 17545.
    EXPECT_EQ(layout.Frame.Right.Frac, 17545);

    // A device without a feeder: the feeder capabilities read FALSE and refuse TRUE.
    EXPECT_EQ(askCap(s, CAP_FEEDERENABLED, MSG_GETCURRENT).items.at(0), 0u);
    EXPECT_EQ(s.setOneValue(CAP_FEEDERENABLED, TWTY_BOOL, 0), TWRC_SUCCESS);
}

TEST_F(Capabilities, ADeviceWithAFeeder) {
    // Closed first because the changed settings have to be in place when the source opens.
    // sources=3 adds the feeder bit, and papers=1 leaves A4 as the only paper.
    s.close();
    setenv("ORVIA_SCAN_PATTERN", "sources=3,papers=1", 1);
    ASSERT_EQ(s.open(), TWRC_SUCCESS);
    EXPECT_EQ(askCap(s, CAP_FEEDERENABLED, MSG_GETCURRENT).items.at(0), 1u);
    // The table expects this same GET to be refused on a device without a feeder, and likewise the
    // SET of CAP_AUTOFEED below.
    EXPECT_EQ(askCap(s, CAP_FEEDERLOADED, MSG_GET).rc, TWRC_SUCCESS);
    EXPECT_EQ(s.setOneValue(CAP_AUTOFEED, TWTY_BOOL, 1), TWRC_SUCCESS);
    // An A4-only device: its physical size is A4.
    CapAnswer w = askCap(s, ICAP_PHYSICALWIDTH, MSG_GETCURRENT);
    EXPECT_EQ(w.items.at(0), 8u + (17545u << 16));
    CapAnswer h = askCap(s, ICAP_PHYSICALHEIGHT, MSG_GETCURRENT);
    // The expected height takes the same way through Fix32: 11.692914 is no whole number of
    // 65536ths, so comparing with the plain float could fail on rounding alone.
    EXPECT_EQ(CTwainValue::Fix32(h.items.at(0)).ToFloat(),
              CTwainValue::Fix32(11.692914f).ToFloat());
}

// Checks how a stored 32-bit item is read by its type: signed types extend their sign, narrower
// unsigned types drop the upper bits, and a type that is no number reads as 0.
TEST(TwainValue, ConversionsByItemType) {
    EXPECT_EQ(CTwainValue::Fix32(200.0f).ToU32(), 200u);
    // 8.5 has whole part 8 and fraction 32768, so the raw item is 8 + 32768 * 65536 = 2147483656.
    EXPECT_EQ(CTwainValue::Fix32(8.5f).ToU32(), 2147483656u);
    EXPECT_EQ(CTwainValue::Fix32(8.2677164f).ToFix32().Frac, 17545);
    // The fraction is unsigned and is added to the whole part, so a negative value rounds its
    // whole part down: -1.5 is -2 + 32768 / 65536.
    EXPECT_EQ(CTwainValue::Fix32(-1.5f).ToFix32().Whole, -2);
    EXPECT_EQ(CTwainValue::Fix32(-1.5f).ToFix32().Frac, 32768);
    EXPECT_EQ(CTwainValue(0xFF, TWTY_INT8).ToU32(), 0xFFFFFFFFu);
    EXPECT_EQ(CTwainValue(0xFF, TWTY_INT8).ToU16(), 0xFFFF);
    EXPECT_EQ(CTwainValue(0xFFFF, TWTY_INT16).ToU32(), 0xFFFFFFFFu);
    EXPECT_EQ(CTwainValue(0x12345678, TWTY_UINT16).ToU32(), 0x5678u);
    EXPECT_EQ(CTwainValue(0x12345678, TWTY_UINT32).ToU16(), 0x5678);
    EXPECT_EQ(CTwainValue(7, TWTY_FRAME).ToU32(), 0u);
    EXPECT_FLOAT_EQ(CTwainValue::Fix32(8.5f).ToFloat(), 8.5f);
    EXPECT_FLOAT_EQ(CTwainValue(0xFFFE, TWTY_INT16).ToFloat(), -2.0f);
    CTwainValue v(3, TWTY_UINT8);
    // Assigning a number keeps the item type, so 0x1FF is still read as a TWTY_UINT8 and gives
    // 0xFF.
    v = 0x1FF;
    EXPECT_EQ(v.ToU32(), 0xFFu);
}

} // namespace
