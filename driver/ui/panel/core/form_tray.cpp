/*
 * Keeps the per-tray paper and media choices as a list of 16-byte entries that is read from and
 * written to the printer data as one block. Load replaces the list and then checks it against the
 * user papers, so a paper deleted since the last save does not come back. The edits work on the
 * list in memory alone, and Save is what makes them last. The metric-country test at the end
 * stands apart and shares no state with the list.
 */
#include "driver/ui/panel/core/form_tray.h"

#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/user_paper.h"
#include "platform/base/locale.h"

#include <charconv>
#include <cstring>

namespace orvia::panel {

namespace {
constexpr char kValue[] = "FormTrayEx";
// A value far beyond any tray count is not read whole: it cannot come from this driver.
constexpr DWORD kMaxValueSize = 64 * 1024;
} // namespace

bool CFormTrayEx::Load(const CUserPaper* users) {
    m_entries.clear();
    bool read = false;
    DWORD type = 0, needed = 0;
    // The first call passes no buffer and only asks for the size, so "more data" is the answer
    // that means a value exists.
    if (m_printer && m_printer->get(kValue, &type, nullptr, 0, &needed) == kErrorMoreData &&
        needed > 0 && needed <= kMaxValueSize) {
        std::vector<std::uint8_t> data(needed, 0);
        DWORD got = 0;
        if (m_printer->get(kValue, &type, data.data(), needed, &got) == 0) {
            // A trailing partial entry is dropped: 40 bytes give two entries and the last 8 bytes
            // are ignored.
            m_entries.resize(std::min(got, needed) / sizeof(FORMTRAYENTRY));
            std::memcpy(m_entries.data(), data.data(), m_entries.size() * sizeof(FORMTRAYENTRY));
            read = true;
        }
    }
    ValidateUserPapers(users);
    return read;
}

bool CFormTrayEx::Save() {
    if (!m_printer || m_entries.empty())
        return false;
    return m_printer->set(kValue, kRegBinary, m_entries.data(),
                          DWORD(m_entries.size() * sizeof(FORMTRAYENTRY))) == 0;
}

bool CFormTrayEx::ValidateUserPapers(const CUserPaper* users) {
    bool cleared = false;
    for (auto& e : m_entries) {
        // The id is stored signed, so it is compared as unsigned; -1 counts as 65535, not as a
        // value below the user range. With no list given, every user paper is cleared.
        if (std::uint16_t(e.paper) >= kFirstUserPaperId &&
            !(users && users->FindById(std::uint16_t(e.paper)))) {
            e.paper = 0;
            cleared = true;
        }
    }
    return cleared;
}

// The tray is the key: an entry for the same tray is replaced in place, so setting one twice adds
// no second entry.
void CFormTrayEx::SetEntry(const FORMTRAYENTRY& entry) {
    FORMTRAYENTRY e = entry;
    e.flags = 7;
    for (auto& existing : m_entries) {
        if (existing.tray == e.tray) {
            existing = e;
            return;
        }
    }
    m_entries.push_back(e);
}

const FORMTRAYENTRY* CFormTrayEx::Find(std::uint16_t tray) const {
    for (const auto& e : m_entries)
        if (e.tray == tray)
            return &e;
    return nullptr;
}

void CFormTrayEx::RemoveUninstalled(CInstalledOptions& options) {
    // Walks from the end so that an erase moves only entries already looked at. Trays the options
    // list does not know are kept.
    for (std::size_t i = m_entries.size(); i-- > 0;) {
        const OPTIONENTRY* o = options.Lookup(kOptTray, m_entries[i].tray);
        if (o && !o->installed)
            m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    }
}

int IsMetricCountry() {
    char text[16] = {};
    if (GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, text, sizeof text) <= 0)
        return 0;
    int c = 0;
    if (std::from_chars(text, text + strnlen(text, sizeof text), c).ec != std::errc())
        return 0;
    // The number is the locale's country code: 49 gives 1 (metric), while 1, 52 and 501 give 0.
    return (c == 1 || c == 2 || (c >= 50 && c <= 59) || (c >= 500 && c <= 599)) ? 0 : 1;
}

} // namespace orvia::panel
