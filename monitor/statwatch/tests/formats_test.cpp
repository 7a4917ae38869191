// The pages' value formats, and the rows of the device and network pages.
#include "fake_status.h"
#include "monitor/statwatch/formats.h"
#include "monitor/statwatch/page_rows.h"

#include "platform/testing/test_support.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace orvia::monitor::statwatch;

namespace {

// Each message as its id in angle brackets, so a row shows which text it took.
std::string idText(int id) {
    return "<" + std::to_string(id) + ">";
}

// A failed reading is reported with its text, but the test goes on with whatever the array holds.
// The bytes are in network order, high byte of each group first.
std::array<BYTE, 16> parse6(const char* text) {
    std::array<BYTE, 16> a{};
    EXPECT_EQ(inet_pton(AF_INET6, text, a.data()), 1) << text;
    return a;
}

} // namespace

// Sizes divide by 1024 and speeds by 1000. A whole quotient has no decimals (65536 / 1024 = 64),
// others have two (33600 / 1000 = 33.60). 1000 bytes are below the first step and keep the
// smallest unit, and the one byte above 1.5 * 1048576 is lost in rounding.
TEST(Formats, SizesSpeedsAndTimes) {
    // Times leave out leading units that are zero but keep those after the first non-zero one:
    // 3600 seconds show 1, 0, 0. 90061 is 86400 + 3600 + 60 + 1, so each of the four units shows
    // 1.
    struct Case {
        std::string got, expected;
    } cases[] = {
        {sizeText(65536, idText), "64 <801>"},
        {sizeText(1536, idText), "1.50 <801>"},
        {sizeText(1048576, idText), "1 <802>"},
        {sizeText(1000, idText), "1000 <800>"},
        {sizeText(1572864 + 1, idText), "1.50 <802>"},
        {speedText(33600, idText), "33.60 <816>"},
        {speedText(14000, idText), "14 <816>"},
        {speedText(9600000, idText), "9.60 <817>"},
        {speedText(999, idText), "999 <815>"},
        {operatingTime(90061, idText), "1 <814> 1 <811> 1 <812> 1 <813>"},
        {operatingTime(59, idText), "59 <813>"},
        {operatingTime(3600, idText), "1 <811> 0 <812> 0 <813>"},
        {operatingTime(61, idText), "1 <812> 1 <813>"},
        {macText(std::array<BYTE, 6>{0x00, 0x1b, 0xa9, 0x0f, 0xff, 0x0a}.data()),
         "00:1B:A9:0F:FF:0A"},
        {ipv4Text(std::array<BYTE, 4>{192, 168, 1, 20}.data()), "192.168.1.20"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

// The first zero run is shortened even when a later one is longer, so 1:0:0:2:0:0:0:3 becomes
// 1::2:0:0:0:3, where inet_ntop would choose the longer run. A single zero group is shortened too,
// and the all-zero address is written out in full. Comparing with inet_ntop's text would therefore
// fail; the test reads the text back instead.
TEST(Formats, Ipv6CompressesTheFirstZeroRunAndReadsBackWithInetPton) {
    struct Case {
        const char* address;
        const char* text;
    } cases[] = {
        {"2001:0DB8:0000:0000:0008:0800:200C:417A", "2001:DB8::8:800:200C:417A"},
        {"0:0:0:0:0:0:0:1", "::1"},
        {"FE80:0:0:0:0:0:0:0", "FE80::"},
        {"1:0:0:2:0:0:0:3", "1::2:0:0:0:3"},
        {"0:0:0:0:0:0:0:0", "0:0:0:0:0:0:0:0"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
        {"1:0:2:3:4:5:6:7", "1::2:3:4:5:6:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto a = parse6(c.address);
        const std::string text = ipv6Text(a);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(parse6(text.c_str()), a); // the system's reading is the same address
    }
    // Any address, with zero groups made likely, reads back the same.
    std::mt19937 random(53);
    // The generator's fixed seed gives the same 2000 addresses on each run, so a failure can be
    // repeated.
    for (int n = 0; n < 2000; ++n) {
        std::array<BYTE, 16> a{};
        for (int g = 0; g < 8; ++g) {
            // About two groups in three are zero. This gives many addresses with several runs, and
            // runs at the start or the end, where the placing of "::" is most delicate.
            const unsigned v = random() % 3 == 0 ? random() & 0xFFFF : 0;
            // The high byte goes first, matching the order inet_pton produces.
            a[std::size_t(2 * g)] = BYTE(v >> 8);
            a[std::size_t(2 * g + 1)] = BYTE(v);
        }
        const std::string text = ipv6Text(a);
        ASSERT_EQ(parse6(text.c_str()), a) << text;
    }
}

TEST(Formats, TrayCellsAndTonerGauges) {
    // The paper name is left empty here, so the size has to come from width, length and unit text.
    STATAPI_TRAY sized{};
    sized.widthValid = sized.lengthValid = 1;
    sized.sizeUnit.valid = 1;
    sized.width = 210;
    sized.length = 297;
    std::strcpy(sized.sizeUnitText, "mm");
    // It keeps the valid dimensions, which shows that a paper name wins over them.
    STATAPI_TRAY named = sized;
    std::strcpy(named.paper, "A4");
    STATAPI_TRAY unknown{};
    STATAPI_TRAY counted{};
    counted.level.valid = counted.maximumValid = 1;
    // 125 of 500 gives 25 percent.
    counted.level.value = 125;
    counted.maximum = 500;
    STATAPI_TRAY noMaximum = counted;
    // A maximum of zero is marked valid, so the flag alone doesn't protect the division; the cell
    // must stay empty.
    noMaximum.maximum = 0;
    EXPECT_EQ(trayPaperSize(sized, idText), "210.00 x 297.00 mm");
    EXPECT_EQ(trayPaperSize(named, idText), "A4");
    EXPECT_EQ(trayPaperSize(unknown, idText), "<999>");
    EXPECT_EQ(trayRemaining(counted, idText), "25 <807>");
    EXPECT_EQ(trayRemaining(noMaximum, idText), "");

    // The bar is measured against a width of 102: 30 percent gives 30, and 100 percent gives 101,
    // one less than the width. An invalid flag or a level outside 0 to 100 gives -1. The ratio
    // text doesn't depend on the flag: it takes the remain text if there is one, otherwise the
    // number as it is, even 150% or -1%.
    struct Gauge {
        int valid, level;
        const char* text;
        int width;
        std::string ratio;
    } gauges[] = {
        {1, 30, "", 30, "30%"}, {1, 150, "", -1, "150%"}, {1, 100, "Full", 101, "Full"},
        {0, 50, "", -1, "50%"}, {1, -1, "", -1, "-1%"},
    };
    for (const Gauge& g : gauges) {
        STATAPI_TONER t{};
        t.percentValid = BYTE(g.valid);
        t.percent = g.level;
        std::strcpy(t.remainText, g.text);
        EXPECT_EQ(tonerBarWidth(t, 102), g.width);
        EXPECT_EQ(tonerRatio(t), g.ratio);
    }
}

TEST(PageRows, NetworkAndDeviceGroupsFromTheResults) {
    orvia::testing::useFreshSysroot();
    // No answers are scripted, because the test puts finished sets into the results with keep
    // instead of fetching them.
    statwatchtest::FakeStatus fake;
    STATAPI_DEVICE device{};
    MonitorProfile profile("Arventa");
    StatusResults results(fake.api(), device, profile);

    // Makes one zeroed entry per size, in the order given. Zeroed entries have their valid flags
    // off, so a row can only come from a field the test sets.
    auto set = [](Kind kind, std::vector<std::size_t> sizes) {
        auto s = std::make_shared<ResultSet>();
        s->kind = kind;
        for (std::size_t size : sizes) {
            EntryArray a;
            a.entrySize = size;
            a.capacity = a.count = 1;
            a.bytes.assign(size, 0);
            s->arrays.push_back(a);
        }
        return s;
    };
    SetPtr net = set(Kind::NetInfo, {sizeof(STATAPI_NETINFO)});
    // The reference points into the set's own bytes, so the array must not be resized while it is
    // used.
    auto& info = *reinterpret_cast<STATAPI_NETINFO*>(net->arrays[0].bytes.data());
    info.macValid = 1;
    std::memcpy(info.mac, "\x00\x1b\xa9\x01\x02\x03", 6);
    info.uptimeValid = 1;
    info.uptime = 59;
    // The three values differ so that the rows show which counter they took: <683> must show 9
    // from counters[2], and <685> shows 7 from counters[1].
    info.counters[1] = {1, {}, 7}; // sent unicast
    info.counters[2] = {1, {}, 9}; // received non-unicast
    info.counters[3] = {2, {}, 5}; // a flag other than 1 leaves the row out
    results.keep(Kind::NetInfo, net);

    SetPtr v6 = set(Kind::IPv6, {sizeof(STATAPI_TCPIPV6), sizeof(STATAPI_TCPOPT)});
    // The array is enlarged to two entries before the pointer below is taken, since assign may
    // move the bytes.
    v6->arrays[0].capacity = v6->arrays[0].count = 2;
    v6->arrays[0].bytes.assign(2 * sizeof(STATAPI_TCPIPV6), 0);
    auto* addresses = reinterpret_cast<STATAPI_TCPIPV6*>(v6->arrays[0].bytes.data());
    addresses[0].protocol.valid = 1;
    std::strcpy(addresses[0].enableText, "Enable");
    std::strcpy(addresses[0].enableCaption, "IPv6");
    addresses[0].addressValid = 1;
    std::strcpy(addresses[0].addressCaption, "Link local");
    const auto local = parse6("fe80::1");
    std::memcpy(addresses[0].address, local.data(), 16);
    addresses[1].addressValid = 1; // all zero, not asked to show: no row
    std::strcpy(addresses[1].addressCaption, "Stateless");
    auto& options = *reinterpret_cast<STATAPI_TCPOPT*>(v6->arrays[1].bytes.data());
    options.hostValid = 1;
    std::strcpy(options.hostCaption, "Host Name");
    std::strcpy(options.host, "mf4250");
    options.domainValid = 1; // no label: no row
    std::strcpy(options.domain, "example");
    results.keep(Kind::IPv6, v6);

    SetPtr tcp = set(Kind::Tcp, {sizeof(STATAPI_TCP)});
    auto& t = *reinterpret_cast<STATAPI_TCP*>(tcp->arrays[0].bytes.data());
    t.ip.valid = 1;
    std::memcpy(&t.ip.value, "\xC0\xA8\x01\x14", 4);
    results.keep(Kind::Tcp, tcp);

    // Only kinds with a kept set bring a group, and the TCP and IPv6 sets share one.
    EXPECT_EQ(networkGroups(results),
              (std::vector<NetworkGroup>{NetworkGroup::General, NetworkGroup::TcpIp}));
    EXPECT_EQ(networkRows(NetworkGroup::General, results, idText),
              (std::vector<Row>{{"<680>", "00:1B:A9:01:02:03"},
                                {"<681>", "59 <813>"},
                                {"<683>", "9"},
                                {"<685>", "7"}}));
    // The IPv4 address and host name come first, then the IPv6 heading as a row without a value,
    // then its rows indented by three spaces.
    EXPECT_EQ(networkRows(NetworkGroup::TcpIp, results, idText),
              (std::vector<Row>{{"<702>", "192.168.1.20"},
                                {"Host Name", "mf4250"},
                                {"<731>", ""},
                                {"   IPv6", "Enable"},
                                {"   Link local", "FE80::1"}}));
    // Without the IPv6 heading's text no IPv6 rows appear.
    auto noHeading = [](int id) { return id == 731 ? std::string() : idText(id); };
    // The two rows left are the IPv4 address and the host name; the host name comes from the IPv6
    // set but doesn't depend on the heading.
    EXPECT_EQ(networkRows(NetworkGroup::TcpIp, results, noHeading).size(), 2u);

    // The order of the sizes has to match the info_array indexes, because the entries below are
    // cast according to their index.
    SetPtr info2 = set(Kind::DeviceInfo, {12, 12, 268, 276, 844, 784, 784, 264, 276});
    auto& memory =
        *reinterpret_cast<STATAPI_VALUE*>(info2->arrays[info_array::kMemory].bytes.data());
    memory.valid = 1;
    memory.value = 65536;
    auto& marker =
        *reinterpret_cast<STATAPI_MARKER*>(info2->arrays[info_array::kMarker].bytes.data());
    marker.lifeCountValid = 1;
    marker.lifeCount = 1234;
    std::strcpy(marker.counterUnitText, "pages");
    results.keep(Kind::DeviceInfo, info2);
    // Counters only in the marker still list the counter group.
    EXPECT_EQ(deviceGroups(results),
              (std::vector<DeviceGroup>{DeviceGroup::General, DeviceGroup::Counters}));
    // The memory value passes through the size format: 65536 / 1024 = 64.
    EXPECT_EQ(deviceRows(DeviceGroup::General, results, idText),
              (std::vector<Row>{{"<601>", "64 <801>"}}));
    // The unit comes from the marker's own text and not from the message table.
    EXPECT_EQ(deviceRows(DeviceGroup::Counters, results, idText),
              (std::vector<Row>{{"<609>", "1234 pages"}}));
}

// Counting from the end makes commas inside the text harmless: in "Monitor, small",5,6,330,205 the
// last two numbers are still 330 and 205. All four must be present and numeric, even though only
// the last two are returned, and the text before them may be empty.
TEST(StatwatchFormats, LayoutSizesTakeTheLastFourNumbers) {
    const struct {
        const char* value;
        bool parsed;
        long cx, cy;
    } cases[] = {
        {"Device Monitor,0,0,330,290", true, 330, 290},
        {"\"Monitor, small\",5,6,330,205", true, 330, 205}, // a comma inside the text
        {",1,2,3,4", true, 3, 4},                           // an empty text
        {"Device Monitor,0,0,330", false, 0, 0},            // three numbers
        {"Device Monitor,0,0,330,", false, 0, 0},           // the last one empty
        {"Device Monitor,0,0,wide,290", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        long cx = 0, cy = 0;
        EXPECT_EQ(layoutSize(c.value, &cx, &cy), c.parsed) << c.value;
        // The sizes are compared only after a successful parse, so the test fixes nothing about
        // them on failure.
        if (c.parsed) {
            EXPECT_EQ(std::pair(cx, cy), std::pair(c.cx, c.cy)) << c.value;
        }
    }
}
