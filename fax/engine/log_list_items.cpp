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

// The kind decides which member pointer of a SortColumn is followed: Date and Duration use the
// time, Number and Text the string.
enum class Kind { Date, Duration, Number, Text };

// A record field filled to its full width has no terminator, so the length is bounded by the
// width.
std::string fieldText(const char* field, size_t width) {
    return std::string(field, strnlen(field, width));
}

std::string decimal(std::int32_t v) {
    return std::to_string(v);
}

int sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// mbrtowc works in the calling thread's current locale, so that is switched for the loop and put
// back before returning. A null locale makes uselocale change nothing, and the text is then read
// in whatever locale the thread has.
std::wstring wide(const std::string& text, locale_t loc) {
    std::wstring out;
    std::mbstate_t state{};
    const char* p = text.data();
    size_t left = text.size();
    locale_t old = uselocale(loc);
    while (left > 0) {
        wchar_t c = 0;
        // Three results need the fallback: 0 for a null byte, which would otherwise advance by
        // nothing and loop forever, -1 for an invalid byte and -2 for a character cut off at the
        // end. In UTF-8 a lone last byte 0xE9 gives -2 and becomes the wide character 0xE9. The
        // state is reset because it may hold half a character.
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
    // Made once at the first call and kept for the life of the program, so later changes to the
    // environment are not seen. It is null when neither locale can be made, and LogTextKey::make
    // handles that case.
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

// Only hours, minutes and seconds count, in that order, and the date part is ignored: 0:59:10
// sorts before 1:00:00.
int compareDurations(const LOGDATETIME& a, const LOGDATETIME& b) {
    auto ta = std::tie(a.hour, a.minute, a.second);
    auto tb = std::tie(b.hour, b.minute, b.second);
    return ta < tb ? -1 : tb < ta ? 1 : 0;
}

// The items hold their numbers as text, so they are converted back: "9" sorts before "10", which a
// text comparison would reverse. Text that does not start with a number counts as 0.
int compareNumbers(const std::string& a, const std::string& b) {
    const long x = std::atol(a.c_str()), y = std::atol(b.c_str());
    return x < y ? -1 : x > y ? 1 : 0;
}

// An index outside the table gives 0, an id that no sort table contains, so the two items then
// compare as equal.
unsigned idOfColumn(const unsigned* table, size_t count, int column) {
    return column >= 0 && size_t(column) < count ? table[column] : 0;
}

// How an item sorts by a column: the column's header id, the kind of its value and where the
// value stands in the item (a text's collation keys by their index).
template <class Item> struct SortColumn {
    unsigned id;
    Kind kind;
    std::string Item::*text;
    LOGDATETIME Item::*time;
    // Index into the item's m_keys, used by Text columns alone; the other kinds leave it 0.
    size_t key;
};

// Compares two items by the column with the header id; 0 for a column that does not sort.
template <class Item, size_t N, size_t K>
int compareByColumn(const SortColumn<Item> (&columns)[N], unsigned id, const Item& a,
                    const std::array<LogTextKey, K>& aKeys, const Item& b,
                    const std::array<LogTextKey, K>& bKeys) {
    for (const SortColumn<Item>& c : columns) {
        if (c.id != id)
            continue;
        switch (c.kind) {
        case Kind::Date:
            return compareDates(a.*c.time, b.*c.time);
        case Kind::Duration:
            return compareDurations(a.*c.time, b.*c.time);
        case Kind::Number:
            return compareNumbers(a.*c.text, b.*c.text);
        case Kind::Text:
            // The texts go along with the keys because a key not yet made is built from its text
            // here, then reused by later comparisons of the same item.
            return aKeys[c.key].Compare(a.*c.text, bKeys[c.key], b.*c.text);
        }
    }
    return 0;
}

using Sent = CSendLogData;
using Received = CRecvLogData;
using Outbox = CUnsendLogData;
// Each Text row needs a key index of its own, below the size of the class's m_keys and in the
// order noted there. Two columns sharing an index would share one cached key, and the second would
// sort by the first one's text.
constexpr SortColumn<Sent> kSentSorts[] = {
    {8100, Kind::Date, nullptr, &Sent::m_date, 0},
    {8101, Kind::Text, &Sent::m_strName, nullptr, 0},
    {8103, Kind::Duration, nullptr, &Sent::m_duration, 0},
    {8104, Kind::Text, &Sent::m_strNumber, nullptr, 1},
    {8105, Kind::Number, &Sent::m_strPages, nullptr, 0},
    {8106, Kind::Text, &Sent::m_strSubject, nullptr, 2},
    {8107, Kind::Number, &Sent::m_strResult, nullptr, 0},
};
// These items have just two keys, sender 0 and subject 1, so the subject's index differs from the
// 2 it has in the other tables.
constexpr SortColumn<Received> kReceivedSorts[] = {
    {8100, Kind::Date, nullptr, &Received::m_date, 0},
    {8106, Kind::Text, &Received::m_strSubject, nullptr, 1},
    {8107, Kind::Number, &Received::m_strResult, nullptr, 0},
    {8108, Kind::Text, &Received::m_strSender, nullptr, 0},
    {8110, Kind::Duration, nullptr, &Received::m_duration, 0},
    {8111, Kind::Number, &Received::m_strPages, nullptr, 0},
};
// The status sorts by its numeric value. Start, end and retries are held by the item but have no
// row here.
constexpr SortColumn<Outbox> kOutboxSorts[] = {
    {8100, Kind::Date, nullptr, &Outbox::m_date, 0},
    {8101, Kind::Text, &Outbox::m_strName, nullptr, 0},
    {8104, Kind::Text, &Outbox::m_strNumber, nullptr, 1},
    {8105, Kind::Number, &Outbox::m_strPages, nullptr, 0},
    {8106, Kind::Text, &Outbox::m_strSubject, nullptr, 2},
    {8119, Kind::Number, &Outbox::m_strStatus, nullptr, 0},
};

// The counterpart of fieldText: the rest of the field is zeroed, and a text that reaches the width
// is cut and gets no terminator. With width 4, "ab" becomes a, b, 0, 0 and "abcdef" becomes a, b,
// c, d.
void copyToField(char* field, const std::string& text, int width) {
    if (!field || width <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(width));
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size_t(width) - n);
}

} // namespace

namespace orvia::faxengine {

// Builds both keys anew for each call, which suits a single comparison; a sort should keep a
// LogTextKey with each item instead.
int CompareLogText(const std::string& a, const std::string& b) {
    LogTextKey ka, kb;
    return ka.Compare(a, kb, b);
}

namespace {

// wcsxfrm turns a text into one whose plain character-by-character comparison gives the locale's
// collation order, so the costly part is done once per text.
std::wstring transformed(const std::wstring& text, locale_t loc) {
    std::wstring out(text.size() * 4 + 16, L'\0');
    size_t n = wcsxfrm_l(out.data(), text.c_str(), out.size(), loc);
    // The result is the length needed without the terminator; when it does not fit, the buffer's
    // content is unusable and the call is repeated. For a text of 5 characters the buffer holds
    // 36; a result of 40 leads to a second call with 41.
    if (n >= out.size()) {
        out.assign(n + 1, L'\0');
        n = wcsxfrm_l(out.data(), text.c_str(), out.size(), loc);
    }
    out.resize(n);
    return out;
}

} // namespace

// Const, with mutable members, because items are compared through const references. The key is not
// tied to the text it came from: once made it stays, so an item's text must not change after its
// first comparison.
void LogTextKey::make(const std::string& text) const {
    locale_t loc = userLocale();
    std::wstring exact = wide(text, loc);
    // Without a locale there is neither case folding nor collation: both keys are the plain wide
    // text and the order is by character code.
    if (!loc) {
        m_exact = m_folded = exact;
    } else {
        std::wstring folded = exact;
        // Lower case has to come before the transformation, whose result is a sort key and no
        // longer letters.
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
    // The folded keys decide first and the exact ones only break a tie: "Anna" and "anna" are
    // equal when folded, so their order comes from the exact keys. sign reduces the string
    // comparison's result to -1, 0 or 1.
    const int folded = sign(m_folded.compare(other.m_folded));
    return folded != 0 ? folded : sign(m_exact.compare(other.m_exact));
}

} // namespace orvia::faxengine

// Defines the two static helpers alike for each item class; a null target is ignored.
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

// The column is the position in the list view, not a header id; idOfColumn translates it through
// kSentColumns. A missing other item compares as equal.
int CSendLogData::Compare(const CSendLogData* o, int column) const {
    if (!o)
        return 0;
    return compareByColumn(kSentSorts, idOfColumn(kSentColumns, std::size(kSentColumns), column),
                           *this, m_keys, *o, o->m_keys);
}

// The condition comes from the caller, not from the record. Pages and result become decimal text,
// which compareNumbers turns back into numbers when sorting.
CRecvLogData::CRecvLogData(const RECEIVELOGRECORD& r, std::int32_t condition, LogItemOwner owner)
    : m_date(r.date), m_strSender(fieldText(r.senderInfo, sizeof r.senderInfo)),
      m_strSubject(fieldText(r.subject, sizeof r.subject)),
      m_strFile(fieldText(r.fileName, sizeof r.fileName)), m_duration(r.duration),
      m_strPages(decimal(r.pages)), m_strResult(decimal(r.result)), m_nCondition(condition),
      m_owner(owner) {}

// Positions mean other columns here than in the sent log: column 3 is id 8110, the duration, where
// the sent log has the subject.
int CRecvLogData::Compare(const CRecvLogData* o, int column) const {
    if (!o)
        return 0;
    return compareByColumn(kReceivedSorts,
                           idOfColumn(kReceivedColumns, std::size(kReceivedColumns), column), *this,
                           m_keys, *o, o->m_keys);
}

CUnsendLogData::CUnsendLogData(const UNSENDLOGRECORD& r, LogItemOwner owner)
    : m_date(r.date), m_start(r.start), m_end(r.end), m_strName(fieldText(r.name, sizeof r.name)),
      m_strNumber(fieldText(r.recipientNumber, sizeof r.recipientNumber)),
      m_strFile(fieldText(r.fileName, sizeof r.fileName)),
      m_strSubject(fieldText(r.subject, sizeof r.subject)), m_strPages(decimal(r.pages)),
      m_strRetries(decimal(r.retries)), m_strStatus(decimal(r.status)), m_owner(owner) {}

// Works like the other two with the outbox's tables: column 5 gives id 8119, which compares
// m_strStatus as a number.
int CUnsendLogData::Compare(const CUnsendLogData* o, int column) const {
    if (!o)
        return 0;
    return compareByColumn(kOutboxSorts,
                           idOfColumn(kOutboxColumns, std::size(kOutboxColumns), column), *this,
                           m_keys, *o, o->m_keys);
}
