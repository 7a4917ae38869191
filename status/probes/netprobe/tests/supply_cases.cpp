// Toner, supplies, toner capacity and tray members: agent tables and the entries they give.
#include "status/probes/items/status_entries.h"
#include "status/probes/netprobe/tests/member_harness.h"

#include <gtest/gtest.h>

using namespace membertest;

namespace {

// A table column: one value per row, "type:value" ("i" integer, "s" octet string).
std::string supplyColumn(const std::string& at, const std::vector<std::string>& values) {
    // Rows are numbered from 1 and added to the column's OID: "$.1" with {"i:3", "s:x"} gives
    // "$.1.1" as integer 3 and "$.1.2" as the text x. A cell needs at least its two leading
    // characters, since substr(2) throws on a shorter one. The tables below put "s:x" into integer
    // columns to stand for a number the device does not give.
    std::string lines;
    for (std::size_t row = 0; row < values.size(); ++row) {
        const std::string& v = values[row];
        lines += ovr(at + "." + std::to_string(row + 1), v[0] == 'i' ? "integer" : "octet_str",
                     v.substr(2));
    }
    return lines;
}

// The column number comes from a name's position in the list, so LEVEL, the sixth toner name, is
// read from "$.6". Inserting or moving a name shifts the columns after it, and the supplyColumn
// calls must follow.
std::string supplyItems(const std::string& prefix, const std::vector<std::string>& names) {
    std::string xml;
    for (std::size_t i = 0; i < names.size(); ++i) {
        xml += oid(prefix + names[i], "$." + std::to_string(i + 1));
    }
    return xml;
}

// The agent sends 300 characters and the entry is expected to keep 255, which leaves one byte of
// the 256-byte field for the terminator.
const std::string kSupplyText300(300, 'n');
const std::string kSupplyText255(255, 'n');

std::vector<MemberCase> supplies() {
    // GETDEVTONER_TYPE lists the types to keep, here only 3, so the row of type 9 in the table
    // below gives no entry.
    const std::string tonerXml =
        supplyItems("GETDEVTONER_", {"COLORINDEX", "TYPE", "DESC", "UNIT", "MAX", "LEVEL",
                                     "PERCENT", "COLORSTRING"}) +
        keyword("GETDEVTONER_TYPE", {{"3", "", "", ""}}) +
        keyword("GETDEVTONER_REMAIN", {{"25", "3", "", "#LOW"}, {"-3", "3", "", "Refill"}});
    // Row 1 has level -3, which becomes the percentage as it stands. Row 2 has a maximum but no
    // level and gets no percentage. Row 3 has neither and gets a valid 0. Row 4 is dropped for its
    // type. Row 5 would come to 500 * 100 / 1000 = 50, but the device's own 77 wins.
    const std::string tonerTable =
        supplyColumn("$.1", {"i:1", "i:2", "i:3", "i:4", "i:5"}) +
        supplyColumn("$.2", {"i:3", "i:3", "i:3", "i:9", "i:3"}) +
        supplyColumn("$.3", {"s:" + kSupplyText300, "s:T2", "s:T3", "s:T4", "s:T5"}) +
        supplyColumn("$.5", {"i:1000", "i:1000", "s:x", "i:1000", "i:1000"}) +
        supplyColumn("$.6", {"i:-3", "s:x", "s:x", "i:1", "i:500"}) +
        supplyColumn("$.7", {"s:x", "s:x", "s:x", "s:x", "i:77"}) +
        ovr("$.8.1.1", "octet_str", "cyan");
    // Fields are named by their byte offset in STATAPI_TONER, so a change of its layout breaks
    // these lists. The text at 574 takes 256 bytes, which puts the percentage flag at 574 + 256 =
    // 830 and its aligned value at 832. A flag with no value after it, as in the third entry,
    // stands for a valid 0.
    const std::vector<Entry> tonerRows = {
        {u8(4, 1), i32(8, 3), u8(12, 1), i32(16, 1), u8(20, 1), i32(24, 1000), u8(28, 1),
         i32(32, -3), u8(300, 1), i32(308, 255), i32(312, 255), u8(573, 1),
         text(574, kSupplyText255), u8(830, 1), i32(832, -3), text(836, "Refill")},
        {u8(4, 1), i32(8, 3), u8(12, 1), i32(16, 2), u8(20, 1), i32(24, 1000), u8(573, 1),
         text(574, "T2")},
        {u8(4, 1), i32(8, 3), u8(12, 1), i32(16, 3), u8(573, 1), text(574, "T3"), u8(830, 1)},
        {u8(4, 1), i32(8, 3), u8(12, 1), i32(16, 5), u8(20, 1), i32(24, 1000), u8(28, 1),
         i32(32, 500), u8(573, 1), text(574, "T5"), u8(830, 1), i32(832, 77)}};
    // The device's own word "cyan" is turned into a colour by this keyword. Only row 1 has such a
    // word, so only the first entry has colour fields.
    const std::string colorant =
        keyword("GETDEVTONER_COLORSTRING", {{"cyan", "", "", "0-255-255"}});
    // There is no percentage column here, so the value has to be worked out: 250 * 100 / 1000 =
    // 25, which the keyword for 25 turns into "Low".
    const std::string oneToner = supplyColumn("$.1", {"i:1"}) + supplyColumn("$.2", {"i:3"}) +
                                 supplyColumn("$.3", {"s:Black"}) + supplyColumn("$.4", {"i:13"}) +
                                 supplyColumn("$.5", {"i:1000"}) + supplyColumn("$.6", {"i:250"});
    const Entry blackToner = {u8(4, 1),   i32(8, 3),     u8(12, 1),       i32(16, 1),
                              u8(20, 1),  i32(24, 1000), u8(28, 1),       i32(32, 250),
                              u8(36, 1),  i32(40, 13),   u8(573, 1),      text(574, "Black"),
                              u8(830, 1), i32(832, 25),  text(836, "Low")};
    // The colour fields are added to a copy, so blackToner stays usable for the case in which
    // "255-0" must give no colour. For "0-0-0" only the flag at 300 is added: black has all
    // components 0, and the flag alone sets it apart from a missing colour.
    auto withColor = [&](std::vector<Field> color) {
        Entry e = blackToner;
        e.insert(e.end(), color.begin(), color.end());
        return e;
    };

    // GETDEVSUPPLIES_EXCEPTTYPE works the other way round from the toner list and names the types
    // to leave out. The key 2 of GETDEVSUPPLIES_NAME counts the device's rows, not the entries
    // given: "Drum" belongs to row 2, which becomes the first entry once row 1 is left out.
    const std::string suppliesXml =
        supplyItems("GETDEVSUPPLIES_", {"TYPE", "DESC", "UNIT", "MAX", "LEVEL", "PERCENT"}) +
        keyword("GETDEVSUPPLIES_EXCEPTTYPE", {{"3", "", "", ""}}) +
        keyword("GETDEVSUPPLIES_NAME", {{"2", "", "", "Drum"}}) +
        keyword("GETDEVSUPPLIES_REMAIN", {{"0", "21", "", "Empty"}});
    // Row 2 has a maximum but no level and still gets 0 percent, unlike a toner, and so the text
    // "Empty". Row 3 passes its maximum of -2 on as the percentage. Row 4 has level 2147483647 of
    // 1: times 100 this no longer fits 32 bits, and the result is expected to stop at 2147483647.
    const std::string suppliesTable =
        supplyColumn("$.1", {"i:3", "i:21", "i:22", "i:23"}) +
        supplyColumn("$.2", {"s:Toner", "s:\"Drum unit\"", "s:Belt", "s:Waste"}) +
        supplyColumn("$.4", {"i:1000", "i:1000", "i:-2", "i:1"}) +
        supplyColumn("$.5", {"i:5", "s:x", "i:0", "i:2147483647"}) +
        supplyColumn("$.6", {"s:x", "s:x", "s:x", "s:x"});

    // Names go by row, so rows 1 and 2 become Black and Cyan. GETDEVTONERCAP_CAP needs row, option
    // and life together: 1, 0 and 5000 give "Standard", while row 2 with option 1 and life 3000
    // finds no text. Row 3 has a listed type but no name and a life of 0, and row 4 has type 4;
    // neither gives an entry.
    const std::string capXml =
        supplyItems("GETDEVTONERCAP_", {"TYPE", "OPTION", "LIFE"}) +
        keyword("GETDEVTONERCAP_TYPE", {{"3", "", "", ""}}) +
        keyword("GETDEVTONERCAP_NAME", {{"1", "", "", "Black"}, {"2", "", "", "Cyan"}}) +
        keyword("GETDEVTONERCAP_CAP", {{"1", "0", "5000", "Standard"}}) +
        keyword("GETDEVTONERCAP_SHOWINDEX", {{"2", "", "", "1"}});
    // The three numbers after the configuration are the room for entries, the expected return
    // value and the expected count. The count covers what was found and not what fitted: without
    // room, the toner table still counts 4 and returns 0.
    return {
        {"toner percentage from maximum and level, name by row, colour by position",
         "GetDevToner",
         sizeof(STATAPI_TONER),
         oneToner,
         tonerXml + keyword("GETDEVTONER_NAME", {{"1", "", "", "#BLACK"}}) +
             keyword("GETDEVTONER_COLORINDEX", {{"1", "", "", "0-0-0"}}),
         1,
         0,
         1,
         {withColor({u8(300, 1)})}},
        {"a colour text with one hyphen is no colour",
         "GetDevToner",
         sizeof(STATAPI_TONER),
         oneToner,
         tonerXml + keyword("GETDEVTONER_NAME", {{"1", "", "", "#BLACK"}}) +
             keyword("GETDEVTONER_COLORINDEX", {{"1", "", "", "255-0"}}),
         1,
         0,
         1,
         {blackToner}},
        {"percentage rules, description names, the device's colorant, unlisted type left out",
         "GetDevToner", sizeof(STATAPI_TONER), tonerTable, tonerXml + colorant, 4, 0, 4, tonerRows},
        {"toners counted without room",
         "GetDevToner",
         sizeof(STATAPI_TONER),
         tonerTable,
         tonerXml + colorant,
         0,
         0,
         4,
         {}},
        {"supplies: excepted type left out, percentages, names",
         "GetDevSupplies",
         sizeof(STATAPI_SUPPLIES),
         suppliesTable,
         suppliesXml,
         4,
         0,
         3,
         {{u8(4, 1), i32(8, 21), u8(12, 1), text(13, "Drum"), u8(269, 1), i32(272, 1000),
           u8(548, 1), text(556, "Empty")},
          {u8(4, 1), i32(8, 22), u8(12, 1), text(13, "Belt"), u8(269, 1), i32(272, -2), u8(276, 1),
           u8(548, 1), i32(552, -2)},
          {u8(4, 1), i32(8, 23), u8(12, 1), text(13, "Waste"), u8(269, 1), i32(272, 1), u8(276, 1),
           i32(280, 2147483647), u8(548, 1), i32(552, 2147483647)}}},
        {"toner slots listed by type and named by row",
         "GetDevTonerCap",
         sizeof(STATAPI_TONERCAP),
         supplyColumn("$.1", {"i:3", "i:3", "i:3", "i:4"}) +
             supplyColumn("$.2", {"i:0", "i:1", "i:0", "i:0"}) +
             supplyColumn("$.3", {"i:5000", "i:3000", "i:0", "i:0"}),
         capXml,
         4,
         0,
         2,
         {{u8(4, 1), i32(8, 1), i32(12, 1), u8(16, 1), i32(20, 3), u8(24, 1), text(25, "Black"),
           u8(281, 1), u8(288, 1), i32(292, 5000), u8(296, 1), text(297, "Standard")},
          {u8(4, 1), i32(8, 2), i32(12, 1), u8(16, 1), i32(20, 3), u8(24, 1), text(25, "Cyan"),
           u8(281, 1), i32(284, 1), u8(288, 1), i32(292, 3000)}}},
    };
}

std::vector<MemberCase> trays() {
    // Paper sizes in GETDEVTRAY_PAPER are whole millimetres, so a measure in another unit has to
    // be converted before it can be compared.
    const std::string xml =
        supplyItems("GETDEVTRAY_",
                    {"TRAYNAME", "TRAYDESC", "SIZEUNIT", "SIZEX", "SIZEY", "SIZECODE", "UNIT",
                     "MAX", "LEVEL", "MEDIANAME", "MEDIATYPE", "MEDIACODE"}) +
        keyword("GETDEVTRAY_UNIT", {{"4", "", "", "micrometres"}, {"3", "", "", "1/10000 in"}}) +
        keyword("GETDEVTRAY_PAPERCODE", {{"9", "", "", "A4 (code)"}}) +
        keyword("GETDEVTRAY_PAPER", {{"210", "297", "", "A4"}, {"216", "279", "", "Letter"}}) +
        keyword("GETDEVTRAY_MEDIACODE", {{"1", "", "", "#PLAIN"}}) +
        keyword("GETDEVTRAY_NAME", {{"1", "", "", "#TRAY1"}}) +
        keyword("GETDEVTRAY_REMAIN", {{"25", "", "", "#LOW"}});
    // Row 2 is row 1 turned, and both must be A4. Row 3 is 8.5 by 11 inches, or 215.9 by 279.4 mm,
    // within a millimetre of Letter's 216 by 279. Row 4 has no unit, so its measure stays 100 by
    // 200 and the name comes from size code 9. Row 5 has a measure and a code, and the code
    // decides the name. The empty description in row 3 still counts as the name, so "T3" is not
    // used.
    const std::string table =
        supplyColumn("$.1", {"s:T1", "s:MP", "s:T3", "i:0", "s:T5"}) +
        supplyColumn("$.2", {"s:Main", "s:Bypass", "s:\"\"", "i:0", "s:Fifth"}) +
        supplyColumn("$.3", {"i:4", "i:4", "i:3", "s:x", "i:4"}) +
        supplyColumn("$.4", {"i:210000", "i:297000", "i:85000", "i:100", "i:216000"}) +
        supplyColumn("$.5", {"i:297000", "i:210000", "i:110000", "i:200", "i:356000"}) +
        supplyColumn("$.6", {"s:x", "s:x", "s:x", "i:9", "i:9"}) +
        supplyColumn("$.7", {"i:8", "i:8", "i:8", "i:8", "i:8"}) +
        supplyColumn("$.8", {"i:500", "i:500", "i:500", "s:x", "i:500"}) +
        supplyColumn("$.9", {"i:125", "i:-3", "s:x", "s:x", "i:500"}) +
        supplyColumn("$.10", {"s:Ignored", "s:Recycled", "i:0", "i:0", "i:0"}) +
        supplyColumn("$.11", {"s:Plain", "s:Plain", "s:Bond", "i:0", "i:0"}) +
        supplyColumn("$.12", {"i:1", "s:x", "s:x", "s:x", "s:x"});
    // Column 7 holds 8 in every row, so these two fields belong to each expected tray.
    const Entry capacityUnit = {u8(1096, 1), i32(1100, 8)};
    auto tray = [&](std::vector<Field> fields) {
        Entry e = capacityUnit;
        e.insert(e.end(), fields.begin(), fields.end());
        return e;
    };
    // The expected measures are written as products because 0.001 and 0.0001 have no exact binary
    // form; 210000 * 0.001 need not be the same double as the literal 210.0.
    const double mm = 0.001;
    const double tenThousandth = 0.0001;
    // The levels show each percentage rule in turn: 125 of 500 gives 25 and "Low", -3 stays -3, a
    // maximum without a level gives none, neither of them gives a valid 0, and 500 of 500 gives
    // 100. An empty table is a success with count 0.
    return {
        {"trays by measure (turned, within a millimetre), by code, with their names and levels",
         "GetDevTray",
         sizeof(STATAPI_TRAY),
         table,
         xml,
         5,
         0,
         5,
         {tray({u8(4, 1),
                text(5, "Tray 1"),
                u8(261, 1),
                f64(264, 210000 * mm),
                u8(272, 1),
                f64(280, 297000 * mm),
                u8(288, 1),
                i32(292, 4),
                u8(560, 1),
                text(561, "A4"),
                u8(817, 1),
                i32(820, 1),
                u8(824, 1),
                text(825, "Plain paper"),
                u8(1081, 1),
                i32(1084, 500),
                u8(1088, 1),
                i32(1092, 125),
                text(1104, "micrometres"),
                u8(1360, 1),
                i32(1364, 25),
                text(1368, "Low")}),
          tray({u8(4, 1), text(5, "Bypass"), u8(261, 1), f64(264, 297000 * mm), u8(272, 1),
                f64(280, 210000 * mm), u8(288, 1), i32(292, 4), u8(560, 1), text(561, "A4"),
                u8(824, 1), text(825, "Recycled"), u8(1081, 1), i32(1084, 500), u8(1088, 1),
                i32(1092, -3), text(1104, "micrometres"), u8(1360, 1), i32(1364, -3)}),
          tray({u8(4, 1), u8(261, 1), f64(264, 85000 * tenThousandth), u8(272, 1),
                f64(280, 110000 * tenThousandth), u8(288, 1), i32(292, 3), u8(560, 1),
                text(561, "Letter"), u8(824, 1), text(825, "Bond"), u8(1081, 1), i32(1084, 500),
                text(1104, "1/10000 in")}),
          tray({u8(261, 1), f64(264, 100.0), u8(272, 1), f64(280, 200.0), u8(552, 1), i32(556, 9),
                u8(560, 1), text(561, "A4 (code)"), u8(1360, 1)}),
          tray({u8(4, 1), text(5, "Fifth"), u8(261, 1), f64(264, 216000 * mm), u8(272, 1),
                f64(280, 356000 * mm), u8(288, 1), i32(292, 4), u8(552, 1), i32(556, 9), u8(560, 1),
                text(561, "A4 (code)"), u8(1081, 1), i32(1084, 500), u8(1088, 1), i32(1092, 500),
                text(1104, "micrometres"), u8(1360, 1), i32(1364, 100)})}},
        {"an empty tray table", "GetDevTray", sizeof(STATAPI_TRAY), "", xml, 2, 0, 0, {}},
    };
}

// The group names must match the texts given to runGroup below. Objects in one file are
// initialised in order, so the long texts above are ready before these two are constructed.
const RegisterCases kSupplies("supplies", supplies);
const RegisterCases kTrays("trays", trays);

} // namespace

TEST(NetprobeMembers, TonerAndSupplies) {
    runGroup("supplies");
}

TEST(NetprobeMembers, PaperTrays) {
    runGroup("trays");
}
