// The SNMP layer's small rules: value classes, the class check, number and unit routines, and
// what a query and a member need before anything is sent.
#include "status/probes/netprobe/netprobe.h"
#include "status/probes/netprobe/snmp_query.h"

#include <cstring>
#include <gtest/gtest.h>

namespace np = orvia::netprobe;

namespace {

// Tags 0x41, 0x42 and 0x43 share class 5, so the class alone does not tell them apart. Tags 0x05,
// 0x44 and 0x80 give 0, which means no class at all.
TEST(SnmpQuery, ValueClassesAndTheirCheck) {
    const std::pair<unsigned char, unsigned char> tags[] = {
        {0x02, 1}, {0x04, 2}, {0x06, 3}, {0x40, 4}, {0x41, 5},
        {0x42, 5}, {0x43, 5}, {0x05, 0}, {0x44, 0}, {0x80, 0}};
    for (const auto& [tag, valueClass] : tags) {
        // The cast makes the trace print the tag as a number; an unsigned char would be printed as
        // a character.
        SCOPED_TRACE(int(tag));
        EXPECT_EQ(np::ValueClassOf(tag), valueClass);
    }
    // Each class from 1 to 5 passes against itself and against 255, which accepts whichever of
    // them arrives.
    for (unsigned char c = 1; c <= 5; ++c) {
        EXPECT_EQ(np::CheckValueClass(c, 255), 1);
        EXPECT_EQ(np::CheckValueClass(c, c), 1);
    }
    // Class 0 is refused even against 255, so 255 means any known class and not any value. A known
    // class still fails when another one is asked for.
    EXPECT_EQ(np::CheckValueClass(0, 255), 0);
    EXPECT_EQ(np::CheckValueClass(2, 1), 0);
}

TEST(SnmpQuery, NumbersAndUnits) {
    const unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    // The length has to fit exactly: with 3 bytes the 16-bit reader returns 0 instead of using the
    // first two, and the 32-bit reader does the same with 5.
    EXPECT_EQ(np::ReadU16BE(bytes, 2), 0x1234u);
    EXPECT_EQ(np::ReadU16BE(bytes, 3), 0u);
    EXPECT_EQ(np::ReadU32BE(bytes, 4), 0x12345678u);
    EXPECT_EQ(np::ReadU32BE(bytes, 5), 0u);
    EXPECT_EQ(np::DecodeNumber(bytes, 2), 0x1234u);
    EXPECT_EQ(np::DecodeNumber(bytes, 3), 0u);
    // The bytes are aligned to the top of the 32-bit result: 0x12 0x34 becomes 0x12340000, not
    // 0x1234. Of five bytes only the first four count.
    EXPECT_EQ(np::BigEndianToLeft(bytes, 2), 0x12340000u);
    EXPECT_EQ(np::BigEndianToLeft(bytes, 5), 0x12345678u);

    struct Case {
        int unit;
        double scaled;
        double millimetres;
    };
    // Every case scales 10000. Unit 3 gives 10000 / 10000 = 1.0 inch, which is 25.4 mm, and unit 4
    // gives 10000 / 1000 = 10.0 mm. The other units are no lengths and must give 0 millimetres;
    // unit 5 also leaves the number unscaled.
    const Case cases[] = {{3, 1.0, 25.4},          {4, 10.0, 10.0},   {12, 10.0, 0.0},
                          {11, 10000.0 / 60, 0.0}, {13, 1000.0, 0.0}, {5, 10000.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_DOUBLE_EQ(np::ScaleByUnit(10000, c.unit), c.scaled);
        EXPECT_DOUBLE_EQ(np::ToMillimetres(10000, c.unit), c.millimetres);
    }
}

TEST(SnmpQuery, NodesByIndexAndLastArc) {
    // The tail node is built first because the head points to it. The length 28 counts the
    // characters of the OID without its terminator. The cast only satisfies the field's type;
    // nothing may write through it to the literal.
    np::ITEM_VALUE second{nullptr, 1,       const_cast<char*>("1.3.6.1.2.1.43.18.1.1.7.1.27"),
                          28,      nullptr, 0};
    np::ITEM_VALUE first{&second, 0, nullptr, 0, nullptr, 0};
    EXPECT_EQ(np::GetItemValue(&first, 1), &second);
    // An index past the end and a negative index both give null.
    EXPECT_EQ(np::GetItemValue(&first, 2), nullptr);
    EXPECT_EQ(np::GetItemValue(&first, -1), nullptr);
    // The last arc is read from the text, so "...7.1.27" gives 27. A node without an OID gives 0.
    EXPECT_EQ(np::LastOidArc(&first, 1), 27ul);
    EXPECT_EQ(np::LastOidArc(&first, 0), 0ul);
    // The head is empty apart from its link, so finding a value here means looking past the first
    // node.
    EXPECT_EQ(np::HasAnyValue(&first), 1);
    EXPECT_EQ(np::HasAnyValue(nullptr), 0);
    char host[64];
    DWORD address = 0;
    // Copying the bytes keeps their memory order on any host: 0x0a is printed first as 10, then
    // 0xcb as 203.
    std::memcpy(&address, "\x0a\xcb\x01\xff", 4);
    np::FormatIPv4(address, host, sizeof host);
    EXPECT_STREQ(host, "10.203.1.255");
}

TEST(SnmpQuery, PrepareNeedsAModuleAndAConfiguredItem) {
    const orvia::status::STATUS_ITEM items[] = {{"def", "NONE", "", 1}};
    const orvia::status::STATUS_ITEM_GROUP group{"oid", 1, items};
    np::SNMP_QUERY query;
    // A null module is a parameter error, while a module without configuration is reported as
    // having no items, although the group itself holds one.
    EXPECT_EQ(np::PrepareQuery(query, 0x0100007F, group, 1, "", nullptr), STATAPI_ERR_PARAMETER);
    STATAPI_MODULE empty{};
    EXPECT_EQ(np::PrepareQuery(query, 0x0100007F, group, 1, "", &empty), STATAPI_ERR_NOITEMS);
}

} // namespace

namespace {

TEST(NetprobeMembers, RefuseWhatTheyCannotAsk) {
    STATAPI_MODULE noDocument{};
    STATAPI_DEVICE device{};
    device.ipAddress = 0x0100007F;
    struct Case {
        const char* name;
        DWORD transport;
        STATAPI_MODULE* module;
        int status; // STATAPISRV_GetDevStatus
        int set;    // STATAPISRV_SetDeviceTrap
        int search; // STATAPISRV_SearchDevice
    };
    // Transport 6 has the SNMP bit 2 among others. The status and trap members want exactly 2 and
    // return 13, while the search accepts the bit and gets as far as 8. Transport 4 lacks the bit,
    // so all three refuse it.
    const Case cases[] = {
        {"no module", 2, nullptr, 5, 5, 5},
        {"SNMP among other bits", 6, &noDocument, 13, 13, 8},
        {"no SNMP bit", 4, &noDocument, 13, 13, 13},
        {"nothing configured", 2, &noDocument, 8, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device.transport = c.transport;
        STATAPI_STATUS out[2];
        // The 0xAB fill matches neither 0 nor -1, so the status check below proves that the member
        // wrote the entry.
        std::memset(out, 0xAB, sizeof out);
        int count = -1;
        EXPECT_EQ(STATAPISRV_GetDevStatus(&device, nullptr, nullptr, out, 2, &count, c.module),
                  c.status);
        // Only code 8 leaves an entry behind: one with status -1, counted as 1. The earlier
        // refusals give a count of 0 and a cleared entry.
        EXPECT_EQ(count, c.status == 8 ? 1 : 0);
        EXPECT_EQ(out[0].status, c.status == 8 ? -1 : 0) << "a failed state query is reported";
        EXPECT_EQ(
            STATAPISRV_SetDeviceTrap(&device, nullptr, nullptr, nullptr, 0, nullptr, c.module),
            c.set);
        STATAPI_DEVICE found[1];
        EXPECT_EQ(STATAPISRV_SearchDevice(&device, nullptr, nullptr, found, 1, &count, c.module),
                  c.search);
        // After the code 8 case count still holds 1 from the status call, so the search has to
        // reset it itself.
        EXPECT_EQ(count, 0);
    }
    // Transport 2 with this module got as far as 8 in the table above; with a zero address the
    // search stops at 5.
    device.transport = 2;
    device.ipAddress = 0;
    int count = -1;
    EXPECT_EQ(STATAPISRV_SearchDevice(&device, nullptr, nullptr, nullptr, 0, &count, &noDocument),
              5)
        << "a search needs an address";
}

} // namespace
