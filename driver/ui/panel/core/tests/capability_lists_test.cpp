// The capability lists on the delivered model mf4250: the size protocol, a buffer filled as far
// as it goes, the record's answered bits and the errors of each kind.
#include "driver/ui/panel/core/capability_lists.h"
#include "driver/ui/panel/core/model_loader.h"
#include "driver/ui/panel/core/tests/installed_driver.h"

#include <cstring>
#include <vector>

namespace orvia::panel {
namespace {

using test::InstalledDriver;

// Opens the printer of an installed driver, loads its model description and asks for capability
// lists through one short call, list(). The tests follow a two-step protocol: a call with a null
// buffer returns the bytes needed in size, then a call with a buffer fills it and sets count.
// list() dereferences spec, so SetUp must have loaded it first. Offsets in the list tests come
// from fixed entry widths, 154 bytes for a paper and 50 for a source.
class CapabilityLists : public InstalledDriver {
protected:
    void SetUp() override {
        InstalledDriver::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check loading would go on with a printer that was not set up.
        if (HasFatalFailure())
            return;
        spec = LoadedSpec::ForPrinter(printer);
        ASSERT_NE(spec, nullptr);
    }
    DWORD list(int type, void* buffer, DWORD* size, DWORD* count) {
        return EnumMyPrinterInfo(printer, spec->Binding(), type, buffer, size, count);
    }
    std::unique_ptr<LoadedSpec> spec;
};

TEST_F(CapabilityLists, ErrorsFollowTheKindOfFault) {
    DWORD size = 0, count = 9;
    for (int type : {0, 4, 5, 7, 12}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(list(type, nullptr, &size, &count), 120u);
    }
    EXPECT_EQ(list(1, nullptr, nullptr, &count), 87u);
    EXPECT_EQ(list(1, nullptr, &size, nullptr), 87u);
    // A zeroed binding is still a valid pointer, so its lack of a model is reported as 13, while a
    // null printer counts as a bad parameter, 87.
    SpecBinding none{};
    EXPECT_EQ(EnumMyPrinterInfo(printer, &none, 1, nullptr, &size, &count), 13u);
    EXPECT_EQ(EnumMyPrinterInfo(nullptr, spec->Binding(), 3, nullptr, &size, &count), 87u);
}

TEST_F(CapabilityLists, ValuesAndRecordNeedTheirWholeSize) {
    DWORD size = 0, count = 0;
    ASSERT_EQ(list(9, nullptr, &size, &count), 0u);
    EXPECT_EQ(size, 28u);
    DWORD values[7]{};
    // Seven DWORDs take 28 bytes; one byte less fails with 8 instead of giving the first six
    // values.
    size = 27;
    EXPECT_EQ(list(9, values, &size, &count), 8u);
    size = 28;
    EXPECT_EQ(list(9, values, &size, &count), 0u);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(values[6], 16u);

    ASSERT_EQ(list(8, nullptr, &size, &count), 0u);
    EXPECT_EQ(size, 56u);
    CAPABILITYRECORD r{};
    size = 55;
    EXPECT_EQ(list(8, &r, &size, &count), 8u);
    // Orientation is always answered; the bits of other requests are set only when answered.
    r.request = 0x4 | 0x40;
    size = sizeof r;
    ASSERT_EQ(list(8, &r, &size, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(r.answered, 0x44u);
    EXPECT_EQ(r.orientation, 90u);
    EXPECT_EQ(r.printRateUnit, 1u);
}

TEST_F(CapabilityLists, APaperBufferSizedForTheModelPapersGetsNoCustomEntry) {
    DWORD size = 0, count = 0;
    ASSERT_EQ(list(1, nullptr, &size, &count), 0u);
    ASSERT_EQ(size % 154, 0u);
    const DWORD all = size / 154;
    // With fewer than two entries, the shortened buffer below would have no room for an entry.
    ASSERT_GE(all, 2u);
    std::vector<BYTE> buffer(size, 0);
    // Unlike types 8 and 9, a short paper buffer succeeds with fewer entries: if 10 papers need
    // 1540 bytes, 1386 bytes give 9.
    DWORD smaller = (all - 1) * 154;
    ASSERT_EQ(list(1, buffer.data(), &smaller, &count), 0u);
    EXPECT_EQ(count, all - 1);
    for (DWORD i = 0; i < count; ++i) {
        WORD id;
        std::memcpy(&id, &buffer[i * 154], 2);
        EXPECT_NE(id, 256);
    }
    EXPECT_EQ(buffer[(all - 1) * 154], 0); // nothing written behind the room given
}

TEST_F(CapabilityLists, ManualFeedIsTheLastSource) {
    DWORD size = 0, count = 0;
    ASSERT_EQ(list(3, nullptr, &size, &count), 0u);
    std::vector<BYTE> buffer(size, 0);
    ASSERT_EQ(list(3, buffer.data(), &size, &count), 0u);
    ASSERT_GE(count, 2u);
    WORD last;
    // The id is the first word of an entry; with 3 sources the last one starts at byte 100.
    std::memcpy(&last, &buffer[(count - 1) * 50], 2);
    EXPECT_EQ(last, 4);
}

} // namespace
} // namespace orvia::panel
