// Device information, marker and counter, and network protocol members: agent values and the
// entries they give.
#include "status/probes/items/status_entries.h"
#include "status/probes/netprobe/tests/member_harness.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace membertest;

namespace {

// One text too long for a 256-byte field and the part of it that is kept, 255 bytes before the
// NUL. Both stand above the RegisterCases objects, since objects in one source file are
// initialised from top to bottom and the case builders use these strings.
const std::string k300(300, 'z');
const std::string k255(255, 'z');

// A case lists its title, the member's name, the entry size, the agent's values, the
// configuration, the room for entries, the expected code and count, and the expected fields. In
// the panel case 4, 0, 2 means room for four, code 0 and two entries. The count can exceed the
// room: three option rows with room for one expect a count of 3 and one entry. Fields are given by
// byte offset: a valid flag at 4, its 256-byte text at 5, then the next flag at 261.
std::vector<MemberCase> deviceInformation() {
    // The same configuration serves an answering agent, a silent one and a refused transport. The
    // silent agent must give STATAPI_ERR_NOVALUE, while an empty configuration gives
    // STATAPI_ERR_NOITEMS, so the two causes stay apart.
    const std::string infoXml = oid("GETDEVINFO_DEVICE", "$.1") +
                                oid("GETDEVINFO_LOCATION", "$.2") +
                                oid("GETDEVINFO_MACADDRESS", "$.3");
    // Size and type of a disk share a row number. In the first disk case rows 1 and 2 have type 3
    // and add up to 100 + 50 = 150, while the 999 of row 3 has type 2 and is left out. In the
    // second, 2000000000 twice makes 4000000000, which is held at 2147483647.
    const std::string walkValue = oid("GETDEVHDD_SIZE", "$.1") + oid("GETDEVHDD_TYPE", "$.2");
    // Five rows, one for each kind of value the option entry has to store. Integers and counters
    // are expected as four bytes with the lowest first, so 7 becomes 7, 0, 0, 0. The object
    // identifier .1.3.6 becomes three such numbers, 12 bytes in all.
    std::string option;
    for (int row = 1; row <= 5; ++row) {
        const std::string at = "$.1." + std::to_string(row);
        // The position in this table is the row number less one, and the expected entries of the
        // case follow the same order. The null in the last row stands for k300.
        const char* values[][2] = {{"integer", "7"},
                                   {"octet_str", "AB"},
                                   {"counter", "9"},
                                   {"object_id", ".1.3.6"},
                                   {"octet_str", nullptr}};
        // The long text is the one value whose stored bytes and reported length differ: 255 bytes
        // are kept, and the length stays 300.
        option += ovr(at, values[row - 1][0], values[row - 1][1] ? values[row - 1][1] : k300);
    }
    // The index is asked first and then picks the row of the other two columns: an index of 2
    // leads to $.2.1.2 and $.3.1.2. The map then turns the pair "en" and "US" into "English (US)".
    // An index sent as a text gives -1 and no entry.
    const std::string lang = oid("GETDEVLANG_INDEX", "$.1") + oid("GETDEVLANG_LANG", "$.2") +
                             oid("GETDEVLANG_COUNTRY", "$.3") +
                             keyword("GETDEVLANG_CONVERT", {{"en", "US", "", "English (US)"}});
    // A value of the wrong class counts as no value. Form lines sent as a text therefore give code
    // 0 with no entry, and an integer device text leaves only the location. An empty text is
    // different: it is valid. The transport value 6 has two bits set, which is refused. For
    // interpreters the mapped name of the row wins, so row 1 is "PCL XL" although its description
    // says "PCL 6"; row 2 is not in the map and takes its description.
    return {
        {"device, location and an 8-byte MAC of which 6 are kept",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         ovr("$.1.0", "octet_str", "\"MF4250 Office\"") + ovr("$.2.0", "octet_str", "\"Room 12\"") +
             ovr("$.3.0", "octet_str", hex({0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})),
         infoXml,
         2,
         0,
         1,
         {{u8(4, 1), text(5, "MF4250 Office"), u8(261, 1), text(262, "Room 12"), u8(518, 1),
           raw(519, {0, 0x11, 0x22, 0x33, 0x44, 0x55})}}},
        {"an over-long location is cut, an integer device text is no text",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         ovr("$.1.0", "integer", "5") + ovr("$.2.0", "octet_str", k300),
         oid("GETDEVINFO_DEVICE", "$.1") + oid("GETDEVINFO_LOCATION", "$.2"),
         1,
         0,
         1,
         {{u8(261, 1), text(262, k255)}}},
        {"an empty text is a valid empty text",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         ovr("$.1.0", "octet_str", "\"\""),
         oid("GETDEVINFO_DEVICE", "$.1"),
         1,
         0,
         1,
         {{u8(4, 1)}}},
        {"nothing answers under the items",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         "",
         infoXml,
         1,
         STATAPI_ERR_NOVALUE,
         0,
         {}},
        {"no item configured",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         "",
         "",
         1,
         STATAPI_ERR_NOITEMS,
         0,
         {}},
        {"a record with two transport bits is refused",
         "GetDevInfo",
         sizeof(STATAPI_INFO),
         ovr("$.1.0", "octet_str", "x"),
         infoXml,
         1,
         STATAPI_ERR_TRANSPORT,
         0,
         {},
         6},
        {"the model name replaces the record's longer one",
         "GetDevModelName",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "octet_str", "MF7"),
         oid("SEARCHDEVICE_MODEL", "$.1"),
         1,
         0,
         0,
         {},
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         -1,
         [](const STATAPI_DEVICE& d) {
             // The model name goes into the device record, not into an entry, so the case expects
             // a count of 0 and looks at the record here.
             EXPECT_STREQ(d.model, "MF7");
             // "MF7" and its NUL take bytes 0 to 3. The bytes from 4 on must be zero as well, or
             // the end of the longer name that stood there before would remain; the string
             // comparison above stops at the NUL and cannot see it.
             for (std::size_t i = 4; i < sizeof d.model; ++i) {
                 // The index is printed on failure, so the first leftover byte can be found.
                 EXPECT_EQ(d.model[i], 0) << i;
             }
         }},
        {"memory",
         "GetDevMemory",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "integer", "262144"),
         oid("GETDEVMEMORY_SIZE", "$.1"),
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 262144)}}},
        {"a negative copy count passes",
         "GetDevCopies",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "integer", "-3"),
         oid("GETDEVCOPIES_VAL", "$.1.0"),
         1,
         0,
         1,
         {{i32(4, 1), i32(8, -3)}}},
        {"form lines as a text are no value",
         "GetDevFormLines",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "octet_str", "66"),
         oid("GETDEVFORMLINES_VAL", "$.1.0"),
         1,
         0,
         0,
         {}},
        {"disks of type 3 add up",
         "GetDevHdd",
         sizeof(STATAPI_VALUE),
         ovr("$.1.1", "integer", "100") + ovr("$.2.1", "integer", "3") +
             ovr("$.1.2", "integer", "50") + ovr("$.2.2", "integer", "3") +
             ovr("$.1.3", "integer", "999") + ovr("$.2.3", "integer", "2"),
         walkValue,
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 150)}}},
        {"a disk sum past 32 bits holds the largest number",
         "GetDevHdd",
         sizeof(STATAPI_VALUE),
         ovr("$.1.1", "integer", "2000000000") + ovr("$.2.1", "integer", "3") +
             ovr("$.1.2", "integer", "2000000000") + ovr("$.2.2", "integer", "3"),
         walkValue,
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 2147483647)}}},
        {"panel lines; an integer row gives none",
         "GetDevDispMsg",
         sizeof(STATAPI_TEXT),
         ovr("$.1.1", "octet_str", "Ready") + ovr("$.1.2", "integer", "5") +
             ovr("$.1.3", "octet_str", "\"Toner low\""),
         oid("GETDEVDISPMSG_MSG", "$.1"),
         4,
         0,
         2,
         {{u8(4, 1), text(5, "Ready")}, {u8(4, 1), text(5, "Toner low")}}},
        {"paper-path unit installed when any row is 3 or 4",
         "GetDevADU",
         sizeof(STATAPI_TEXTVALUE),
         ovr("$.1.1", "integer", "2") + ovr("$.1.2", "integer", "4"),
         oid("GETDEVADU_PATHTYPE", "$.1") +
             keyword("GETDEVADU_INSTALL", {{"0", "", "", "None"}, {"1", "", "", "Installed"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 1), text(12, "Installed")}}},
        {"option rows of every class; a long value keeps 255 bytes and its length",
         "GetDevOption2",
         sizeof(STATAPI_OPTION),
         option,
         oid("GETDEVOPTION_2", "$.1"),
         5,
         0,
         5,
         {{u8(4, 1), u8(5, 1), raw(6, {7, 0, 0, 0}), i32(264, 4)},
          {u8(4, 1), u8(5, 3), text(6, "AB"), i32(264, 2)},
          {u8(4, 1), u8(5, 2), raw(6, {9, 0, 0, 0}), i32(264, 4)},
          {u8(4, 1), u8(5, 5), raw(6, {1, 0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0}), i32(264, 12)},
          {u8(4, 1), u8(5, 3), text(6, k255), i32(264, 300)}}},
        {"three option rows with room for one",
         "GetDevOption1",
         sizeof(STATAPI_OPTION),
         ovr("$.1.1", "integer", "1") + ovr("$.1.2", "integer", "2") + ovr("$.1.3", "integer", "3"),
         oid("GETDEVOPTION_1", "$.1"),
         1,
         0,
         3,
         {{u8(4, 1), u8(5, 1), raw(6, {1, 0, 0, 0}), i32(264, 4)}}},
        {"language texts at the index's row, converted",
         "GetDevLang",
         sizeof(STATAPI_LANG),
         ovr("$.1.0", "integer", "2") + ovr("$.2.1.2", "octet_str", "en") +
             ovr("$.3.1.2", "octet_str", "US"),
         lang,
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 2), u8(12, 1), text(13, "en"), u8(269, 1), text(270, "US"), u8(526, 1),
           text(527, "English (US)")}}},
        {"a language index that is no integer",
         "GetDevLang",
         sizeof(STATAPI_LANG),
         ovr("$.1.0", "octet_str", "2"),
         lang,
         1,
         -1,
         0,
         {}},
        {"interpreters named by their row or by their description",
         "GetDevInterpreter",
         sizeof(STATAPI_INTERPRETER),
         ovr("$.1.1", "integer", "54") + ovr("$.2.1", "octet_str", "3") +
             ovr("$.3.1", "octet_str", "1.0") + ovr("$.4.1", "octet_str", "\"PCL 6\"") +
             ovr("$.1.2", "integer", "47") + ovr("$.4.2", "octet_str", "PostScript"),
         oid("GETDEVINTERPRETER_FAMILY", "$.1") + oid("GETDEVINTERPRETER_LEVEL", "$.2") +
             oid("GETDEVINTERPRETER_VERSION", "$.3") + oid("GETDEVINTERPRETER_DESC", "$.4") +
             keyword("GETDEVINTERPRETER_NAME", {{"1", "", "", "PCL XL"}}),
         2,
         0,
         2,
         {{u8(4, 1), i32(8, 54), u8(12, 1), text(13, "PCL XL"), u8(269, 1), text(270, "3"),
           u8(526, 1), text(527, "1.0")},
          {u8(4, 1), i32(8, 47), u8(12, 1), text(13, "PostScript")}}},
        {"finisher units seen and present",
         "GetDevFinInfo",
         sizeof(STATAPI_FININFO),
         ovr("$.1.0", "integer", "3") + ovr("$.2.0", "octet_str", "\"Finisher A\"") +
             ovr("$.7.1", "integer", "2") + ovr("$.7.2", "integer", "5") +
             ovr("$.6.1", "integer", "3") + ovr("$.5.1", "integer", "2") +
             ovr("$.4.1", "integer", "2"),
         oid("GETDEVFININFO_STAT", "$.1") + oid("GETDEVFININFO_DESC", "$.2") +
             oid("GETDEVFININFO_FOLD", "$.3") + oid("GETDEVFININFO_STITCH", "$.4") +
             oid("GETDEVFININFO_PUNCH", "$.5") + oid("GETDEVFININFO_SHIFT", "$.6") +
             oid("GETDEVFININFO_STAPLE", "$.7") +
             keyword("GETDEVFININFO_STATUS", {{"3", "", "", "Ready"}}),
         1,
         0,
         1,
         {{u8(4, 1), text(5, "Finisher A"), u8(261, 1), i32(264, 3), text(268, "Ready"), u8(524, 1),
           i32(528, 1), u8(532, 1), i32(536, 1), u8(540, 1), u8(556, 1)}}},
        {"a finisher without unit rows gives no entry",
         "GetDevFinInfo",
         sizeof(STATAPI_FININFO),
         ovr("$.1.0", "integer", "3"),
         oid("GETDEVFININFO_STAT", "$.1") + oid("GETDEVFININFO_STAPLE", "$.7"),
         1,
         0,
         0,
         {}},
    };
}

std::vector<MemberCase> markers() {
    std::string markerXml;
    // The order fixes the OIDs: TECH is $.1, LIFECOUNT $.2 and so on to AUNIT at $.9. The marker
    // helper below writes its answers by these numbers, so a name moved here has to be moved there
    // too.
    const char* names[] = {"TECH",   "LIFECOUNT", "ONCOUNT", "CUNIT", "PCOLOR",
                           "SCOLOR", "XADSS",     "YADSS",   "AUNIT"};
    for (int i = 0; i < 9; ++i) {
        markerXml += oid(std::string("GETDEVMARKER_") + names[i], "$." + std::to_string(i + 1));
    }
    // Only unit 3 has a text for the addressability. The cases with units 4 and 5 therefore expect
    // the unit number at 584 but no text at 588.
    markerXml += keyword("GETDEVMARKER_TECH", {{"4", "", "", "Laser"}}) +
                 keyword("GETDEVMARKER_CUNIT", {{"7", "", "", "Impressions"}}) +
                 keyword("GETDEVMARKER_AUNIT", {{"3", "", "", "1/10000 in"}});
    // Builds the agent's answers for one marker. The parameter x serves both directions, so each
    // case expects the same number at 568 and 576.
    auto marker = [](const std::string& x, const std::string& unit, const std::string& pcolor,
                     bool spot) {
        std::string lines = ovr("$.1.0", "integer", "4") + ovr("$.2.0", "counter", "12345") +
                            ovr("$.3.0", "counter", "77") + ovr("$.4.0", "integer", "7") +
                            ovr("$.5.0", "integer", pcolor) + ovr("$.7.0", "integer", x) +
                            ovr("$.8.0", "integer", x);
        // A spot colour count of 0 is still an answer, and only the case that sends it expects the
        // flag at 276. With one process colour and no spot colour the device is known to be
        // monochrome, flag 284. Without the answer one process colour sets neither 284 nor 285,
        // while four are enough for the colour flag 285.
        if (spot) {
            lines += ovr("$.6.0", "integer", "0");
        }
        // An empty unit leaves the line out altogether, so the agent does not answer it. The case
        // for this expects the raw 600 and no unit flag at 580.
        if (!unit.empty()) {
            lines += ovr("$.9.0", "integer", unit);
        }
        return lines;
    };
    // The fields that the four marker cases share, all from answers that marker() sends unchanged:
    // technology 4, the counts 12345 and 77, and counter unit 7. Changing one of those numbers
    // there means changing it here.
    const Entry common = {u8(4, 1),
                          i32(8, 4),
                          text(12, "Laser"),
                          u8(268, 1),
                          u8(286, 1),
                          i32(288, 12345),
                          u8(292, 1),
                          i32(296, 77),
                          u8(300, 1),
                          i32(304, 7),
                          text(308, "Impressions")};
    // Works on a copy of the common fields, so no case changes what the next one expects.
    auto with = [&](std::vector<Field> more) {
        Entry e = common;
        e.insert(e.end(), more.begin(), more.end());
        return e;
    };
    // The two fixed counters are complete OIDs ending in .0, while the others are columns to which
    // the agent's values add a row number. The type map names 1000 and 7 only. The fixed mono
    // counter of 1500 appears under 1000, the colour counter answers 300 but gives no entry, and
    // of the two table rows type 7 is listed and type 9 is not. That leaves the expected count of
    // 2.
    const std::string counterXml =
        oid("GETDEVCOUNTER_MONO", "$.1.0") + oid("GETDEVCOUNTER_COLOR", "$.2.0") +
        oid("GETDEVCOUNTER_CLASS", "$.5") + oid("GETDEVCOUNTER_ROLL", "$.6") +
        oid("GETDEVCOUNTER_TYPE", "$.7") + oid("GETDEVCOUNTER_LEVEL", "$.8") +
        oid("GETDEVCOUNTER_MAX", "$.9") +
        keyword("GETDEVCOUNTER_TYPE", {{"1000", "", "", "Mono"}, {"7", "", "", "Total"}}) +
        keyword("GETDEVCOUNTER_UNIT", {{"1000", "", "", "pages"}});
    // The addressability cases follow the unit. In unit 3 the 600 stays 600, and in unit 4 it
    // becomes 600 x 10 = 6000. Unit 5 has no factor of its own and takes 10000: 300000 x 10000 is
    // 3000000000, which needs 64 bits and is then held at 2147483647. In the calibration case the
    // offset 3 is mapped to -2, and both numbers are kept; cyan has no map, so its -1 stands in
    // both places. Black arrives as a text and gives no value.
    return {
        {"addressability in unit 3 stays, colour known, one process colour",
         "GetDevMarker",
         sizeof(STATAPI_MARKER),
         marker("600", "3", "1", true),
         markerXml,
         1,
         0,
         1,
         {with({i32(272, 1), u8(276, 1), u8(284, 1), u8(564, 1), i32(568, 600), u8(572, 1),
                i32(576, 600), u8(580, 1), i32(584, 3), text(588, "1/10000 in")})}},
        {"unit 4 multiplies by 10; four process colours make a colour device",
         "GetDevMarker",
         sizeof(STATAPI_MARKER),
         marker("600", "4", "4", false),
         markerXml,
         1,
         0,
         1,
         {with({u8(268, 1), i32(272, 4), u8(285, 1), u8(564, 1), i32(568, 6000), u8(572, 1),
                i32(576, 6000), u8(580, 1), i32(584, 4)})}},
        {"without a unit the raw addressability stays",
         "GetDevMarker",
         sizeof(STATAPI_MARKER),
         marker("600", "", "1", false),
         markerXml,
         1,
         0,
         1,
         {with({u8(268, 1), i32(272, 1), u8(564, 1), i32(568, 600), u8(572, 1), i32(576, 600)})}},
        {"a unit without factor scales by 10000 in 64 bits, kept within 32",
         "GetDevMarker",
         sizeof(STATAPI_MARKER),
         marker("300000", "5", "1", false),
         markerXml,
         1,
         0,
         1,
         {with({u8(268, 1), i32(272, 1), u8(564, 1), i32(568, 2147483647), u8(572, 1),
                i32(576, 2147483647), u8(580, 1), i32(584, 5)})}},
        {"mapped fixed counter first, then the listed table rows",
         "GetDevCounter",
         sizeof(STATAPI_COUNTER),
         ovr("$.1.0", "integer", "1500") + ovr("$.2.0", "integer", "300") +
             ovr("$.5.1", "integer", "1") + ovr("$.6.1", "integer", "2") +
             ovr("$.7.1", "integer", "7") + ovr("$.8.1", "integer", "99") +
             ovr("$.9.1", "integer", "1000000") + ovr("$.7.2", "integer", "9") +
             ovr("$.8.2", "integer", "5"),
         counterXml,
         4,
         0,
         2,
         {{u8(4, 1), i32(8, 1000), text(12, "Mono"), text(268, "pages"), u8(524, 1),
           i32(528, 1500)},
          {u8(4, 1), i32(8, 7), text(12, "Total"), u8(524, 1), i32(528, 99), u8(532, 1),
           i32(536, 1000000), u8(540, 1), i32(544, 2), u8(548, 1), i32(552, 1)}}},
        {"no counter configured",
         "GetDevCounter",
         sizeof(STATAPI_COUNTER),
         "",
         "",
         2,
         STATAPI_ERR_NOITEMS,
         0,
         {}},
        {"colour calibration raw and mapped; a text value is none",
         "GetDevColorCalib",
         sizeof(STATAPI_COLORCALIB),
         ovr("$.1.0", "integer", "3") + ovr("$.2.0", "integer", "-1") +
             ovr("$.5.0", "octet_str", "9"),
         oid("GETDEVCOLORCALIB_OFFSET", "$.1.0") + oid("GETDEVCOLORCALIB_CYAN", "$.2.0") +
             oid("GETDEVCOLORCALIB_BLACK", "$.5.0") +
             keyword("GETDEVCOLORCALIB_OFFSET", {{"3", "", "", "-2"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 3), i32(12, -2), u8(16, 1), i32(20, -1), i32(24, -1)}}},
        {"image coverage pairs",
         "GetDevImageArea",
         sizeof(STATAPI_IMAGEAREA),
         ovr("$.1.0", "integer", "12") + ovr("$.8.0", "integer", "40"),
         oid("GETDEVIMAGEAREA_AVECYAN", "$.1.0") + oid("GETDEVIMAGEAREA_LASTBLACK", "$.8.0"),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 12), u8(60, 1), i32(64, 40)}}},
    };
}

std::vector<MemberCase> protocols() {
    std::string netXml;
    // As with the markers, the position gives the OID, from MACADDRESS at $.1 to DESTICMP at $.21.
    // From the third name on, each counter takes eight bytes in the entry, with its number at 20 +
    // 8 x (n - 3): OUTIP, the tenth, is at 76 and DESTICMP at 164.
    const char* names[] = {
        "MACADDRESS", "TIME",   "INUCAST", "OUTUCAST", "INNUCAST",  "OUTNUCAST",  "INERR",
        "OUTERR",     "INIP",   "OUTIP",   "INSNMP",   "OUTSNMP",   "INTCP",      "OUTTCP",
        "INUDP",      "OUTUDP", "INICMP",  "OUTICMP",  "INICMPERR", "OUTICMPERR", "DESTICMP"};
    for (int i = 0; i < 21; ++i) {
        netXml += oid(std::string("GETDEVNETINFO_") + names[i], "$." + std::to_string(i + 1));
    }
    // These answers all belong to the first of the two groups the member asks for. The uptime is
    // in hundredths of a second, so 12345 is expected as 123. One case adds $.21 and so answers
    // the second group too; the other does not, and the whole entry is given up with
    // STATAPI_ERR_NOVALUE.
    const std::string first = ovr("$.1.0", "octet_str", hex({0, 0x11, 0x22, 0x33, 0x44, 0x55})) +
                              ovr("$.2.0", "counter", "12345") + ovr("$.3.0", "counter", "10") +
                              ovr("$.10.0", "counter", "80");
    // The polling divisor is left out here. Each case adds its own or none, so the same agent can
    // show both results.
    const std::string netware =
        oid("GETDEVNETWARE_ENABLE", "$.1.0") + oid("GETDEVNETWARE_FRAME", "$.2.0") +
        oid("GETDEVNETWARE_MODE", "$.3.0") + oid("GETDEVNETWARE_NAME", "$.5.0") +
        oid("GETDEVNETWARE_POLLING", "$.8.0") +
        keyword("GETDEVNETWARE_ENABLE", {{"1", "", "", "On"}}) +
        keyword("GETDEVNETWARE_FRAME", {{"3", "", "", "Ethernet II"}}) +
        keyword("GETDEVNETWARE_MODE", {{"2", "", "", "PServer"}});
    // Mode 2 matters beyond its text "PServer": it is also the key under which the cases list the
    // polling divisor.
    const std::string netwareAgent = ovr("$.1.0", "integer", "1") + ovr("$.2.0", "integer", "3") +
                                     ovr("$.3.0", "integer", "2") +
                                     ovr("$.5.0", "octet_str", "srv");
    // Holds everything but the polling number. The flag at 1831 is already set, because each case
    // that uses this entry expects a valid number at 1832, which polling() appends.
    const Entry netwareEntry = {u8(4, 1),    i32(8, 1),         text(12, "On"),
                                u8(268, 1),  i32(272, 3),       text(276, "Ethernet II"),
                                u8(532, 1),  i32(536, 2),       text(540, "PServer"),
                                u8(1060, 1), text(1061, "srv"), u8(1831, 1)};
    // The entry is copied before the number is added, so the shared one stays without it.
    auto polling = [&](long long value) {
        Entry e = netwareEntry;
        e.push_back(i32(1832, value));
        return e;
    };
    // Polling 60 with divisor 60 gives 1, and without a divisor it stays 60. The smallest LONG
    // divided by -1 would be 2147483648, one more than a LONG holds and an overflow in 32-bit
    // division, so the largest number is expected. The AppleTalk zone shows the same cut to 255
    // bytes as the location text.
    return {
        {"MAC, uptime in seconds and counters of both groups",
         "GetDevNetInfo",
         sizeof(STATAPI_NETINFO),
         first + ovr("$.21.0", "counter", "5"),
         netXml,
         1,
         0,
         1,
         {{u8(4, 1), raw(5, {0, 0x11, 0x22, 0x33, 0x44, 0x55}), u8(11, 1), i32(12, 123), u8(16, 1),
           i32(20, 10), u8(72, 1), i32(76, 80), u8(160, 1), i32(164, 5)}}},
        {"the second group unanswered: its error and no entry",
         "GetDevNetInfo",
         sizeof(STATAPI_NETINFO),
         first,
         netXml,
         1,
         STATAPI_ERR_NOVALUE,
         0,
         {}},
        {"polling divided by the mode's divisor",
         "GetDevNetWare",
         sizeof(STATAPI_NETWARE),
         netwareAgent + ovr("$.8.0", "integer", "60"),
         netware + keyword("GETDEVNETWARE_POLLINGDIV", {{"2", "", "", "60"}}),
         1,
         0,
         1,
         {polling(1)}},
        {"polling without a divisor",
         "GetDevNetWare",
         sizeof(STATAPI_NETWARE),
         netwareAgent + ovr("$.8.0", "integer", "60"),
         netware,
         1,
         0,
         1,
         {polling(60)}},
        {"the smallest polling divided by -1 stays a number",
         "GetDevNetWare",
         sizeof(STATAPI_NETWARE),
         netwareAgent + ovr("$.8.0", "integer", "-2147483648"),
         netware + keyword("GETDEVNETWARE_POLLINGDIV", {{"2", "", "", "-1"}}),
         1,
         0,
         1,
         {polling(2147483647)}},
        {"AppleTalk zone of 300 bytes keeps 255",
         "GetDevAppleTalk",
         sizeof(STATAPI_APPLETALK),
         ovr("$.1.0", "integer", "1") + ovr("$.2.0", "octet_str", "Printer") +
             ovr("$.3.0", "octet_str", k300),
         oid("GETDEVAPPLETALK_ENABLE", "$.1.0") + oid("GETDEVAPPLETALK_PNAME", "$.2.0") +
             oid("GETDEVAPPLETALK_ZONE", "$.3.0") +
             keyword("GETDEVAPPLETALK_ENABLE", {{"1", "", "", "On"}}),
         1,
         0,
         1,
         {{u8(4, 1), i32(8, 1), text(12, "On"), u8(268, 1), text(269, "Printer"), u8(525, 1),
           text(526, k255)}}},
    };
}

// Each group name must be the same string that runGroup is given below. The builder is passed as a
// function, not as a finished list.
const RegisterCases kInfo("info", deviceInformation);
const RegisterCases kMarkers("markers", markers);
const RegisterCases kProtocols("protocols", protocols);

} // namespace

// Each group is one test, so its cases run together and a failure is reported under the group; the
// case titles tell the members apart.
TEST(NetprobeMembers, DeviceInformation) {
    runGroup("info");
}

TEST(NetprobeMembers, MarkersAndCounters) {
    runGroup("markers");
}

TEST(NetprobeMembers, NetworkProtocols) {
    runGroup("protocols");
}
