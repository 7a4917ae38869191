// Fax capability and device identity members: agent values and the entries they give.
#include "status/probes/items/status_entries.h"
#include "status/probes/netprobe/tests/member_harness.h"

#include <gtest/gtest.h>

using namespace membertest;

namespace {

// Feeds prepared agent answers to the members that report fax capabilities and device identity,
// and states the bytes each entry must hold. Each case pairs agent lines with XML that maps items
// to OIDs and numbers to texts, then gives the room, the result, the count and the entries as
// values at byte offsets. Both case lists are built and stored while static objects are
// constructed; the two tests then run them by group name.
const std::string kIdentityText300(300, 'n');
// What must be left of the 300-byte text after the cut; both strings repeat one letter, so only
// the length tells them apart.
const std::string kIdentityText255(255, 'n');

// Bits count from the most significant end of the first byte, and the mask is expected
// left-aligned in 32 bits: a lone byte 0x80 is bit 0 and gives 0x80000000.
std::vector<MemberCase> faxCapabilities() {
    const std::string reso =
        oid("GETDEVFAXRECVRESO_RESO", "$.1.0") +
        keyword("GETDEVFAXRECVRESO_RESO", {{"1", "", "", "Fine"}, {"2", "", "", "Superfine"}});
    // Gray has an OID but no keyword, so its answer of 0xFF must add nothing. Mono 0xA0 sets bits
    // 0 and 2, MH and MMR, and colour 0x01 sets bit 7, JPEG, so the count is 2 + 0 + 1 = 3.
    const std::string comp =
        oid("GETDEVFAXRECVCOMP_MONO", "$.1.0") + oid("GETDEVFAXRECVCOMP_GRAY", "$.2.0") +
        oid("GETDEVFAXRECVCOMP_COLOR", "$.3.0") +
        keyword("GETDEVFAXRECVCOMP_MONO", {{"0", "", "", "MH"}, {"2", "", "", "MMR"}}) +
        keyword("GETDEVFAXRECVCOMP_COLOR", {{"7", "", "", "JPEG"}});
    // The count is what was found, not what fitted: with room for two, the compression case counts
    // JPEG but lists only MH and MMR, both carrying the whole mono mask. An empty, unanswered or
    // integer mask gives result 0 and count 0, not an error. In the line table a byte of 1 goes
    // before each value read from the agent, so row 2, which has only 9600 in column 3, sets just
    // offsets 532 and 536.
    return {
        {"bits 1 and 2 of 0x60 0x00, in bit order",
         "GetDevFaxRecvReso",
         sizeof(STATAPI_FAXBIT),
         ovr("$.1.0", "octet_str", hex({0x60, 0x00})),
         reso,
         4,
         0,
         2,
         {{u8(4, 1), i32(8, 0x60000000), text(12, "Fine"), i32(268, 1)},
          {u8(4, 1), i32(8, 0x60000000), text(12, "Superfine"), i32(268, 2)}}},
        {"a set bit without a name gives nothing; bytes past four are not read",
         "GetDevFaxRecvReso",
         sizeof(STATAPI_FAXBIT),
         ovr("$.1.0", "octet_str", hex({0x90, 0, 0, 0, 0xFF})),
         reso,
         4,
         0,
         0,
         {}},
        {"an empty mask",
         "GetDevFaxRecvReso",
         sizeof(STATAPI_FAXBIT),
         ovr("$.1.0", "octet_str", "\"\""),
         reso,
         4,
         0,
         0,
         {}},
        {"a mask sent as a number is no mask",
         "GetDevFaxRecvReso",
         sizeof(STATAPI_FAXBIT),
         ovr("$.1.0", "integer", "-1"),
         reso,
         4,
         0,
         0,
         {}},
        {"send size bit 0 of 0x80",
         "GetDevFaxSendSize",
         sizeof(STATAPI_FAXBIT),
         ovr("$.1.0", "octet_str", hex({0x80})),
         oid("GETDEVFAXSENDSIZE_FEEDX", "$.1.0") +
             keyword("GETDEVFAXSENDSIZE_FEEDX", {{"0", "", "", "A4"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, static_cast<long long>(0x80000000u)), text(12, "A4")}}},
        {"receive compression: mono then colour, counted past the room",
         "GetDevFaxRecvComp",
         sizeof(STATAPI_FAXCOMP),
         ovr("$.1.0", "octet_str", hex({0xA0})) + ovr("$.3.0", "octet_str", hex({0x01})) +
             ovr("$.2.0", "octet_str", hex({0xFF})),
         comp,
         2,
         0,
         3,
         {{u8(4, 1), i32(8, 1), u8(12, 1), i32(16, static_cast<long long>(0xA0000000u)),
           text(20, "MH")},
          {u8(4, 1), i32(8, 1), u8(12, 1), i32(16, static_cast<long long>(0xA0000000u)),
           text(20, "MMR"), i32(276, 2)}}},
        {"no compression answers: 0 and nothing",
         "GetDevFaxRecvComp",
         sizeof(STATAPI_FAXCOMP),
         "",
         comp,
         2,
         0,
         0,
         {}},
        {"fax lines with texts; a 300-byte number keeps 255",
         "GetDevFaxChannel",
         sizeof(STATAPI_FAXCHANNEL),
         ovr("$.1.1", "integer", "1") + ovr("$.2.1", "integer", "2") +
             ovr("$.3.1", "integer", "33600") + ovr("$.4.1", "integer", "14400") +
             ovr("$.5.1", "octet_str", kIdentityText300) + ovr("$.3.2", "integer", "9600"),
         oid("GETDEVFAXCHANNEL_TYPE", "$.1") + oid("GETDEVFAXCHANNEL_STATUS", "$.2") +
             oid("GETDEVFAXCHANNEL_SENDSPEED", "$.3") + oid("GETDEVFAXCHANNEL_RECVSPEED", "$.4") +
             oid("GETDEVFAXCHANNEL_NUMBER", "$.5") +
             keyword("GETDEVFAXCHANNEL_TYPE", {{"1", "", "", "PSTN"}}) +
             keyword("GETDEVFAXCHANNEL_STATUS", {{"2", "", "", "Idle"}}),
         2,
         0,
         2,
         {{u8(4, 1), i32(8, 1), text(12, "PSTN"), u8(268, 1), i32(272, 2), text(276, "Idle"),
           u8(532, 1), i32(536, 33600), u8(540, 1), i32(544, 14400), u8(548, 1),
           text(549, kIdentityText255)},
          {u8(532, 1), i32(536, 9600)}}},
    };
}

std::vector<MemberCase> identity() {
    // Two scalars and a three-column table feed one list. The agent sends no type with the
    // scalars, yet their entries carry types 3 and 4 with the keyword's texts.
    const std::string versionXml =
        oid("GETDEVVERSION_CONTROLLER", "$.1.0") + oid("GETDEVVERSION_ENGINE", "$.2.0") +
        oid("GETDEVVERSION_TYPE", "$.3") + oid("GETDEVVERSION_VERSION", "$.4") +
        oid("GETDEVVERSION_NUMBER", "$.5") +
        keyword("GETDEVVERSION_TYPE",
                {{"3", "", "", "Controller"}, {"4", "", "", "Engine"}, {"5", "", "", "Panel"}});
    // Row 1 repeats type 3, which the controller scalar already gives, and must not appear again.
    // Row 2 is type 5, Panel. Row 3 is type 7, which has no text, so it is dropped. Values belong
    // together by row index, not by their order here.
    const std::string versionAgent =
        ovr("$.1.0", "octet_str", "\"C 1.2\"") + ovr("$.2.0", "octet_str", "\"E 3.4\"") +
        ovr("$.3.1", "integer", "3") + ovr("$.4.1", "octet_str", "x") +
        ovr("$.5.1", "octet_str", "x1") + ovr("$.5.3", "octet_str", "x3") +
        ovr("$.3.2", "integer", "5") + ovr("$.4.2", "octet_str", "\"P 5.6\"") +
        ovr("$.5.2", "octet_str", "FM1-2") + ovr("$.3.3", "integer", "7") +
        ovr("$.4.3", "octet_str", "y");
    // The text field at 12 runs for 256 bytes, up to the flag at 268 that goes before the version
    // text.
    const Entry controller = {u8(4, 1), i32(8, 3), text(12, "Controller"), u8(268, 1),
                              text(269, "C 1.2")};
    const std::string speedXml = oid("GETDEVSPEED_UNIT", "$.1") +
                                 oid("GETDEVSPEED_MAXSPEED", "$.2") +
                                 keyword("GETDEVSPEED_UNIT", {{"7", "", "", "ppm"}});
    // Since 0 has a text of its own, a missing answer taken as 0 would show up as an entry reading
    // Unknown; the unanswered case expects an error and no entry.
    const std::string orientation =
        oid("GETDEVORIENTATION_VAL", "$.1.0") +
        keyword("GETDEVORIENTATION_VAL", {{"0", "", "", "Unknown"}, {"2", "", "", "Landscape"}});
    // With room for four the version count is 3; with room for one the engine is left out but the
    // panel row is still counted, giving 2. A table that does not answer leaves the controller
    // entry standing. In the contacts case a value of the wrong type blanks only its own field, so
    // row 2 keeps just the mail text. The power-save time is divided by 100, 360000 to 3600, and
    // is left out when sent as a string, while the mode stays.
    return {
        {"controller, engine and the named table rows",
         "GetDevVersion",
         sizeof(STATAPI_VERSION),
         versionAgent,
         versionXml,
         4,
         0,
         3,
         {controller,
          {u8(4, 1), i32(8, 4), text(12, "Engine"), u8(268, 1), text(269, "E 3.4")},
          {u8(4, 1), i32(8, 5), text(12, "Panel"), u8(268, 1), text(269, "P 5.6"), u8(525, 1),
           text(526, "FM1-2")}}},
        {"room for one: the engine is not asked, the table still counts",
         "GetDevVersion",
         sizeof(STATAPI_VERSION),
         versionAgent,
         versionXml,
         1,
         0,
         2,
         {controller}},
        {"the table unreachable after the controller",
         "GetDevVersion",
         sizeof(STATAPI_VERSION),
         ovr("$.1.0", "octet_str", "\"C 1.2\""),
         oid("GETDEVVERSION_CONTROLLER", "$.1.0") + oid("GETDEVVERSION_TYPE", "$.3") +
             keyword("GETDEVVERSION_TYPE", {{"3", "", "", "Controller"}}),
         2,
         0,
         1,
         {controller}},
        {"no version at all: the table's error",
         "GetDevVersion",
         sizeof(STATAPI_VERSION),
         "",
         oid("GETDEVVERSION_TYPE", "$.3"),
         2,
         0,
         0,
         {}},
        {"serial number cut to 255",
         "GetDevSerial",
         sizeof(STATAPI_TEXT),
         ovr("$.1.0", "octet_str", kIdentityText300),
         oid("GETDEVSERIAL_SERIAL", "$.1.0"),
         1,
         0,
         1,
         {{u8(4, 1), text(5, kIdentityText255)}}},
        {"service contacts per row",
         "GetDevSrvInfo",
         sizeof(STATAPI_SRVINFO),
         // columns of one table are dense; a value of another type leaves a field empty
         ovr("$.1.1", "octet_str", "Desk") + ovr("$.2.1", "integer", "0") +
             ovr("$.3.1", "octet_str", "\"http://x\"") + ovr("$.1.2", "integer", "1") +
             ovr("$.2.2", "octet_str", "a@b") + ovr("$.3.2", "integer", "1"),
         oid("GETDEVSRVINFO_DESC", "$.1") + oid("GETDEVSRVINFO_EMAIL", "$.2") +
             oid("GETDEVSRVINFO_URL", "$.3"),
         2,
         0,
         2,
         {{u8(4, 1), text(5, "Desk"), u8(518, 1), text(519, "http://x")},
          {u8(261, 1), text(262, "a@b")}}},
        {"the fastest row wins, an earlier unit stays",
         "GetDevSpeed",
         sizeof(STATAPI_TWOVALUES),
         ovr("$.1.1", "integer", "7") + ovr("$.2.1", "integer", "20") +
             ovr("$.1.2", "octet_str", "x") + ovr("$.2.2", "integer", "45") +
             ovr("$.1.3", "integer", "8") + ovr("$.2.3", "integer", "45"),
         speedXml,
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 0), u8(12, 1), i32(16, 7), text(20, "ppm")}}},
        {"power-save time in seconds",
         "GetDevPowerSave",
         sizeof(STATAPI_TWOVALUES),
         ovr("$.1.0", "counter", "360000") + ovr("$.2.0", "integer", "1"),
         oid("GETDEVPOWERSAVE_TIME", "$.1.0") + oid("GETDEVPOWERSAVE_MODE", "$.2.0") +
             keyword("GETDEVPOWERSAVE_MODE", {{"1", "", "", "Auto"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 3600), u8(12, 1), i32(16, 1), text(20, "Auto")}}},
        {"power-save mode without a usable time",
         "GetDevPowerSave",
         sizeof(STATAPI_TWOVALUES),
         ovr("$.1.0", "octet_str", "360000") + ovr("$.2.0", "integer", "1"),
         oid("GETDEVPOWERSAVE_TIME", "$.1.0") + oid("GETDEVPOWERSAVE_MODE", "$.2.0") +
             keyword("GETDEVPOWERSAVE_MODE", {{"1", "", "", "Auto"}}),
         1,
         0,
         1,
         {{u8(12, 1), i32(16, 1), text(20, "Auto")}}},
        {"orientation with its text",
         "GetDevOrientation",
         sizeof(STATAPI_TEXTVALUE),
         ovr("$.1.0", "integer", "2"),
         orientation,
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 2), text(12, "Landscape")}}},
        {"orientation not answered: no usable value",
         "GetDevOrientation",
         sizeof(STATAPI_TEXTVALUE),
         "",
         orientation,
         1,
         STATAPI_ERR_NOVALUE,
         0,
         {}},
    };
}

// The constructor calls faxCapabilities before main, so the strings it reads must be defined
// higher up in this file; objects of one file are constructed in the order they are written.
const RegisterCases kFax("fax", faxCapabilities);
const RegisterCases kIdentity("identity", identity);

} // namespace

// The name must equal the one given at registration, because a group that matches no stored case
// runs nothing.
TEST(NetprobeMembers, FaxCapabilities) {
    runGroup("fax");
}

TEST(NetprobeMembers, IdentityAndSettings) {
    runGroup("identity");
}
