// The setup block (item 0xE020): the device's own description of its settings, groups of item
// lines of TAB-separated fields, parsed into the groups' SETUPITEM records; and the writes of
// the changed items as 0xD000 + 4 n (a sub-item one further). A value that does not fit its
// encoding is refused, never cut.
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_link.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kItemSetup = 0xE020;
constexpr WORD kClockItem = 101, kWideNumberItem = 774;

// An option count as the block states it, at most what the item's 16-bit count holds.
size_t optionCount(const std::string& text) {
    const long n = std::strtol(text.c_str(), nullptr, 10);
    return size_t(std::clamp(n, 0L, 0xFFFFL));
}

bool hasSubItem(int n) {
    return n == 306 || n == 322 || n == 434 || n == 435;
}

std::string trimEnd(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// One line's fields: each ends at a TAB, at the CR or at the line's end.
class Fields {
public:
    explicit Fields(const std::string& line) : m_line(line) {}
    std::string next() {
        size_t end = m_line.find_first_of("\t\r", m_at);
        if (end == std::string::npos)
            end = m_line.size();
        std::string field = m_at < m_line.size() ? m_line.substr(m_at, end - m_at) : "";
        m_at = end + 1;
        return field;
    }
    // The fields the line still holds (a missing field reads as empty, but takes no room).
    size_t remaining() const {
        if (m_at >= m_line.size())
            return 0;
        size_t n = 1;
        for (size_t at = m_at; at < m_line.size() && m_line[at] != '\r'; ++at)
            n += m_line[at] == '\t';
        return n;
    }

private:
    const std::string& m_line;
    size_t m_at{0};
};

} // namespace

namespace orvia::devconsole {

bool SetupNumberRange(const SETUPITEM& item, int& lowest, int& highest) {
    const size_t dots = item.text.find("...");
    if (item.type != 4 || dots == std::string::npos)
        return false;
    const std::string low = item.text.substr(0, dots), high = item.text.substr(dots + 3);
    char* end = nullptr;
    const long lo = std::strtol(low.c_str(), &end, 10);
    if (end == low.c_str())
        return false;
    const long hi = std::strtol(high.c_str(), &end, 10);
    if (end == high.c_str() || lo > hi)
        return false;
    lowest = int(std::clamp(lo, -32768L, 32767L));
    highest = int(std::clamp(hi, -32768L, 32767L));
    return true;
}

bool SetupNumberAccepted(const SETUPITEM& item, int value) {
    // What the write carries: 16 bits for the one wide item, one byte for every other.
    const bool wide = item.number == 0xD000 + 4 * kWideNumberItem;
    if (wide ? value < -32768 || value > 32767 : value < 0 || value > 0xFF)
        return false;
    int lowest = 0, highest = 0;
    return !SetupNumberRange(item, lowest, highest) || (value >= lowest && value <= highest);
}

} // namespace orvia::devconsole

BOOL CDeviceLink::ReadSetupItem() {
    const int size = m_pData->GetSetupSize();
    if (size <= 0)
        return TRUE;
    std::vector<BYTE> block(size_t(size), ' ');
    if (!ReadWriteDbItem(0, kItemSetup, UINT(block.size()), block.data())) {
        progressStep();
        return FALSE;
    }
    // The block in PC text, sized for it: a device code may become several bytes of UTF-8.
    std::string text;
    if (m_pData->GetCodeType() == 4) {
        text.assign(block.begin(), block.end());
    } else {
        for (BYTE b : block) {
            BYTE one[2] = {b, 0};
            text += b == 0 ? std::string(1, '\0') : toPc(one, 1);
        }
    }
    m_pData->GetSetupBlock().assign(text.begin(), text.end());
    ParseSetupBlock(text);
    progressStep();
    return TRUE;
}

BOOL CDeviceLink::ParseSetupBlock(const std::string& text) {
    const int groups = m_pData->GetGroupCount();
    if (groups <= 0)
        return FALSE;
    for (int g = 0; g < groups; ++g)
        if (!m_pData->GetGroupItems(g))
            return FALSE;
    // Lines run up to and including a CR that a LF follows, or to the block's end.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t cr = text.find("\r\n", at);
        size_t end = cr == std::string::npos ? text.size() : cr + 2;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    int group = 0, slot = -1;
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        if (line.empty())
            break;
        if (line == "\r\n") {
            if (++group >= groups)
                break;
            slot = -1;
            continue;
        }
        if (slot == -1) {
            std::string name = line.substr(
                0, line.size() >= 2 && line.ends_with("\r\n") ? line.size() - 2 : line.size());
            m_pData->SetGroupName(group, name.c_str(), int(name.size()));
            slot = 0;
            continue;
        }
        SETUPITEM* item = m_pData->GetSetupItem(group, slot++);
        if (!item)
            continue; // beyond the group's slots
        Fields f(line);
        *item = SETUPITEM{};
        item->numberText = f.next();
        const int n = item->numberText.size() > 1 ? std::atoi(item->numberText.c_str() + 1) : 0;
        item->number = WORD(0xD000 + 4 * n);
        item->label = f.next();
        const std::string value = f.next();
        item->type = 0;
        if (n == kClockItem) {
            item->type = 2;
            if (!orvia::devconsole::ParseDateTime(value, item->time, 0))
                item->time = orvia::devconsole::kInvalidTime;
            if (m_pHost && m_pHost->hasClock)
                m_pHost->hasClock();
        } else if (n == 102 || n == 443 || n == 507) {
            item->type = 1;
            item->text = trimEnd(value); // the device pads these fields with blanks
        } else if (n == 103) {
            item->type = 1;
            item->text = value.find_first_not_of(' ') == std::string::npos ? "" : value;
        } else if (n == 155) {
            item->type = 1;
            item->text = value;
            if (m_pHost && m_pHost->devicePassword)
                m_pHost->devicePassword(value);
            if (value.empty())
                m_bChangesAllowed = 0;
        } else if (n >= 501 && n <= 505) {
            item->type = 3;
            item->text = value;
        } else {
            item->value = std::int16_t(std::atoi(value.c_str()));
            // The option count is the device's word; the options take no more room than the
            // fields the line really holds (texts and codes), so a count of millions in a short
            // line allocates nothing beyond them.
            const size_t stated = optionCount(f.next());
            const size_t count = std::min(stated, (f.remaining() + 1) / 2);
            const std::string first = f.next();
            if (stated == 1 && first.find("...") != std::string::npos) {
                item->type = 4;
                item->text = first;
            } else if (count > 0) {
                item->optionTexts.reserve(count);
                item->optionCodes.reserve(count);
                item->optionTexts.push_back(first);
                for (size_t o = 1; o < count; ++o)
                    item->optionTexts.push_back(f.next());
                for (size_t o = 0; o < count; ++o)
                    item->optionCodes.push_back(WORD(std::atoi(f.next().c_str())));
                const std::int16_t current = item->value;
                item->value = 0;
                for (size_t o = 0; o < count; ++o)
                    if (std::int16_t(item->optionCodes[o]) == current)
                        item->value = std::int16_t(o);
            }
            if (item->type == 0 && hasSubItem(n) && l + 1 < lines.size() &&
                lines[l + 1][0] != '#' && lines[l + 1][0] != '\r') {
                Fields sub(lines[++l]);
                SETUPITEM s;
                s.number = WORD(item->number + 1);
                s.label = sub.next();
                if (size_t eq = s.label.rfind('='); eq != std::string::npos)
                    s.label.erase(eq);
                s.text = sub.next();
                item->subItems.push_back(s);
            }
        }
        item->readOnly = f.next() == "W" && m_bChangesAllowed ? 0 : 1;
    }
    return TRUE;
}

BOOL CDeviceLink::WriteSetupItem(const SETUPITEM& item) {
    std::vector<BYTE> data;
    switch (item.type) {
    case 0: {
        if (item.value < 0 || size_t(item.value) >= item.optionCodes.size())
            return refuse(item); // no option selected
        // The device takes the code's low byte (a code of 0x0102 is sent as 0x02).
        data.push_back(BYTE(item.optionCodes[size_t(item.value)] & 0xFF));
        break;
    }
    case 1:
    case 3:
        if (m_pData->GetCodeType() == 4) {
            data.assign(item.text.begin(), item.text.end());
        } else {
            data = toDevice(item.text, item.text.size());
        }
        data.push_back(0);
        break;
    case 2: {
        std::tm t{};
        if (item.time <= 0 || !localtime_r(&item.time, &t))
            return refuse(item); // a time that never parsed
        char text[32];
        int n = std::snprintf(text, sizeof text, "%4d.%2d.%2d %2d:%2d", t.tm_year + 1900,
                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
        data.assign(text, text + n);
        break;
    }
    case 4:
        // A number outside the item's range, or wider than its write, is never sent cut.
        if (!orvia::devconsole::SetupNumberAccepted(item, item.value))
            return refuse(item);
        if (item.number == 0xD000 + 4 * kWideNumberItem)
            data = {BYTE(item.value), BYTE(item.value >> 8)};
        else
            data.push_back(BYTE(item.value));
        break;
    default:
        return refuse(item);
    }
    return ReadWriteDbItem(1, item.number, UINT(data.size()), data.data());
}

BOOL CDeviceLink::refuse(const SETUPITEM& item) {
    m_nFailedItem = item.number;
    m_nLastResult = kRefused;
    return FALSE;
}

BOOL CDeviceLink::WriteSetupItems() {
    WriteSeries(0);
    std::vector<SETUPITEM*> written;
    for (int g = 0; g < m_pData->GetGroupCount(); ++g) {
        auto* items = m_pData->GetGroupItems(g);
        for (size_t i = 0; items && i < items->size(); ++i) {
            SETUPITEM& item = (*items)[i];
            if (item.changed != 1 || item.readOnly)
                continue;
            if (!WriteSetupItem(item))
                return FALSE;
            for (const SETUPITEM& sub : item.subItems)
                if (!WriteSetupItem(sub))
                    return FALSE;
            written.push_back(&item);
        }
    }
    if (!endSeries(false))
        return FALSE;
    for (SETUPITEM* item : written)
        item->changed = 0;
    return TRUE;
}

BOOL CDeviceLink::WriteClockItem() {
    WriteSeries(0);
    SETUPITEM* clock = m_pData->FindSetupItem(0xD000 + 4 * kClockItem);
    if (!clock || !WriteSetupItem(*clock))
        return FALSE;
    bool failed = false;
    for (const SETUPITEM& sub : clock->subItems)
        if (!WriteSetupItem(sub))
            failed = true;
    if (!endSeries(failed))
        return FALSE;
    clock->changed = 0;
    return TRUE;
}

BOOL CDeviceData::RefreshSetup(CDeviceLink& link) {
    m_groups.clear();
    const std::string keptTitle = GetDeviceTitle();
    const int keptCodeType = GetCodeType();
    if (link.ReadDeviceData(6) &&
        (GetDeviceTitle() == keptTitle || GetCodeType() == keptCodeType)) {
        AllocateData(FALSE);
        if (link.ReadDeviceData(3))
            return TRUE;
    }
    setField(orvia::devconsole::sys::kGroupCount, 0);
    m_groups.clear();
    return FALSE;
}
