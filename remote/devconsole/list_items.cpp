// CDeviceLink's list items: the journal (0xE080) and caller-ID list (0xE0D0), lines of TAB-ended
// fields in the device's code, count x 120 bytes.
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_link.h"

#include <cstring>

namespace {

constexpr UINT kItemJournal = 0xE080, kItemCallerId = 0xE0D0;
// Sizes the request only, so 20 entries ask for 2400 bytes. Lines are found by their CR LF, not at
// multiples of 120.
constexpr size_t kLineSize = 120;

// The item's lines: the text up to its first NUL cut before each CR LF; text after the last
// CR LF is not a line.
std::vector<std::string> linesOf(const std::vector<BYTE>& buffer) {
    // strnlen stops at the buffer's end, so a reply that fills the buffer without a NUL is not
    // read past it.
    std::string text(reinterpret_cast<const char*>(buffer.data()),
                     strnlen(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
    std::vector<std::string> lines;
    size_t from = 0;
    // Stepping by 2 passes the CR LF itself; two pairs in a row give an empty line.
    for (size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

} // namespace

// Fills the existing journal entries in place and never resizes the list. Entries after the last
// usable line keep what they held before.
BOOL CDeviceLink::ReadJournalItem() {
    const int count = m_pData->GetJournalCount();
    // No entries to read counts as success, and no request is sent.
    if (count < 1)
        return TRUE;
    auto& journal = m_pData->GetJournal();
    if (journal.empty())
        return FALSE;
    std::vector<BYTE> buffer(size_t(count) * kLineSize, 0);
    // The progress step is taken on failure as well as on success, so a request that was sent
    // advances the display once either way.
    if (!ReadWriteDbItem(0, kItemJournal, UINT(buffer.size()), buffer.data())) {
        progressStep();
        return FALSE;
    }
    size_t filled = 0;
    for (const std::string& line : linesOf(buffer)) {
        // The count and the list's size are separate values, so both limit the writes.
        if (filled >= journal.size() || filled >= size_t(count))
            break;
        std::vector<std::string> f;
        SplitFields(line, f, '\t');
        // A short line takes no slot because filled advances only below: if the first line has 3
        // fields and the second 7, the second goes into entry 0.
        if (f.size() < 7)
            continue;
        JOURNALENTRY& e = journal[filled++];
        e.other = f[0];
        // An unreadable time does not discard the line; the other fields are still stored.
        if (!orvia::devconsole::ParseDateTime(f[1], e.start, 1))
            e.start = orvia::devconsole::kInvalidTime;
        e.usage = f[2];
        e.mode = f[3];
        e.pages = f[4];
        e.result = f[5];
        e.code = f[6];
        // Assigned in every case, so a reused entry does not keep an old extra text.
        e.extra = m_pData->HasJournalExtra() && f.size() > 7 ? f[7] : std::string();
    }
    progressStep();
    return TRUE;
}

// Works like ReadJournalItem, with five required fields for each line.
BOOL CDeviceLink::ReadCallerIdItem() {
    const int count = m_pData->GetCallerIdCount();
    if (count < 1)
        return TRUE;
    auto& callers = m_pData->GetCallerIds();
    if (callers.empty())
        return FALSE;
    std::vector<BYTE> buffer(size_t(count) * kLineSize, 0);
    if (!ReadWriteDbItem(0, kItemCallerId, UINT(buffer.size()), buffer.data())) {
        progressStep();
        return FALSE;
    }
    size_t filled = 0;
    for (const std::string& line : linesOf(buffer)) {
        if (filled >= callers.size() || filled >= size_t(count))
            break;
        std::vector<std::string> f;
        SplitFields(line, f, '\t');
        if (f.size() < 5)
            continue;
        CALLERIDENTRY& e = callers[filled++];
        e.name = f[0];
        e.number = f[1];
        // The entry stays in the list with kInvalidTime when its date cannot be parsed.
        if (!orvia::devconsole::ParseDateTime(f[2], e.date, 1))
            e.date = orvia::devconsole::kInvalidTime;
        e.answer = f[3];
        e.status = f[4];
    }
    progressStep();
    return TRUE;
}
