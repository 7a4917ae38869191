// The pre-check before a job: the device's status, its trays and their paper, its alerts, and
// the decision which tray takes the job and what stands in its way. Over the network from the
// Printer MIB and the maker's columns; over USB from the status block of the device ID.
#include "driver/portquery64/portquery.h"
#include "driver/portquery64/snmp_walk.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace orvia::portquery {

namespace {

// Each identifier stops at the column and carries no row index: firstBelow and walk start from it
// and recognise an answer by this prefix, so an index added here would narrow the search to what
// lies below that index.
constexpr const char* kDeviceStatus = "1.3.6.1.2.1.25.3.2.1.5";
constexpr const char* kInputName = "1.3.6.1.2.1.43.8.2.1.13";
constexpr const char* kInputPaperCode = "1.3.6.1.4.1.3471.405.1.6.3.2.1.4";
constexpr const char* kInputLevel = "1.3.6.1.2.1.43.8.2.1.10";
constexpr const char* kAlertGroup = "1.3.6.1.2.1.43.18.1.1.4";
constexpr const char* kAlertGroupIndex = "1.3.6.1.2.1.43.18.1.1.5";
constexpr const char* kAlertCode = "1.3.6.1.2.1.43.18.1.1.7";
constexpr const char* kTonerEmpty = "1.3.6.1.4.1.3471.405.1.11.2.1.1.2";
constexpr BYTE kInteger = 0x02, kOctets = 0x04;

constexpr std::size_t kMaxAlerts = 30;
constexpr int kInputTrayMissing = 801, kInputEmpty = 808, kTonerEmptyAlert = 1101;

// PreCheck fills row, paper and alert in its own copy of the table; tray is the number a request
// uses. Row stays 0 for an input the device did not name, and that keeps the entry out of the
// paper match.
struct TrayEntry {
    int tray;
    const char* name;
    int row = 0; // the device's input row; 0 when not present
    int paper = 0;
    int alert = 0;
};

// The order is the order of preference, since chooseTray scans from the front. Names are compared
// without case, so a device's "Tray1" fills both entries of tray 2 with the same row, paper and
// alert.
const std::array<TrayEntry, 8> kTrays = {{{1, "MPT"},
                                          {1, "BYPASS"},
                                          {2, "Tray1"},
                                          {2, "TRAY1"},
                                          {3, "Tray2"},
                                          {3, "TRAY2"},
                                          {4, "Tray3"},
                                          {4, "TRAY3"}}};

struct PaperCode {
    int device, index;
};
constexpr PaperCode kPaperCodes[] = {
    {3, 1},   {4, 2},   {5, 3},   {11, 4},    {6, 5},     {7, 6},     {8, 7},     {9, 8},
    {10, 9},  {22, 10}, {21, 11}, {1, 12},    {1005, 14}, {1007, 15}, {1010, 16}, {12, 17},
    {44, 18}, {14, 19}, {15, 20}, {18, 21},   {17, 22},   {19, 23},   {20, 24},   {35, 25},
    {36, 26}, {34, 27}, {25, 28}, {46, 29},   {28, 30},   {29, 31},   {47, 32},   {39, 33},
    {38, 34}, {30, 35}, {31, 36}, {1008, 37}, {48, 38}};

int paperIndexOf(long code) {
    for (const PaperCode& p : kPaperCodes)
        if (p.device == code)
            return p.index;
    // 13 is missing from the table because it stands for every unlisted code. Two different
    // unlisted codes therefore compare as the same paper. No code gives 0.
    return 13;
}

// The lower urgency wins when alerts compete: code 8 (10) beats 808 (40), so the answer is 3 and
// not 1. Entries with urgency 99 answer 0, yet still displace code 0 or an unlisted code, which
// rank at 100.
struct AlertRule {
    int code, urgency, result;
};
constexpr AlertRule kAlerts[] = {
    {1, 10, 99},    {8, 10, 3},    {9, 0, -1},    {10, 99, 0},    {11, 0, -1},   {30, 0, -1},
    {33, 0, -1},    {501, 30, 99}, {801, 40, 2},  {802, 99, 0},   {807, 99, 0},  {808, 40, 1},
    {812, 30, 99},  {901, 20, 99}, {903, 20, 99}, {1101, 20, -2}, {1104, 99, 0}, {1107, 99, 0},
    {1109, 30, 99}, {22, 30, 99},  {26, 0, -1},   {32, 99, 0},    {34, 30, 99},  {37, 0, -1},
    {810, 30, 99},  {1001, 0, -1}, {1002, 0, -1}, {1507, 30, 99}};

const AlertRule* ruleOf(int code) {
    for (const AlertRule& r : kAlerts)
        if (r.code == code)
            return &r;
    return nullptr;
}
int urgencyOf(int code) {
    const AlertRule* r = ruleOf(code);
    return r ? r->urgency : 100;
}
int resultOf(int code) {
    const AlertRule* r = ruleOf(code);
    return r ? r->result : 0;
}

bool validRequest(const PRECHECKREQUEST* request) {
    return request && request->tray >= 0 && request->tray <= 4 && request->paper >= 0 &&
           request->paper <= 37;
}

// Which tray takes the job: the result code (an alert code or 0), the no-paper flag and the
// chosen tray's paper.
struct TrayChoice {
    int code = 0;
    // The flag starts set and is cleared only when a tray is chosen, so a search without a match
    // reports no paper by itself.
    std::int16_t noPaper = 1;
    std::int16_t paper = 0;
};

// Tray 0 searches trays 2 to 4 for the paper, tray 1 takes the request's paper as given, and any
// other number looks up that tray. It needs the entries complete, with alerts already assigned.
TrayChoice chooseTray(const std::array<TrayEntry, 8>& trays, int tray, int paper) {
    TrayChoice c;
    if (tray == 0) {
        bool sticky = false;
        const TrayEntry* taken = nullptr;
        for (const TrayEntry& e : trays) {
            if (e.row == 0 || e.tray == 1)
                continue;
            // Once a present tray has been seen missing, each later match carries 801, even if its
            // own alert is 0. Trays scanned after the match do not change its code.
            sticky = sticky || e.alert == kInputTrayMissing;
            // The first match is kept unless it has an alert and a later one has none. With Tray1
            // empty (808) and Tray2 clear, both holding the paper, Tray2 takes the job with code
            // 0.
            if (e.paper == paper && (!taken || (e.alert == 0 && taken->alert != 0))) {
                taken = &e;
                c.code = sticky ? kInputTrayMissing : e.alert;
                c.noPaper = 0;
                c.paper = std::int16_t(e.paper);
            }
        }
        return c;
    }
    if (tray == 1) {
        c.code = trays[0].alert;
        c.noPaper = 0;
        c.paper = std::int16_t(paper);
        return c;
    }
    bool earlierMissing = false;
    for (const TrayEntry& e : trays) {
        if (e.row != 0 && e.tray == tray) {
            // A missing tray earlier in the table counts only if the requested tray holds the
            // right paper. Otherwise the tray's own alert is returned, and the paper reported is
            // the one loaded, so the caller can see the mismatch.
            c.code = e.paper == paper && earlierMissing ? kInputTrayMissing : e.alert;
            c.noPaper = 0;
            c.paper = std::int16_t(e.paper);
            return c;
        }
        earlierMissing = earlierMissing || e.alert == kInputTrayMissing;
    }
    return c;
}

// The toner-empty column tells whether an empty toner is really out (40250, 40251).
bool tonerReallyEmpty(const Agent& agent) {
    bool found = false;
    walk(agent, {{kTonerEmpty, kInteger}}, kMaxTableRows, [&](const std::vector<Variable>& row) {
        const long v = row[0].integer();
        found = v == 40250 || v == 40251;
        // Returning false ends the walk at the first hit. If the walk fails before one, found
        // stays false and PreCheck answers 98 instead of -2.
        return !found;
    });
    return found;
}

// The status block of the device ID: right after "VSTATUS:", 166 bytes at least.
constexpr std::size_t kStatusBlock = 166;
// The pointer leads into the caller's vector, so it is valid only while that vector lives
// unchanged. Only the first mark is considered.
std::optional<const BYTE*> statusBlock(const std::optional<std::vector<BYTE>>& id) {
    if (!id)
        return std::nullopt;
    static const char kMark[] = "VSTATUS:";
    const std::size_t mark = sizeof kMark - 1;
    // The bound keeps the comparison inside the data and also keeps the unsigned subtraction below
    // from wrapping.
    for (std::size_t at = 0; at + mark <= id->size(); ++at)
        if (std::memcmp(id->data() + at, kMark, mark) == 0) {
            if (id->size() - at - mark < kStatusBlock)
                return std::nullopt; // cut short: nothing it says can be trusted
            return id->data() + at + mark;
        }
    return std::nullopt;
}

struct UsbErrors {
    std::vector<int> codes;
    int result;
};

// Unlisted errors, 0 included, give 0, the same result as no error.
int usbResultOf(int error) {
    static const UsbErrors kTable[] = {
        {{12111, 12211, 12311, 41190, 41290, 41390, 64009, 64010, 64011, 64013, 64020, 64021, 64022,
          64023, 64025, 64026, 64027, 64028},
         1},
        {{12213, 12313, 41292, 41392}, 2},
        {{42632, 64016}, 3},
        {{15011, 15021, 15031, 40306, 40401, 42312, 42322, 42836, 64015}, 99},
        {{40251}, -2},
        {{40300, 50011, 50024, 50127, 50130, 50185, 63011, 63014, 63020, 63001}, -1},
    };
    for (const UsbErrors& e : kTable)
        for (int code : e.codes)
            if (code == error)
                return e.result;
    return 0;
}

} // namespace

std::int16_t PreCheck(const Agent& given, const PRECHECKREQUEST* request, PRECHECKRESULT* result) {
    if (!validRequest(request) || !result)
        return kBadRequest;
    std::array<TrayEntry, 8> trays = kTrays;
    // Resolving once up front sends all the requests below to the same address. A failure here
    // returns before the result is touched, unlike the later failures, which leave it reset or
    // partly filled.
    auto host = resolveHost(given.host);
    if (!host)
        return kBadRequest;
    Agent agent = given;
    agent.host = *host;
    *result = {0, 0, 1, 0};

    auto status = firstBelow(agent, kDeviceStatus, kInteger);
    if (!status)
        return kNoAnswer;
    long deviceStatus = status->integer();
    if (deviceStatus < 1 || deviceStatus > 5)
        return kBadStatus;
    // 5 is folded into 3, so a network query never reports 5; PreCheckFromDeviceId does use 5 when
    // it has no status block.
    result->deviceStatus = std::int16_t(deviceStatus == 5 ? 3 : deviceStatus);

    const WalkEnd trayWalk =
        walk(agent, {{kInputName, kOctets}, {kInputPaperCode, kInteger}, {kInputLevel, kInteger}},
             kMaxTableRows, [&](const std::vector<Variable>& row) {
                 const std::string name(row[0].value.begin(), row[0].value.end());
                 for (TrayEntry& e : trays)
                     if (strcasecmp(name.c_str(), e.name) == 0) {
                         // The last number of the identifier is the input's row, which the alert
                         // rows refer to in their group index.
                         e.row = int(row[0].lastNumber());
                         e.paper = paperIndexOf(row[1].integer());
                         // A level of exactly 0 marks the tray empty; negative levels do not. The
                         // alert walk comes later and may replace this mark with 801.
                         if (row[2].integer() == 0)
                             e.alert = kInputEmpty;
                     }
                 return true;
             });
    if (trayWalk == WalkEnd::Failed)
        return kNoAnswer;

    struct Alert {
        long group, groupIndex, code;
    };
    std::vector<Alert> alerts;
    const WalkEnd alertWalk =
        walk(agent, {{kAlertGroup, kInteger}, {kAlertGroupIndex, kInteger}, {kAlertCode, kInteger}},
             kMaxAlerts + 1, [&](const std::vector<Variable>& row) {
                 if (alerts.size() == kMaxAlerts)
                     return false; // more than 30 rows: the first 30 decide
                 alerts.push_back({row[0].integer(), row[1].integer(), row[2].integer()});
                 return true;
             });
    if (alertWalk == WalkEnd::Failed)
        return kNoAnswer;

    // An empty list gives code 0, which ranks at 100 and loses to every listed alert.
    int current = alerts.empty() ? 0 : int(alerts[0].code);
    for (const Alert& a : alerts) {
        if (a.code == 0)
            break;
        if (a.code == kInputTrayMissing || a.code == kInputEmpty)
            for (TrayEntry& e : trays)
                if (e.row != 0 && e.row == a.groupIndex)
                    e.alert = int(a.code);
        // The strict comparison keeps the earlier alert when two are equally urgent.
        if (urgencyOf(int(a.code)) < urgencyOf(current))
            current = int(a.code);
    }

    TrayChoice choice = chooseTray(trays, request->tray, request->paper);
    // A device-wide alert replaces the tray's code only if it is more urgent. Codes 801 and 808
    // are excluded because they may concern a tray that was not chosen: an empty Tray3 must not
    // block a job for a clear Tray1.
    if (urgencyOf(current) < urgencyOf(choice.code) && current != kInputTrayMissing &&
        current != kInputEmpty)
        choice.code = current;
    result->noPaper = choice.noPaper;
    result->paper = choice.paper;
    // Only this code costs another walk; it decides between -2 and 98, so the table's result is
    // not used here.
    if (choice.code == kTonerEmptyAlert)
        result->result = tonerReallyEmpty(agent) ? -2 : 98;
    else
        result->result = std::int16_t(resultOf(choice.code));
    return kDone;
}

std::int16_t PreCheckFromDeviceId(const std::optional<std::vector<BYTE>>& id,
                                  const PRECHECKREQUEST* request, PRECHECKRESULT* result) {
    if (!validRequest(request) || !result)
        return kBadRequest;
    *result = {0, 0, 1, 0};
    auto block = statusBlock(id);
    if (!block) {
        // A missing or short block is still a completed check: the caller learns of it from status
        // 5, not from the return value.
        result->deviceStatus = 5;
        return kDone;
    }
    const BYTE* b = *block;
    result->deviceStatus = b[165];
    // The error is big-endian: bytes 166 and 136 give 166 * 256 + 136 = 42632, which maps to
    // result 3.
    result->result = std::int16_t(usbResultOf(int(b[21]) << 8 | b[22]));
    return kDone;
}

int TraysFromDeviceId(const std::optional<std::vector<BYTE>>& id) {
    auto block = statusBlock(id);
    // Bit 0 of the first byte adds one tray to the base of two: 0 gives 2, 1 gives 3. The other
    // bits are ignored.
    return block ? 2 + ((*block)[0] & 1) : 0;
}

} // namespace orvia::portquery
