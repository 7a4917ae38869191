// The device's options for automatic configuration: hard disk, trays, duplex unit, memory,
// finisher, description, punch and the department-code support.
#include "driver/portquery64/portquery.h"
#include "driver/portquery64/snmp_walk.h"

#include <cstring>
#include <string_view>

namespace orvia::portquery {

namespace {

constexpr BYTE kInteger = 0x02, kOctets = 0x04;

// 1 at the first row whose value is one of `wanted`, else 0 (also when a request fails).
int anyRowIs(const Agent& agent, const char* column, std::initializer_list<long> wanted) {
    // The walk stops at the first match because the visitor returns false once found is set; later
    // rows are not requested in vain.
    int found = 0;
    walk(agent, {{column, kInteger}}, kMaxTableRows, [&](const std::vector<Variable>& row) {
        for (long w : wanted)
            if (row[0].integer() == w)
                found = 1;
        return found == 0;
    });
    return found;
}

// A missing value and a failed request both give 0, so callers cannot tell either from a device
// that really reports 0.
int integerValue(const Agent& agent, const char* oid) {
    auto v = firstBelow(agent, oid, kInteger);
    return v ? int(v->integer()) : 0;
}

// A text answer into the caller's buffer: its length always, the text when the buffer holds it.
int answerText(const std::string_view text, WORD size, char* buffer, WORD* length) {
    // The length is reported in a WORD, so longer text is cut at 65535 bytes before anything is
    // compared or copied.
    const std::size_t n = std::min<std::size_t>(text.size(), 0xFFFF);
    // The length is set before the size checks, so it is known even when the call fails. For a
    // text of 20 bytes, size 0 gives length 20 and returns 1, size 16 gives length 20 and returns
    // 0, and size 32 copies the 20 bytes and leaves 12 zeros behind them.
    if (length)
        *length = WORD(n);
    if (size == 0)
        return 1;
    // A buffer of exactly n bytes is accepted and then holds no terminator, so the reader must go
    // by the length.
    if (!buffer || size < n)
        return 0;
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.data(), n);
    return 1;
}

int textValue(const Agent& agent, const char* oid, WORD size, char* buffer, WORD* length) {
    auto v = firstBelow(agent, oid, kOctets);
    if (!v)
        return 0;
    return answerText(
        std::string_view(reinterpret_cast<const char*>(v->value.data()), v->value.size()), size,
        buffer, length);
}

} // namespace

int DeviceIdDescription(const std::optional<std::vector<BYTE>>& id, WORD size, char* buffer,
                        WORD* length) {
    // The ID starts with its own length (two bytes, big-endian, counting themselves); its
    // text ends at the status block, a NUL or that length.
    if (!id || id->size() <= 2)
        return 0;
    // Bytes 00 10 declare 16 bytes in all, which leaves 14 for the text. The declared length is
    // held between 2 and the bytes really received, so end - 2 cannot wrap below zero and the view
    // stays inside the vector.
    const std::size_t declared = std::size_t((*id)[0]) << 8 | (*id)[1];
    const std::size_t end = std::min(id->size(), std::max<std::size_t>(declared, 2));
    std::string_view text(reinterpret_cast<const char*>(id->data()) + 2, end - 2);
    // When neither mark is present both searches give npos, and substr then keeps the whole text.
    text = text.substr(0, std::min(text.find('\0'), text.find("VSTATUS:")));
    if (text.empty())
        return 0;
    return answerText(text, size, buffer, length);
}

int GetHddUnit(const Agent& agent) {
    return anyRowIs(agent, "1.3.6.1.2.1.25.3.6.1.2", {3});
}

int GetMaxTray(const Agent& agent) {
    int rows = 0;
    const WalkEnd end = walk(agent, {{"1.3.6.1.2.1.43.8.2.1.2", kInteger}}, kMaxTableRows,
                             [&](const std::vector<Variable>&) {
                                 ++rows;
                                 return true;
                             });
    // Rows are counted whatever their value. A count from a walk that did not end normally may be
    // too low, so it is dropped for 0.
    return end == WalkEnd::Normal ? rows : 0;
}

int GetDupUnit(const Agent& agent) {
    return anyRowIs(agent, "1.3.6.1.2.1.43.13.4.1.9", {3, 4});
}

int GetMemSize(const Agent& agent) {
    return integerValue(agent, "1.3.6.1.2.1.25.2.2");
}

int GetPunchCap(const Agent& agent) {
    // The walk stops at the first row with one of the bits in 0x1C0 set and returns that row's
    // whole value, not just the bits. If the rows read 0x03 and 0x43, the result is 0x43; if no
    // row has such a bit, it is the value of the last row read.
    long last = 0;
    bool punch = false;
    const WalkEnd end = walk(agent, {{"1.3.6.1.4.1.3471.405.1.6.4.2.1.12.1", kInteger}},
                             kMaxTableRows, [&](const std::vector<Variable>& row) {
                                 last = row[0].integer();
                                 punch = (last & 0x1C0) != 0;
                                 return !punch;
                             });
    if (end == WalkEnd::Failed)
        return 0;
    return int(last);
}

int GetUserInfoUpdate(const Agent& agent) {
    return integerValue(agent, "1.3.6.1.4.1.3471.402.2.1.7");
}

int GetUserInfoDescrStatus(const Agent& agent) {
    return integerValue(agent, "1.3.6.1.4.1.3471.402.2.3.1.2.1");
}

int GetFinisherUnit(const Agent& agent, WORD size, char* buffer, WORD* length) {
    return textValue(agent, "1.3.6.1.4.1.3471.405.1.6.10.1.1.9", size, buffer, length);
}

int GetSysDescr(const Agent& agent, WORD size, char* buffer, WORD* length) {
    return textValue(agent, "1.3.6.1.2.1.25.3.2.1.3", size, buffer, length);
}

std::int16_t Deptcode(const Agent& agent, const std::int16_t* mode, std::int16_t* answer) {
    const int update = GetUserInfoUpdate(agent);
    const int status = GetUserInfoDescrStatus(agent);
    std::int16_t a;
    // In mode 1 the answer is 2 only when update is nonzero and status is not 1, and otherwise 0.
    // In other modes, or with a null mode, status plays no part and the answer is 1 for a nonzero
    // update. A failed update query reads as 0 and so gives 0 in both cases.
    if (mode && *mode == 1)
        a = update == 0 ? 0 : (status == 1 ? 0 : 2);
    else
        a = update != 0 ? 1 : 0;
    if (answer)
        *answer = a;
    return 0;
}

} // namespace orvia::portquery
