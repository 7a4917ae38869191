// The inline area of a request: what unitlink packs is what linkhost reads, and areas whose
// size does not match their record are refused.
#include "devicelink/table/request_area.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestAreaTest, RecordAndDataTravelTogetherAndComeBack) {
    BYTE data[3] = {1, 2, 3};
    DEVMANREQUEST request{4, DEVMAN_CMD_READDBITEM, 0x22, data, sizeof data};
    std::vector<std::byte> area = orvia::devman::packRequest(request);
    // The data bytes follow the record directly, with no padding between or after them.
    ASSERT_EQ(area.size(), sizeof(DEVMANREQUEST) + 3);

    DEVMANREQUEST record{};
    std::span<std::byte> inside;
    ASSERT_TRUE(orvia::devman::parseRequest(area, &record, &inside));
    EXPECT_EQ(record.slot, 4);
    EXPECT_EQ(record.param, 0x22u);
    ASSERT_EQ(inside.size(), 3u);
    // The span points into the area itself, so this write changes the packed bytes and not yet the
    // caller's array.
    inside[0] = std::byte{9};

    // The request still holds the caller's own data address, and that is where the changed bytes
    // are copied back to.
    orvia::devman::unpackData(area, &request);
    EXPECT_EQ(data[0], 9);
}

TEST(RequestAreaTest, NoDataWhenAddressOrLengthIsZero) {
    BYTE data[2] = {};
    // One request has a length without an address, the other an address without a length; both
    // pack to the bare record, which still parses.
    for (DEVMANREQUEST request :
         {DEVMANREQUEST{0, 1, 0, nullptr, 5}, DEVMANREQUEST{0, 1, 0, data, 0}}) {
        auto area = orvia::devman::packRequest(request);
        EXPECT_EQ(area.size(), sizeof(DEVMANREQUEST));
        DEVMANREQUEST record{};
        std::span<std::byte> inside;
        ASSERT_TRUE(orvia::devman::parseRequest(area, &record, &inside));
        EXPECT_TRUE(inside.empty());
    }
}

TEST(RequestAreaTest, MismatchedSizesAreRefused) {
    BYTE data[4] = {};
    auto area = orvia::devman::packRequest(DEVMANREQUEST{0, 1, 0, data, 4});
    DEVMANREQUEST record{};
    std::span<std::byte> inside;
    // The record announces 4 data bytes and 3 are there. One byte too many is refused below as
    // well: the sizes must match exactly.
    EXPECT_FALSE(
        orvia::devman::parseRequest(std::span(area).first(area.size() - 1), &record, &inside));
    area.push_back(std::byte{0});
    EXPECT_FALSE(orvia::devman::parseRequest(area, &record, &inside));
    // Ten bytes cannot hold even the record.
    EXPECT_FALSE(orvia::devman::parseRequest(std::span(area).first(10), &record, &inside));
}

} // namespace
