// Network settings and scanner unit members: agent values and the entries they give.
#include "status/probes/items/status_entries.h"
#include "status/probes/netprobe/tests/member_harness.h"

#include <gtest/gtest.h>

using namespace membertest;

namespace {

// The letter before the colon picks the agent's type: i for integer, c for counter, anything else
// for a string. {"i:4", "s:x"} at $.2 gives $.2.1 as integer 4 and $.2.2 as the string x. The
// prefix is required, because substr(2) throws on a text shorter than two characters. An "s:"
// value in a numeric column plays an unreadable number.
std::string column(const std::string& at, const std::vector<std::string>& values) {
    std::string lines;
    for (std::size_t row = 0; row < values.size(); ++row) {
        const std::string& v = values[row];
        const std::string type = v[0] == 'i' ? "integer" : v[0] == 'c' ? "counter" : "octet_str";
        lines += ovr(at + "." + std::to_string(row + 1), type, v.substr(2));
    }
    return lines;
}

// The OID number is the name's position: with instance ".0", the second name gets $.2.0. Inserting
// or moving a name shifts those behind it, and the agent lines of the case must follow. Without an
// instance the OID is a column whose rows the agent supplies. Cases whose numbers have gaps call
// oid() directly.
std::string items(const std::string& prefix, const std::vector<std::string>& names,
                  const std::string& instance = "") {
    std::string xml;
    for (std::size_t i = 0; i < names.size(); ++i) {
        xml += oid(prefix + names[i], "$." + std::to_string(i + 1) + instance);
    }
    return xml;
}

// fe80::1 in its 16 octets. It serves as the address of one row and the router of the other.
const std::vector<BYTE> kLinkLocal = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

std::vector<MemberCase> networkSettings() {
    // Some maps are keyed by the value read and some by the row number. Both rows read protocol 1
    // and both get "IPv6", so that caption follows the value. "Link-local" and "Global" follow
    // rows 1 and 2, and so do the two SHOW maps: the address is shown for row 1 and the router for
    // row 2. The key "*" matches any value, so "Autoconf" appears for 0 and 1 alike.
    const std::string ipv6Xml =
        items("GETDEVTCPIPV6_", {"PROTOCOL", "AUTOCONF", "ADDRESS", "ROUTERADDRESS"}) +
        keyword("GETDEVTCPIPV6_ENABLE", {{"1", "", "", "On"}}) +
        keyword("GETDEVTCPIPV6_ITEM_ENABLE", {{"1", "", "", "IPv6"}}) +
        keyword("GETDEVTCPIPV6_AUTOCONF", {{"0", "", "", "Manual"}, {"1", "", "", "Auto"}}) +
        keyword("GETDEVTCPIPV6_ITEM_AUTOCONF", {{"*", "", "", "Autoconf"}}) +
        keyword("GETDEVTCPIPV6_IPV6SHOW", {{"1", "", "", "1"}, {"2", "", "", "0"}}) +
        keyword("GETDEVTCPIPV6_ITEM_IPV6", {{"1", "", "", "Link-local"}, {"2", "", "", "Global"}}) +
        keyword("GETDEVTCPIPV6_IPV6ROUTERSHOW", {{"2", "", "", "1"}}) +
        keyword("GETDEVTCPIPV6_ITEM_IPV6ROUTER", {{"*", "", "", "Router"}});
    // The second row swaps the 16-octet and the 4-octet value, so both lengths are tried in the
    // address and in the router field.
    const std::string ipv6Table =
        column("$.1", {"i:1", "i:1"}) + column("$.2", {"i:0", "i:1"}) +
        ovr("$.3.1", "octet_str", hex(kLinkLocal)) + ovr("$.3.2", "octet_str", hex({1, 2, 3, 4})) +
        ovr("$.4.1", "octet_str", hex({1, 2, 3, 4})) + ovr("$.4.2", "octet_str", hex(kLinkLocal));
    // The first number of a field is its byte offset in the entry. A text takes 256 bytes, so 12
    // is followed by 268 and then 524; an address takes 16, so 1048 is followed by 1064. A change
    // to the struct's layout means working these out again. Zero values are not listed: autoconf 0
    // shows up as its valid byte at 524 and the text "Manual".
    const Entry firstIpv6 = {u8(4, 1),
                             i32(8, 1),
                             text(12, "On"),
                             text(268, "IPv6"),
                             u8(524, 1),
                             text(532, "Manual"),
                             text(788, "Autoconf"),
                             u8(1044, 1),
                             raw(1048, kLinkLocal),
                             i32(1064, 1),
                             text(1068, "Link-local"),
                             u8(1324, 1),
                             raw(1328, {1, 2, 3, 4}),
                             text(1348, "Router")};
    // In the first case the string "1" is not taken as a number, so the valid byte at 4 is missing
    // and the text is the one for 0. The subnet comes as an octet string and the IP as an
    // ipaddress, and both end up as four octets. With room for one IPv6 row the count stays 2. For
    // DNS the captions are looked up with the enable value, 0. The WINS value "x" is no address,
    // so neither it nor its caption is expected.
    return {
        {"TCP/IP enabled unreadable: its text for 0; addresses as their octets",
         "GetDevTCP",
         sizeof(STATAPI_TCP),
         ovr("$.1.0", "octet_str", "1") + ovr("$.2.0", "integer", "0") +
             passGet("$.3.0", "ipaddress", "10.1.2.3") +
             ovr("$.4.0", "octet_str", hex({255, 255, 255, 0})),
         items("GETDEVTCP_", {"ENABLE", "DHCP", "IP", "SUBNET"}, ".0") +
             keyword("GETDEVTCP_ENABLE", {{"0", "", "", "Off"}, {"1", "", "", "On"}}) +
             keyword("GETDEVTCP_DHCP", {{"0", "", "", "Static"}}),
         1,
         0,
         1,
         {{text(12, "Off"), u8(268, 1), text(276, "Static"), u8(532, 1), raw(536, {10, 1, 2, 3}),
           u8(540, 1), raw(544, {255, 255, 255, 0})}}},
        {"IPv6 rows with their own row numbers; a 4-byte address",
         "GetDevTCPIPv6",
         sizeof(STATAPI_TCPIPV6),
         ipv6Table,
         ipv6Xml,
         2,
         0,
         2,
         {firstIpv6,
          {u8(4, 1), i32(8, 1), text(12, "On"), text(268, "IPv6"), u8(524, 1), i32(528, 1),
           text(532, "Auto"), text(788, "Autoconf"), u8(1044, 1), raw(1048, {1, 2, 3, 4}),
           text(1068, "Global"), u8(1324, 1), raw(1328, kLinkLocal), i32(1344, 1),
           text(1348, "Router")}}},
        {"IPv6 with room for one",
         "GetDevTCPIPv6",
         sizeof(STATAPI_TCPIPV6),
         ipv6Table,
         ipv6Xml,
         1,
         0,
         2,
         {firstIpv6}},
        {"DNS disabled: captions keyed by 0; a text where an address belongs is none",
         "GetDevTCPOpt",
         sizeof(STATAPI_TCPOPT),
         ovr("$.1.0", "integer", "0") + ovr("$.2.0", "octet_str", "printer") +
             ovr("$.3.0", "octet_str", "example.test") +
             passGet("$.4.0", "ipaddress", "10.0.0.53") + ovr("$.6.0", "octet_str", "x"),
         oid("GETDEVTCPOPT_DNSENABLE", "$.1.0") + oid("GETDEVTCPOPT_DNSHOSTNAME", "$.2.0") +
             oid("GETDEVTCPOPT_DNSDOMAINNAME", "$.3.0") + oid("GETDEVTCPOPT_DNS_1", "$.4.0") +
             oid("GETDEVTCPOPT_WINS_1", "$.6.0") +
             keyword("GETDEVTCPOPT_DNSENABLE", {{"0", "", "", "Off"}}) +
             keyword("GETDEVTCPOPT_ITEM_DNSENABLE", {{"0", "", "", "DNS"}}) +
             keyword("GETDEVTCPOPT_ITEM_DNSHOSTNAME", {{"0", "", "", "Host"}}) +
             keyword("GETDEVTCPOPT_ITEM_DNSDOMAINNAME", {{"0", "", "", "Domain"}}) +
             keyword("GETDEVTCPOPT_ITEM_DNS1", {{"0", "", "", "Server 1"}}) +
             keyword("GETDEVTCPOPT_ITEM_WINS1", {{"0", "", "", "WINS 1"}}),
         1,
         0,
         1,
         {{u8(4, 1), text(12, "Off"), text(268, "DNS"), u8(524, 1), text(525, "Host"),
           text(781, "printer"), u8(1037, 1), text(1038, "example.test"), text(1294, "Domain"),
           u8(1550, 1), raw(1552, {10, 0, 0, 53}), text(1556, "Server 1")}}},
        {"Windows networking with only a workgroup",
         "GetDevSMB",
         sizeof(STATAPI_SMB),
         ovr("$.4.0", "octet_str", "WORKGROUP"),
         oid("GETDEVSMB_WORK", "$.4.0"),
         1,
         0,
         1,
         {{u8(789, 1), text(790, "WORKGROUP")}}},
        {"zero-configuration name and automatic address",
         "GetDevRendezvous",
         sizeof(STATAPI_RENDEZVOUS),
         ovr("$.1.0", "integer", "1") + ovr("$.2.0", "octet_str", "\"Office Printer\"") +
             passGet("$.3.0", "ipaddress", "169.254.3.4"),
         items("GETDEVRENDEZVOUS_", {"ENABLE", "NAME", "AUTOIP"}, ".0") +
             keyword("GETDEVRENDEZVOUS_ENABLE", {{"1", "", "", "On"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 1), text(12, "On"), u8(268, 1), text(269, "Office Printer"), u8(525, 1),
           raw(528, {169, 254, 3, 4})}}},
    };
}

std::vector<MemberCase> scanner() {
    // The names stand for $.1 to $.12 in this order. The SIZE map takes two keys, width and length
    // in millimetres, and has no OID of its own because it is looked up from the two MAXFEED
    // values.
    const std::string feederXml =
        items("GETDEVSCNODH_", {"TYPE", "SIZEUNIT", "MAXFEEDX", "MAXFEEDY", "MAX", "LEVEL", "UNIT",
                                "MAXSPEED", "SPEEDUNIT", "DUPLEX", "ORDER", "STATUS"}) +
        keyword("GETDEVSCNODH_TYPE", {{"2", "", "", "ADF"}}) +
        keyword("GETDEVSCNODH_SIZEUNIT", {{"4", "", "", "micrometres"}}) +
        keyword("GETDEVSCNODH_SIZE", {{"215", "356", "", "Legal"}}) +
        keyword("GETDEVSCNODH_LEVEL", {{"10", "", "", "Loaded"}, {"0", "", "", "Empty"}}) +
        keyword("GETDEVSCNODH_UNIT", {{"8", "", "", "sheets"}}) +
        keyword("GETDEVSCNODH_SPEED", {{"30", "", "", "30 ipm"}, {"0", "", "", "slow"}}) +
        keyword("GETDEVSCNODH_SPEEDUNIT", {{"3", "", "", "ipm"}}) +
        keyword("GETDEVSCNODH_DUPLEX", {{"1", "", "", "Duplex"}}) +
        keyword("GETDEVSCNODH_ORDER", {{"1", "", "", "Face down"}}) +
        keyword("GETDEVSCNODH_STATUS", {{"2", "", "", "Ready"}});
    // The second row is the edge case: an unreadable size unit, level 0, speed 59 and duplex 0,
    // with the other columns equal apart from the sizes.
    const std::string feeders = column("$.1", {"i:2", "i:2"}) + column("$.2", {"i:4", "s:x"}) +
                                column("$.3", {"i:216000", "i:100"}) +
                                column("$.4", {"i:356000", "i:200"}) +
                                column("$.5", {"i:50", "i:50"}) + column("$.6", {"i:10", "i:0"}) +
                                column("$.7", {"i:8", "i:8"}) + column("$.8", {"i:1800", "i:59"}) +
                                column("$.9", {"i:3", "i:3"}) + column("$.10", {"i:1", "i:0"}) +
                                column("$.11", {"i:1", "i:1"}) + column("$.12", {"i:2", "i:2"});
    // What both rows share. The valid bytes at 824, 1616 and 1880 belong here although the second
    // row's level, speed and duplex come to 0, because a zero that was read still counts as valid.
    const Entry feederCommon = {u8(4, 1),
                                i32(8, 2),
                                text(12, "ADF"),
                                u8(817, 1),
                                i32(820, 50),
                                u8(824, 1),
                                u8(1088, 1),
                                i32(1092, 8),
                                text(1096, "sheets"),
                                u8(1352, 1),
                                i32(1356, 3),
                                text(1360, "ipm"),
                                u8(1616, 1),
                                u8(1880, 1),
                                u8(2144, 1),
                                i32(2148, 1),
                                text(2152, "Face down"),
                                u8(2408, 1),
                                i32(2412, 2),
                                text(2416, "Ready")};
    // Works on a copy, so feederCommon stays the same for both rows. The extra fields go at the
    // end, so the list is not in offset order.
    auto feeder = [&](std::vector<Field> more) {
        Entry e = feederCommon;
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    // The unit map knows 3 alone. Units 4 and 5 are therefore expected with their number but
    // without a text.
    const std::string sensorXml =
        items("GETDEVSCNSENSOR_", {"LIFECOUNT", "POWERONCOUNT", "RESOUNIT", "RESOX", "RESOY"}) +
        keyword("GETDEVSCNSENSOR_RUNIT", {{"3", "", "", "1/10000 in"}});
    // x and y are the resolutions after conversion, not what the agent sends. An empty unit list
    // stands for a row whose unit could not be read.
    auto sensor = [](long long x, long long y, std::vector<Field> unit) {
        Entry e = {u8(4, 1),  i32(8, 1000), u8(12, 1), i32(16, 10),
                   u8(20, 1), i32(24, x),   u8(28, 1), i32(32, y)};
        e.insert(e.end(), unit.begin(), unit.end());
        return e;
    };
    // 216000 micrometres are 216 mm, within one of the map's 215, so the size is "Legal". Without
    // a unit, 100 and 200 stay as they are. Speeds are divided by 60: 1800 gives 30, and 59 gives
    // 0, which is "slow". Resolutions with unit 4 are multiplied by 10 and with unit 5 by 10000,
    // so 300000 would be 3000000000 and is held at 2147483647. A colour space without a number
    // takes no slot: row 3 becomes the second entry, and the count is 2.
    return {
        {"feeders: a legal document within a millimetre, speeds per minute, texts",
         "GetDevScnODH",
         sizeof(STATAPI_SCNODH),
         feeders,
         feederXml,
         2,
         0,
         2,
         {feeder({u8(268, 1), i32(272, 4), text(276, "micrometres"), u8(532, 1),
                  f64(536, 216000 * 0.001), u8(544, 1), f64(552, 356000 * 0.001), u8(560, 1),
                  text(561, "Legal"), i32(828, 10), text(832, "Loaded"), i32(1620, 30),
                  text(1624, "30 ipm"), i32(1884, 1), text(1888, "Duplex")}),
          feeder({u8(532, 1), f64(536, 100.0), u8(544, 1), f64(552, 200.0), text(832, "Empty"),
                  text(1624, "slow")})}},
        {"sensor resolutions by unit, a large one kept within 32 bits",
         "GetDevScnSensor",
         sizeof(STATAPI_SCNSENSOR),
         column("$.1", {"c:1000", "c:1000", "c:1000", "c:1000"}) +
             column("$.2", {"c:10", "c:10", "c:10", "c:10"}) +
             column("$.3", {"i:3", "i:4", "s:x", "i:5"}) +
             column("$.4", {"i:600", "i:600", "i:600", "i:300000"}) +
             column("$.5", {"i:600", "i:300", "i:600", "i:1"}),
         sensorXml,
         4,
         0,
         4,
         {sensor(600, 600, {u8(36, 1), i32(40, 3), text(44, "1/10000 in")}),
          sensor(6000, 3000, {u8(36, 1), i32(40, 4)}), sensor(600, 600, {}),
          sensor(2147483647, 10000, {u8(36, 1), i32(40, 5)})}},
        {"colour spaces: a row without a number is left out",
         "GetDevScnColSp",
         sizeof(STATAPI_TEXTVALUE),
         column("$.1", {"i:1", "s:x", "i:3"}),
         oid("GETDEVSCNCOLSP_TYPE", "$.1") +
             keyword("GETDEVSCNCOLSP_TYPE", {{"1", "", "", "sRGB"}}),
         4,
         0,
         2,
         {{u8(4, 1), i32(8, 1), text(12, "sRGB")}, {u8(4, 1), i32(8, 3)}}},
    };
}

// These must stay below kLinkLocal. Objects in one source file are built from top to bottom, so
// the address is ready whenever the case functions run, even during registration.
const RegisterCases kNetwork("network", networkSettings);
const RegisterCases kScanner("scanner", scanner);

} // namespace

// The group name is the only link to the registration above, so the two strings must be changed
// together.
TEST(NetprobeMembers, NetworkSettings) {
    runGroup("network");
}

TEST(NetprobeMembers, ScannerUnit) {
    runGroup("scanner");
}
