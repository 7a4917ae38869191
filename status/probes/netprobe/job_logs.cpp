// The job and fax logs: their sizes, their entries from a starting point on, and the records
// of job, fax and device traps decoded with the model's directories.
#include "status/probes/netprobe/member.h"
#include "status/probes/netprobe/netprobe.h"
#include "status/probes/netprobe/tagged_record.h"

namespace {

using namespace orvia::netprobe;
namespace st = orvia::status;
using st::kClassInteger;
using st::kClassOctets;

struct LogNames {
    const char* count;
    const char* record;
    const char* directory;
    const char* trapDirectory;
};
const LogNames kJobLog{"GETJOBLOGNUM_VAL", "GETJOBLOGINFO_VAL", "GETJOBLOGINFO_DEF",
                       "jobTrapTagDef"};
const LogNames kFaxLog{"GETFAXLOGNUM_VAL", "GETFAXLOGINFO_VAL", "GETFAXLOGINFO_DEF",
                       "faxTrapTagDef"};

// Probes stop here even on a log that never reaches the number wanted.
constexpr int kMaxProbes = kMaxWalkRows / 10;

int logNum(const Call& c, const LogNames& log) {
    const st::STATUS_ITEM items[] = {item(log.count, kClassInteger)};
    return rowMember<STATAPI_VALUE>(c, oidGroup(items), Ask::Get,
                                    [&](const Answers& a, STATAPI_VALUE& e, const EntrySink&) {
                                        e.valid = a.number(log.count, e.value) ? 1 : 0;
                                        return e.valid != 0;
                                    });
}

// The value texts of a mapped log entry.
void logTexts(const STATAPI_MODULE* module, STATAPI_LOGINFO& e) {
    const std::string k1 = decimal(e.tag200.value);
    const std::string k2 = decimal(e.tag118.value);
    const std::string k3 = decimal(e.tag120.value);
    char text[256] = {};
    if (mapText(module, "LOGINFO_NOTIFYTYPE", k1, k2, k3, text, sizeof text)) {
        e.notifyType = {1, {}, decimalOf(text)};
    }
    if (mapText(module, "LOGINFO_MSG", k1, k2, k3, e.message, sizeof e.message)) {
        e.messageValid = 1;
    }
}

// The bytes of one octet-string item, or nothing.
std::vector<BYTE> octets(const Call& c, const st::STATUS_ITEM& it, int* code = nullptr) {
    std::vector<BYTE> bytes;
    const st::STATUS_ITEM items[] = {it};
    const int result = ask(*c.device, c.module, oidGroup(items), Ask::Get, [&](const Answers& a) {
        if (const ITEM_VALUE* v = a.node(it.value)) {
            bytes.assign(v->value, v->value + v->valueLength);
        }
    });
    if (code != nullptr) {
        *code = result;
    }
    return bytes;
}

// The log number of the entry at index a, when the device has one that parses.
bool probe(const Call& c, const LogNames& log, const std::vector<BYTE>& directory, unsigned index,
           DWORD& number) {
    const std::string suffix = "." + std::to_string(index);
    const std::vector<BYTE> record = octets(c, {"def", log.record, suffix.c_str(), kClassOctets});
    const auto fields = ParseJobBlock(directory.empty() ? nullptr : directory.data(),
                                      directory.size(), record.data(), record.size());
    if (fields.empty()) {
        return false;
    }
    STATAPI_LOGINFO e{};
    MapJobLogFields(fields, 0, e);
    number = static_cast<DWORD>(e.tag192.value);
    return true;
}

// The last of the indexes 1, 11, 21 ... whose entries exist and lie below the lowest number
// wanted, or 0.
unsigned startingPoint(const Call& c, const LogNames& log, const std::vector<BYTE>& directory,
                       DWORD lowest) {
    unsigned start = 0;
    DWORD number = 0;
    for (unsigned index = 1, probes = 0; probes < kMaxProbes; index += 10, ++probes) {
        if (!probe(c, log, directory, index, number) || number >= lowest) {
            break;
        }
        start = index;
    }
    return start;
}

int logInfo(const Call& c, const LogNames& log) {
    int code = beginMember(c.device, c.out, c.capacity, sizeof(STATAPI_LOGINFO), c.count, c.module);
    if (code != 0) {
        return code;
    }
    if (c.p1 == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    const DWORD lowest = static_cast<const STATAPI_LOGSTART*>(c.p1)->lowest;
    // The directory is best effort: without it the records carry their own.
    const std::vector<BYTE> directory = octets(c, item(log.directory, kClassOctets));
    const unsigned start = startingPoint(c, log, directory, lowest);
    const std::string suffix = start != 0 ? "." + std::to_string(start) : std::string();
    const st::STATUS_ITEM items[] = {{"def", log.record, suffix.c_str(), kClassOctets}};
    EntrySink sink(c.out, c.capacity, c.count, sizeof(STATAPI_LOGINFO));
    return ask(*c.device, c.module, oidGroup(items), Ask::Walk, [&](const Answers& a) {
        const ITEM_VALUE* v = a.node(log.record);
        if (v == nullptr || v->valueLength == 0) {
            return; // a row that does not map is no entry
        }
        const auto fields =
            ParseJobBlock(directory.empty() ? nullptr : directory.data(), directory.size(),
                          v->value, static_cast<std::size_t>(v->valueLength));
        if (fields.empty()) {
            return; // nor is a record that yields no field
        }
        STATAPI_LOGINFO e{};
        MapJobLogFields(fields, 0, e);
        logTexts(c.module, e);
        sink.report(&e);
    });
}

// Checks of the Parse members; the record request must be given.
int beginParse(const Call& c, std::size_t entrySize) {
    if (c.count != nullptr) {
        *c.count = 0;
    }
    if (c.capacity > 0 && c.out != nullptr) {
        std::memset(c.out, 0, static_cast<std::size_t>(c.capacity) * entrySize);
    }
    if (c.module == nullptr || c.p1 == nullptr || c.count == nullptr || c.device == nullptr) {
        return STATAPI_ERR_PARAMETER;
    }
    return c.device->transport != STATAPI_TRANSPORT_SNMP ? STATAPI_ERR_TRANSPORT : 0;
}

// The record's fields with the model's trap directory, or its own without one.
std::vector<JobField> trapFields(const Call& c, const char* element) {
    std::vector<unsigned char> directory(1024);
    int length = 0;
    const bool separate =
        st::ReadHexElement(element, directory.data(), static_cast<int>(directory.size()), &length,
                           c.module) == 0 &&
        length > 0;
    const auto& request = *static_cast<const STATAPI_PARSEREQUEST*>(c.p1);
    // The fields point into the record, which the caller keeps; the directory is only read.
    return ParseJobBlock(separate ? directory.data() : nullptr, separate ? length : 0,
                         request.record, request.record != nullptr ? request.length : 0);
}

int parseLog(const Call& c, const LogNames& log) {
    int code = beginParse(c, sizeof(STATAPI_LOGINFO));
    if (code != 0) {
        return code;
    }
    const auto& request = *static_cast<const STATAPI_PARSEREQUEST*>(c.p1);
    STATAPI_LOGINFO e{};
    MapJobLogFields(trapFields(c, log.trapDirectory), request.defaultNumber, e);
    logTexts(c.module, e);
    EntrySink(c.out, c.capacity, c.count, sizeof e).report(&e);
    return 0;
}

int parseCurrentJob(const Call& c) {
    int code = beginParse(c, sizeof(STATAPI_CURRENTJOB));
    if (code != 0) {
        return code;
    }
    const auto& request = *static_cast<const STATAPI_PARSEREQUEST*>(c.p1);
    STATAPI_CURRENTJOB e{};
    MapCurrentJobFields(trapFields(c, "deviceTrapTagDef"), request.defaultNumber, e);
    char text[256] = {};
    if (mapText(c.module, "CURRENTJOBINFO_ERRTYPE", e.tag127.value, text)) {
        e.mappedErrorType = {1, {}, decimalOf(text)};
    }
    EntrySink(c.out, c.capacity, c.count, sizeof e).report(&e);
    return 0;
}

int jobLogNum(const Call& c) {
    return logNum(c, kJobLog);
}
int faxLogNum(const Call& c) {
    return logNum(c, kFaxLog);
}
int jobLogInfo(const Call& c) {
    return logInfo(c, kJobLog);
}
int faxLogInfo(const Call& c) {
    return logInfo(c, kFaxLog);
}
int parseJobLog(const Call& c) {
    return parseLog(c, kJobLog);
}
int parseFaxLog(const Call& c) {
    return parseLog(c, kFaxLog);
}

} // namespace

NETPROBE_MEMBER(GetJobLogNum, jobLogNum)
NETPROBE_MEMBER(GetFaxLogNum, faxLogNum)
NETPROBE_MEMBER(GetJobLogInfo, jobLogInfo)
NETPROBE_MEMBER(GetFaxLogInfo, faxLogInfo)
NETPROBE_MEMBER(ParseJobLogInfo, parseJobLog)
NETPROBE_MEMBER(ParseFaxLogInfo, parseFaxLog)
NETPROBE_MEMBER(ParseCurrentJobInfo, parseCurrentJob)
