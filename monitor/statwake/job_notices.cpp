/*
 * Decides whether a finished job belongs to this computer and turns its log record into the texts
 * of a notice. thisHost() collects the names and addresses that noticeKind() compares with the
 * record's owner; trapEntryNew() asks the trackers whether the entry was seen before;
 * noticeFields() and deviceLine() then produce what the dialog shows. Values in a record count
 * only when their valid flag is 1.
 */
#include "monitor/statwake/job_notices.h"

#include "platform/base/system.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <netdb.h>
#include <strings.h>
#include <unistd.h>

namespace orvia::monitor::statwake {

namespace {

std::string text(const char* field, std::size_t size) {
    // Record fields may fill their whole array without a terminator, so the length is bounded by
    // the field size.
    return std::string(field, strnlen(field, size));
}

std::string number(DWORD value) {
    return std::to_string(value);
}

void replaceAll(std::string& s, const char* what, const std::string& with) {
    const std::size_t n = std::strlen(what);
    // The search resumes behind the inserted text, so a replacement that contains the pattern
    // cannot loop for ever.
    for (std::size_t at = s.find(what); at != std::string::npos;
         at = s.find(what, at + with.size())) {
        s.replace(at, n, with);
    }
}

bool oneOfOurs(DWORD address, const HostIdentity& host) {
    for (DWORD a : host.addresses) {
        if (a == address) {
            return true;
        }
    }
    return false;
}

} // namespace

HostIdentity thisHost() {
    HostIdentity host;
    char name[256] = {};
    DWORD size = sizeof name;
    if (GetComputerName(name, &size)) {
        host.computerName = name;
    }
    // The address the device knows this computer by when the owner field holds an address.
    char hostName[256] = {};
    // One byte is held back so that the name stays terminated even when it is cut.
    if (gethostname(hostName, sizeof hostName - 1) == 0) {
        addrinfo hints{};
        // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(hostName, nullptr, &hints, &found) == 0 && found) {
            char dotted[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, dotted, sizeof dotted)) {
                host.addressText = dotted;
            }
            freeaddrinfo(found);
        }
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            // An interface can be listed without an address, hence the null test. The addresses
            // are kept in network byte order and compared with the records' values as they are.
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
                host.addresses.push_back(
                    DWORD(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
            }
        }
        freeifaddrs(list);
    }
    return host;
}

bool ownerIs(BYTE valid, const char* owner, std::size_t size, DWORD statedLength,
             const std::string& name) {
    // An empty name matches nothing, so a host name or address that could not be found never
    // claims a job.
    if (valid != 1 || name.empty()) {
        return false;
    }
    // The stated length is capped to the field. For the name "DESK01", a stated length of 6 needs
    // exactly "DESK01"; with a stated length of 20, a field holding "desk01" matches as well.
    const std::size_t stated = std::min<std::size_t>(statedLength, size - 1);
    const std::string kept(owner, strnlen(owner, stated));
    if (statedLength == name.size()) {
        return kept == name;
    }
    return strcasecmp(kept.c_str(), name.c_str()) == 0;
}

bool ownedHere(const STATAPI_CURRENTJOB& job, const std::string& computerName) {
    return ownerIs(job.tag114Valid, job.tag114, sizeof job.tag114, job.tag114Length, computerName);
}

int noticeKind(const STATAPI_LOGINFO& r, bool fromTrap, const HostIdentity& host) {
    if (r.notifyType.valid != 1) {
        return kNoPrint;
    }
    switch (r.notifyType.value) {
    case kPrintNotice:
    // The owner may be given as the computer name or as its dotted address; either is enough.
    case kPrintTimesNotice: {
        const bool ours =
            ownerIs(r.tag114Valid, r.tag114, sizeof r.tag114, r.tag114Length, host.computerName) ||
            ownerIs(r.tag114Valid, r.tag114, sizeof r.tag114, r.tag114Length, host.addressText);
        return ours ? int(r.notifyType.value) : kNoPrint;
    }
    case kCopyNotice:
    case kFaxNotice: {
        const bool present = r.tag510Valid == 1;
        // An address that is present must be one of this computer's in both cases; fromTrap
        // decides only about a record that has none.
        const bool ours =
            fromTrap ? !present || oneOfOurs(r.tag510, host) : present && oneOfOurs(r.tag510, host);
        return ours ? int(r.notifyType.value) : kNoPrint;
    }
    default:
        return kNoPrint;
    }
}

LogTime endTimeOf(const STATAPI_LOGINFO& record) {
    LogTime end;
    // Without a valid time the bytes stay zero, and logEntryNew() looks at present before it uses
    // them.
    end.present = record.data123.valid == 1;
    if (end.present) {
        std::memcpy(end.bytes.data(), record.bytes123, end.bytes.size());
    }
    return end;
}

bool trapEntryNew(DeviceTrackers& trackers, const STATAPI_DEVICE& device,
                  const STATAPI_LOGINFO& record) {
    // The job ID wins when both IDs are valid. Both go through the same tracker number, so a later
    // entry is measured against the highest of either.
    if (record.tag192.valid == 1) {
        return trackers.logEntryNew(device, DWORD(record.tag192.value), endTimeOf(record));
    }
    if (record.tag193.valid == 1) {
        return trackers.logEntryNew(device, DWORD(record.tag193.value), endTimeOf(record));
    }
    return true;
}

std::string formatLogTime(const BYTE* t, const std::string& format) {
    if (format.empty()) {
        return {};
    }
    auto two = [](unsigned v) {
        char s[12];
        std::snprintf(s, sizeof s, "%02u", v);
        return std::string(s);
    };
    char year[12];
    // The year is stored high byte first: 7 and 208 give 7 * 256 + 208 = 2000.
    std::snprintf(year, sizeof year, "%04u", unsigned(t[0]) << 8 | t[1]);
    std::string out = format;
    replaceAll(out, "YYYY", year);
    // The search is case-sensitive, which keeps "MM" for the month apart from "mm" for the minute.
    // The replacements are digits, so no later step can match inside an earlier one.
    replaceAll(out, "MM", two(t[2]));
    replaceAll(out, "DD", two(t[3]));
    replaceAll(out, "hh", two(t[4]));
    replaceAll(out, "mm", two(t[5]));
    replaceAll(out, "ss", two(t[6]));
    return out;
}

std::string deviceLine(const STATAPI_DEVICE& device, const std::string& addressLabel) {
    // The address lies in memory in network order, so its bytes are already the dotted parts from
    // left to right.
    const auto* b = reinterpret_cast<const BYTE*>(&device.ipAddress);
    char line[512];
    std::snprintf(line, sizeof line, "%s\r\n(%s %u.%u.%u.%u)",
                  text(device.model, sizeof device.model).c_str(), addressLabel.c_str(), b[0], b[1],
                  b[2], b[3]);
    return line;
}

std::vector<NoticeField> noticeFields(int kind, const STATAPI_LOGINFO& r,
                                      const std::string& timeFormat) {
    enum : int {
        kStatus = 1001,
        kJobIdLabel = 1002,
        kJobId = 1003,
        kDocLabel = 1004,
        kDoc = 1005,
        kStartLabel = 1008,
        kStart = 1009,
        kEndLabel = 1010,
        kEnd = 1011,
        kPagesLabel = 1012,
        kPages = 1013,
        kDestLabel = 1015,
        kDest = 1016,
        kNumberLabel = 1017,
        kNumber = 1018,
    };
    std::vector<NoticeField> f;
    f.push_back({0, kStatus, r.messageValid == 1, text(r.message, sizeof r.message)});

    NoticeField id{kJobIdLabel, kJobId, false, {}};
    if (kind == kCopyNotice) {
        id.shown = r.tag192.valid == 1 || r.tag193.valid == 1;
        id.text = number(DWORD(r.tag192.value));
    } else if (kind == kFaxNotice && r.tag193.valid == 1) {
        // Reached only with a valid tag193; a fax record without one takes the branch below and
        // shows tag192 if that is valid.
        id = {kJobIdLabel, kJobId, true, number(DWORD(r.tag193.value))};
    } else {
        id.shown = r.tag192.valid == 1;
        id.text = number(DWORD(r.tag192.value));
    }
    f.push_back(id);

    // The plain print notice has neither times nor pages; for the other three an invalid value
    // still yields a field, marked as not shown, so that its controls can be hidden.
    if (kind == kCopyNotice || kind == kPrintTimesNotice || kind == kFaxNotice) {
        f.push_back({kStartLabel, kStart, r.data122.valid == 1,
                     r.data122.valid == 1 ? formatLogTime(r.bytes122, timeFormat) : ""});
        f.push_back({kEndLabel, kEnd, r.data123.valid == 1,
                     r.data123.valid == 1 ? formatLogTime(r.bytes123, timeFormat) : ""});
        // Fax records carry their page count in another field than print and copy records.
        const STATAPI_FLAGNUM& pages = kind == kFaxNotice ? r.tag184 : r.tag144;
        f.push_back({kPagesLabel, kPages, pages.valid == 1, number(DWORD(pages.value))});
    }
    if (kind == kPrintNotice || kind == kPrintTimesNotice) {
        f.push_back({kDocLabel, kDoc, true, text(r.tag113, sizeof r.tag113)});
    }
    if (kind == kFaxNotice) {
        f.push_back({kDestLabel, kDest, r.tag181.valid == 1, number(DWORD(r.tag181.value))});
        f.push_back({kNumberLabel, kNumber, r.tag187Valid == 1, text(r.tag187, sizeof r.tag187)});
    }
    // Numbers were formatted above even when their flag was not valid, so the text of each hidden
    // field is emptied here.
    for (NoticeField& field : f) {
        if (!field.shown) {
            field.text.clear();
        }
    }
    return f;
}

const DialogKindInfo& dialogKindInfo(int kind) {
    // Indexed by NoticeKind, so the rows must keep the order of that enum: kind 2 gives resource
    // 133. A kind outside 1 to 6 gets the empty first row.
    static const DialogKindInfo kinds[] = {
        {0, "", ""},
        {132, "IDD_DLG_PRINT", "Print Notification"},
        {133, "IDD_DLG_PRINTEX", "Print Notification"},
        {131, "IDD_DLG_COPY", "Copy Notification"},
        {134, "IDD_DLG_FAX", "FAX Notification"},
        {136, "IDD_DLG_JOBCANCEL", "Printing Error"},
        {135, "IDD_DLG_JOBPRINTCANCEL", "Printing Error"},
    };
    return kinds[kind >= 1 && kind <= 6 ? kind : 0];
}

} // namespace orvia::monitor::statwake
