// Current job and log members: tagged records in agent tables and trap payloads, and the
// entries they give.
#include "status/probes/items/status_entries.h"
#include "status/probes/netprobe/tests/member_harness.h"

#include <gtest/gtest.h>

using namespace membertest;

namespace {

// Builds tagged binary records and checks how the job and fax log members turn them into entries.
// A list of tag and data pairs becomes a directory, which says where each field lies, and a block
// of data. The two are joined into one record, or served apart when the device or the model XML
// supplies the directory. The case lists put such records into agent tables or trap payloads and
// give the expected entries by byte offset.
struct Tagged {
    std::uint32_t tag;
    std::vector<BYTE> data;
};

// Writes the low bytes of the value, most significant first: be(300, 2) gives 01 2C. The width
// must be 1 to 4, since a shift by 32 or more is undefined for this type.
std::vector<BYTE> be(std::uint32_t value, int bytes) {
    std::vector<BYTE> out;
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    return out;
}

// A directory number: 16 bits, or the escape and 32 bits.
void put(std::vector<BYTE>& out, std::uint32_t value) {
    // 0xFFFF itself must take the long form, because its two bytes are the escape: it becomes FF
    // FF 00 00 FF FF, while 0xFFFE stays two bytes.
    if (value >= 0xFFFF) {
        out.push_back(0xFF);
        out.push_back(0xFF);
        auto v = be(value, 4);
        out.insert(out.end(), v.begin(), v.end());
    } else {
        auto v = be(value, 2);
        out.insert(out.end(), v.begin(), v.end());
    }
}

// Writes four numbers per field: the tag, a fixed 1, the length and the offset. The offset starts
// at base and grows by each length, so fields of 4, 2 and 5 bytes from base 0 lie at 0, 4 and 6.
// dataOf must join the same fields in the same order for the offsets to hold.
std::vector<BYTE> directoryOf(const std::vector<Tagged>& fields, std::uint32_t base) {
    std::vector<BYTE> dir;
    for (const Tagged& f : fields) {
        put(dir, f.tag);
        put(dir, 1);
        put(dir, static_cast<std::uint32_t>(f.data.size()));
        put(dir, base);
        base += static_cast<std::uint32_t>(f.data.size());
    }
    return dir;
}

std::vector<BYTE> dataOf(const std::vector<Tagged>& fields) {
    std::vector<BYTE> data;
    for (const Tagged& f : fields) {
        data.insert(data.end(), f.data.begin(), f.data.end());
    }
    return data;
}

// A record with its own directory: the count, the entries, then the data.
std::vector<BYTE> inlineRecord(const std::vector<Tagged>& fields) {
    std::vector<BYTE> header = be(static_cast<std::uint32_t>(fields.size()), 2);
    // The offsets depend on the directory's own size, so it is built once just to be measured and
    // again with the real base. This works while offsets stay below 0xFFFF, as a longer one would
    // widen its entry. One field of 4 bytes has an 8-byte directory, so its data starts at 2 + 8 =
    // 10.
    const std::size_t directorySize = directoryOf(fields, 0).size();
    auto dir = directoryOf(fields, static_cast<std::uint32_t>(2 + directorySize));
    header.insert(header.end(), dir.begin(), dir.end());
    auto data = dataOf(fields);
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

std::vector<BYTE> bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Drops the leading 0x, since the directory in the model XML is given as bare digits.
std::string hexText(const std::vector<BYTE>& b) {
    return hex(b).substr(2);
}

// The bytes count up from first instead of repeating it, so a copy taken from the wrong place
// differs from the expected one. Past 255 they wrap to 0.
std::vector<BYTE> repeat(std::size_t n, BYTE first) {
    std::vector<BYTE> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<BYTE>(first + i);
    }
    return out;
}

std::vector<MemberCase> logs() {
    // Job log entries numbered 5 to 40 at indexes 1 to 36.
    std::string jobTable;
    for (int index = 1; index <= 36; ++index) {
        // Number and index differ by 4, so a member that confuses the two gives the wrong entries.
        const int number = index + 4;
        jobTable += ovr("$.2." + std::to_string(index), "octet_str",
                        hex(inlineRecord({{192, be(number, 4)},
                                          {112, bytes("job" + std::to_string(number))},
                                          {200, be(1, 2)}})));
    }
    // The 1 sent under tag 200 is looked up twice: the first keyword turns it into the 3 at offset
    // 660, the second into the text at 665, with its other two keys 0.
    const std::string jobXml = oid("GETJOBLOGNUM_VAL", "$.1") + oid("GETJOBLOGINFO_VAL", "$.2") +
                               keyword("LOGINFO_NOTIFYTYPE", {{"1", "", "", "3"}}) +
                               keyword("LOGINFO_MSG", {{"1", "0", "0", "Printed"}});
    auto job = [](int number) {
        return Entry{
            u8(12, 1),  i32(16, 1),          u8(28, 1),  text(29, "job" + std::to_string(number)),
            u8(384, 1), i32(388, number),    u8(656, 1), i32(660, 3),
            u8(664, 1), text(665, "Printed")};
    };

    // Fax log records read with the device's separate directory: a 32-bit log number, an
    // escaped tag nobody maps, a name, 40 bytes of tag 122 and 200 bytes of tag 113.
    auto faxFields = [](int number) {
        return std::vector<Tagged>{{192, be(number, 4)},
                                   {300, be(7, 2)},
                                   {187, bytes("Alice")},
                                   {122, repeat(40, 1)},
                                   {113, repeat(200, 'A')}};
    };
    // One directory fits every fax record because the number is always four bytes, so no length or
    // offset depends on it.
    const std::vector<BYTE> faxDirectory = directoryOf(faxFields(0), 0);
    const std::string faxTable =
        ovr("$.3.0", "octet_str", hex(faxDirectory)) +
        ovr("$.4.1", "octet_str", hex(dataOf(faxFields(7)))) +
        ovr("$.4.2", "octet_str", hex(dataOf(faxFields(8)))) +
        ovr("$.4.3", "octet_str", hex(be(9, 4))); // a short record: only the number fits
    const std::string faxXml = oid("GETFAXLOGINFO_DEF", "$.3.0") + oid("GETFAXLOGINFO_VAL", "$.4");
    const std::vector<BYTE> name113 = repeat(127, 'A');
    // Tag 113 keeps 127 of its 200 bytes. Tag 122 keeps 32 of 40, and the length at 412 is the cut
    // one, 32. Tag 300 must leave no trace, but its two bytes still push the later fields along.
    auto fax = [&](int number) {
        return Entry{
            u8(12, 1),  u8(228, 1),   raw(229, name113),       u8(384, 1), i32(388, number),
            u8(408, 1), i32(412, 32), raw(416, repeat(32, 1)), u8(520, 1), text(521, "Alice")};
    };

    // Index 22 holds number 22 + 4 = 26, so a start of 30 still returns entries below 30. Only two
    // are built because the case has room for two.
    std::vector<Entry> fromIndex22;
    for (int number = 26; number <= 27; ++number) {
        fromIndex22.push_back(job(number));
    }
    // Starting after index 21 leaves 36 - 21 = 15 entries to count. A start of 0 is valid, while a
    // missing one is a parameter error. Among the records without fields, one announces a field
    // but has no directory, one is too short for the count and one counts zero fields; none of
    // them stops the walk. In traps the default number fills offset 16, even for an empty record.
    // The field past the end has length 0xFFFFFFF0 and offset 0x11, so a 32-bit sum would look as
    // if it fitted into the 15 bytes.
    return {
        {"job log size",
         "GetJobLogNum",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "integer", "36"),
         oid("GETJOBLOGNUM_VAL", "$.1.0"),
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 36)}}},
        {"entries from 30 on: the walk starts after index 21",
         "GetJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         jobTable,
         jobXml,
         2,
         0,
         15,
         fromIndex22,
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         30},
        {"lowest number 0 walks the whole log",
         "GetJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         jobTable,
         jobXml,
         1,
         0,
         36,
         {job(5)},
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         0},
        {"a log start is required",
         "GetJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         jobTable,
         jobXml,
         1,
         STATAPI_ERR_PARAMETER,
         0,
         {}},
        {"fax log with the device's directory; data longer than its field is cut",
         "GetFaxLogInfo",
         sizeof(STATAPI_LOGINFO),
         faxTable,
         faxXml,
         3,
         0,
         3,
         {fax(7), fax(8), {u8(12, 1), u8(384, 1), i32(388, 9)}},
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         0},
        {"rows that are no record are no entries",
         "GetJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         ovr("$.2.1", "integer", "5") + ovr("$.2.2", "octet_str", "\"\"") +
             ovr("$.2.3", "octet_str", hex(inlineRecord({{192, be(3, 4)}}))),
         oid("GETJOBLOGINFO_VAL", "$.2"),
         2,
         0,
         1,
         {{u8(12, 1), u8(384, 1), i32(388, 3)}},
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         0},
        {"records that yield no field are no entries",
         "GetJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         ovr("$.2.1", "octet_str", hex(be(1, 2))) + ovr("$.2.2", "octet_str", hex(be(0x41, 1))) +
             ovr("$.2.3", "octet_str", hex(inlineRecord({{192, be(3, 4)}}))) +
             ovr("$.2.4", "octet_str", hex(be(0, 2))),
         oid("GETJOBLOGINFO_VAL", "$.2"),
         3,
         0,
         1,
         {{u8(12, 1), u8(384, 1), i32(388, 3)}},
         STATAPI_TRANSPORT_SNMP,
         {},
         0,
         0},
        {"an empty trap record gives the default number alone",
         "ParseJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         "",
         "",
         1,
         0,
         1,
         {{u8(12, 1), i32(16, 42)}},
         STATAPI_TRANSPORT_SNMP,
         {},
         42},
        {"the Part's inline example: log number, ten text bytes, default",
         "ParseJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         "",
         "",
         1,
         0,
         1,
         {{u8(12, 1), i32(16, 6), u8(28, 1), text(29, "0123456789"), u8(384, 1), i32(388, 77)}},
         STATAPI_TRANSPORT_SNMP,
         inlineRecord({{192, be(77, 4)}, {112, bytes("0123456789")}}),
         6},
        {"a fax trap read with the model's directory; the later tag wins",
         "ParseFaxLogInfo",
         sizeof(STATAPI_LOGINFO),
         "",
         "<faxTrapTagDef>" +
             hexText(directoryOf({{192, be(1, 4)}, {187, bytes("Bob")}, {187, bytes("Al")}}, 0)) +
             "</faxTrapTagDef>",
         1,
         0,
         1,
         {{u8(12, 1), i32(16, 9), u8(384, 1), i32(388, 1), u8(520, 1), text(521, "Al")}},
         STATAPI_TRANSPORT_SNMP,
         dataOf({{192, be(1, 4)}, {187, bytes("Bob")}, {187, bytes("Al")}}),
         9},
        // offset + length wraps to 1 in 32 bits
        {"a trap record's field past its end is dropped",
         "ParseJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         "",
         "",
         1,
         0,
         1,
         {{u8(12, 1), i32(16, 1)}},
         STATAPI_TRANSPORT_SNMP,
         {0, 1, 0, 112, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0x11, 'x'},
         1},
        {"a USB record is refused",
         "ParseJobLogInfo",
         sizeof(STATAPI_LOGINFO),
         "",
         "",
         1,
         STATAPI_ERR_TRANSPORT,
         0,
         {},
         STATAPI_TRANSPORT_USB},
    };
}

std::vector<MemberCase> currentJobs() {
    // The two rows share no tag, so anything left over from row 1 would show up in the entry of
    // row 2.
    const std::string jobs =
        ovr("$.1.0", "integer", "2") +
        ovr("$.2.1", "octet_str",
            hex(inlineRecord({{112, bytes("report.pdf")}, {118, be(3, 2)}, {510, {1, 2, 3, 4}}}))) +
        ovr("$.2.2", "octet_str", hex(inlineRecord({{113, bytes("bob")}})));
    // Neither row sends an error type, so the lookup uses 0, and both entries must hold the mapped
    // 7 at offset 396.
    const std::string xml = oid("GETCURRENTJOBINFO_VAL", "$.2") +
                            keyword("CURRENTJOBINFO_ERRTYPE", {{"0", "", "", "7"}});
    // Tag 114 is longer than its field: 63 bytes are kept, but the length at 232 stays 100, unlike
    // tag 122 in the fax log.
    const std::vector<Tagged> withDirectory = {{127, be(12, 2)}, {114, repeat(100, 'a')}};
    // The case with the device's directory has no error type keyword, and its entry has nothing at
    // 392 or 396. In the trap case the default 5 is stored at 24 and also looked up; the mapped
    // text is "12 paper", of which only the leading number 12 is kept. An empty table is a success
    // with count 0.
    return {
        {"jobs at work",
         "GetCurrentJobNum",
         sizeof(STATAPI_VALUE),
         ovr("$.1.0", "integer", "2"),
         oid("GETCURRENTJOBNUM_VAL", "$.1.0"),
         1,
         0,
         1,
         {{i32(4, 1), i32(8, 2)}}},
        {"rows with their own directories; nothing carries over",
         "GetCurrentJobInfo",
         sizeof(STATAPI_CURRENTJOB),
         jobs,
         xml,
         2,
         0,
         2,
         {{u8(4, 1), i32(8, 3), u8(20, 1), u8(36, 1), text(37, "report.pdf"), u8(365, 1),
           raw(368, {1, 2, 3, 4}), u8(392, 1), i32(396, 7)},
          {u8(20, 1), u8(236, 1), text(237, "bob"), u8(392, 1), i32(396, 7)}}},
        {"rows read with the device's directory; a long tag 114 keeps 63 bytes and its length",
         "GetCurrentJobInfo",
         sizeof(STATAPI_CURRENTJOB),
         ovr("$.3.0", "octet_str", hex(directoryOf(withDirectory, 0))) +
             ovr("$.2.1", "octet_str", hex(dataOf(withDirectory))),
         oid("GETCURRENTJOBINFO_DEF", "$.3.0") + oid("GETCURRENTJOBINFO_VAL", "$.2"),
         1,
         0,
         1,
         {{u8(20, 1), i32(24, 12), u8(165, 1), raw(166, repeat(63, 'a')), i32(232, 100)}}},
        {"an empty job table",
         "GetCurrentJobInfo",
         sizeof(STATAPI_CURRENTJOB),
         "",
         xml,
         1,
         0,
         0,
         {}},
        {"a trap's current job with the default error type, mapped",
         "ParseCurrentJobInfo",
         sizeof(STATAPI_CURRENTJOB),
         "",
         keyword("CURRENTJOBINFO_ERRTYPE", {{"5", "", "", "12 paper"}}),
         1,
         0,
         1,
         {{u8(20, 1), i32(24, 5), u8(165, 1), raw(166, repeat(63, 'a')), i32(232, 100), u8(392, 1),
           i32(396, 12)}},
         STATAPI_TRANSPORT_SNMP,
         inlineRecord({{114, repeat(100, 'a')}}),
         5},
    };
}

// The lists are built from local data alone, so unlike a list that reads strings of its file,
// these objects do not depend on what stands above them.
const RegisterCases kLogs("logs", logs);
const RegisterCases kCurrentJobs("currentjobs", currentJobs);

} // namespace

TEST(NetprobeMembers, JobAndFaxLogs) {
    runGroup("logs");
}

// The cases run in the order they were stored, each with its own OID subtree, so both job tables
// can use the same column numbers.
TEST(NetprobeMembers, CurrentJobs) {
    runGroup("currentjobs");
}
