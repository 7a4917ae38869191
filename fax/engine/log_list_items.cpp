// The log list items: values taken from the records, and the comparison by header string id.
#include "fax/engine/log_list_items.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <locale.h>
#include <tuple>

#include "fax/engine/log_time.h"

using namespace orvia::faxengine;

namespace {

enum class Kind { Date, Duration, Number, Text };

std::string fieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

std::string decimal(std::int32_t v) {
    return std::to_string(v);
}

int sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

std::wstring wide(const std::string& text, locale_t loc) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = text.data();
    size_t left = text.size();
    locale_t old = uselocale(loc);
    while (left > 0) {
        wchar_t c = 0;
        size_t n = std::mbrtowc(&c, p, left, &state);
        if (n == 0 || n == size_t(-1) || n == size_t(-2)) {
            // A byte that is no character of the locale keeps its place as itself.
            c = wchar_t(static_cast<unsigned char>(*p));
            n = 1;
            state = {};
        }
        out.push_back(c);
        p += n;
        left -= n;
    }
    uselocale(old);
    return out;
}

// The user's collation (LC_COLLATE of the environment, UTF-8 text).
locale_t userLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "", nullptr);
        if (!l)
            l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
        return l;
    }();
    return loc;
}

int compareDates(const LOGDATETIME& a, const LOGDATETIME& b) {
    return CompareLogTime(a, b);
}

int compareDurations(const LOGDATETIME& a, const LOGDATETIME& b) {
    auto ta = std::tie(a.hour, a.minute, a.second);
    auto tb = std::tie(b.hour, b.minute, b.second);
    return ta < tb ? -1 : tb < ta ? 1 : 0;
}

int compareNumbers(const std::string& a, const std::string& b) {
    const long x = std::atol(a.c_str()), y = std::atol(b.c_str());
    return x < y ? -1 : x > y ? 1 : 0;
}

unsigned idOfColumn(const unsigned* table, size_t count, int column) {
    return column >= 0 && size_t(column) < count ? table[column] : 0;
}

void copyToField(char* field, const std::string& text, int width) {
    if (!field || width <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(width));
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size_t(width) - n);
}

} // namespace

namespace orvia::faxengine {

int CompareLogText(const std::string& a, const std::string& b) {
    LogTextKey ka, kb;
    return ka.Compare(a, kb, b);
}

namespace {

std::wstring transformed(const std::wstring& text, locale_t loc) {
    std::wstring out(text.size() * 4 + 16, L'\0');
    size_t n = wcsxfrm_l(out.data(), text.c_str(), out.size(), loc);
    if (n >= out.size()) {
        out.assign(n + 1, L'\0');
        n = wcsxfrm_l(out.data(), text.c_str(), out.size(), loc);
    }
    out.resize(n);
    return out;
}

} // namespace

void LogTextKey::make(const std::string& text) const {
    locale_t loc = userLocale();
    std::wstring exact = wide(text, loc);
    if (!loc) {
        m_exact = m_folded = exact;
    } else {
        std::wstring folded = exact;
        for (auto& c : folded)
            c = wchar_t(towlower_l(wint_t(c), loc));
        m_folded = transformed(folded, loc);
        m_exact = transformed(exact, loc);
    }
    m_made = true;
}

int LogTextKey::Compare(const std::string& text, const LogTextKey& other,
                        const std::string& otherText) const {
    if (!m_made)
        make(text);
    if (!other.m_made)
        other.make(otherText);
    const int folded = sign(m_folded.compare(other.m_folded));
    return folded != 0 ? folded : sign(m_exact.compare(other.m_exact));
}

} // namespace orvia::faxengine

#define LOG_ITEM_FIELD_HELPERS(Class)                                                              \
    void Class::CopyToField(char* field, const std::string& text, int width) {                     \
        copyToField(field, text, width);                                                           \
    }                                                                                              \
    void Class::DateTimeToLog(const LogDateTime& value, LOGDATETIME* target) {                     \
        if (target)                                                                                \
            *target = value;                                                                       \
    }

LOG_ITEM_FIELD_HELPERS(CSendLogData)
LOG_ITEM_FIELD_HELPERS(CRecvLogData)
LOG_ITEM_FIELD_HELPERS(CUnsendLogData)

CSendLogData::CSendLogData(const SENDLOGRECORD& r, LogItemOwner owner)
    : m_date(r.date), m_strName(fieldText(r.name, sizeof r.name)),
      m_strRecipientInfo(fieldText(r.recipientInfo, sizeof r.recipientInfo)),
      m_strNumber(fieldText(r.recipientNumber, sizeof r.recipientNumber)),
      m_strFile(fieldText(r.fileName, sizeof r.fileName)),
      m_strSubject(fieldText(r.subject, sizeof r.subject)), m_duration(r.duration),
      m_strPages(decimal(r.pages)), m_strResult(decimal(r.result)), m_nUnsendKey(r.unsendKey),
      m_owner(owner) {}

int CSendLogData::Compare(const CSendLogData* o, int column) const {
    if (!o)
        return 0;
    switch (idOfColumn(kSentColumns, std::size(kSentColumns), column)) {
    case 8100:
        return compareDates(m_date, o->m_date);
    case 8101:
        return m_keys[0].Compare(m_strName, o->m_keys[0], o->m_strName);
    case 8103:
        return compareDurations(m_duration, o->m_duration);
    case 8104:
        return m_keys[1].Compare(m_strNumber, o->m_keys[1], o->m_strNumber);
    case 8105:
        return compareNumbers(m_strPages, o->m_strPages);
    case 8106:
        return m_keys[2].Compare(m_strSubject, o->m_keys[2], o->m_strSubject);
    case 8107:
        return compareNumbers(m_strResult, o->m_strResult);
    default:
        return 0;
    }
}

CRecvLogData::CRecvLogData(const RECEIVELOGRECORD& r, std::int32_t condition, LogItemOwner owner)
    : m_date(r.date), m_strSender(fieldText(r.senderInfo, sizeof r.senderInfo)),
      m_strSubject(fieldText(r.subject, sizeof r.subject)),
      m_strFile(fieldText(r.fileName, sizeof r.fileName)), m_duration(r.duration),
      m_strPages(decimal(r.pages)), m_strResult(decimal(r.result)), m_nCondition(condition),
      m_owner(owner) {}

int CRecvLogData::Compare(const CRecvLogData* o, int column) const {
    if (!o)
        return 0;
    switch (idOfColumn(kReceivedColumns, std::size(kReceivedColumns), column)) {
    case 8100:
        return compareDates(m_date, o->m_date);
    case 8106:
        return m_keys[1].Compare(m_strSubject, o->m_keys[1], o->m_strSubject);
    case 8107:
        return compareNumbers(m_strResult, o->m_strResult);
    case 8108:
        return m_keys[0].Compare(m_strSender, o->m_keys[0], o->m_strSender);
    case 8110:
        return compareDurations(m_duration, o->m_duration);
    case 8111:
        return compareNumbers(m_strPages, o->m_strPages);
    default:
        return 0;
    }
}

CUnsendLogData::CUnsendLogData(const UNSENDLOGRECORD& r, LogItemOwner owner)
    : m_date(r.date), m_start(r.start), m_end(r.end), m_strName(fieldText(r.name, sizeof r.name)),
      m_strNumber(fieldText(r.recipientNumber, sizeof r.recipientNumber)),
      m_strFile(fieldText(r.fileName, sizeof r.fileName)),
      m_strSubject(fieldText(r.subject, sizeof r.subject)), m_strPages(decimal(r.pages)),
      m_strRetries(decimal(r.retries)), m_strStatus(decimal(r.status)), m_owner(owner) {}

int CUnsendLogData::Compare(const CUnsendLogData* o, int column) const {
    if (!o)
        return 0;
    switch (idOfColumn(kOutboxColumns, std::size(kOutboxColumns), column)) {
    case 8100:
        return compareDates(m_date, o->m_date);
    case 8101:
        return m_keys[0].Compare(m_strName, o->m_keys[0], o->m_strName);
    case 8104:
        return m_keys[1].Compare(m_strNumber, o->m_keys[1], o->m_strNumber);
    case 8105:
        return compareNumbers(m_strPages, o->m_strPages);
    case 8106:
        return m_keys[2].Compare(m_strSubject, o->m_keys[2], o->m_strSubject);
    case 8119:
        return compareNumbers(m_strStatus, o->m_strStatus);
    default:
        return 0;
    }
}
