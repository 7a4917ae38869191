// CDeviceLink's fixed-layout items: device information (0xE023), one-touch keys and broadcast
// lists (0xE022; written as 0x8000 + 16 i, 0xF000 + i, 0xF100 + j) and the directory (0xE021;
// written as 0x1000 + 16 i). Changed flags are cleared only once the series has reached the
// device, so a failed write loses no edit.
#include "remote/devconsole/device_link.h"

#include "platform/base/text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UINT kItemInfo = 0xE023, kItemOneTouch = 0xE022, kItemDirectory = 0xE021;
// Each part follows its header, and two bytes lie between parts: 7 + 128 + 2 = 137 for [CODE],
// whose 8 header bytes put the table at 145; 145 + 512 + 2 = 659 for [CHAR], whose list then
// starts at 667.
constexpr size_t kInfoSize = 1024, kSysAt = 7, kCodeAt = 145, kCharAt = 667;

// False also when the header would reach past the buffer, so a computed offset can be passed
// without a check.
bool header(const std::vector<BYTE>& b, size_t at, const char* text) {
    const size_t n = std::strlen(text);
    return at + n <= b.size() && std::memcmp(b.data() + at, text, n) == 0;
}

std::string fieldText(const BYTE* p, size_t width) {
    return std::string(reinterpret_cast<const char*>(p),
                       strnlen(reinterpret_cast<const char*>(p), width));
}

// The first `characters` whole characters of a PC text.
std::string firstCharacters(const std::string& text, int characters) {
    size_t at = 0;
    for (int n = 0; n < characters && at < text.size(); ++n) {
        int len = orvia::base::utf8SequenceLength(static_cast<unsigned char>(text[at]));
        // A byte that starts no valid sequence counts as one character, which keeps the loop
        // moving. A sequence cut off at the end can push the position past the text, hence the min
        // below.
        at += size_t(len > 0 ? len : 1);
    }
    return text.substr(0, std::min(at, text.size()));
}

} // namespace

BOOL CDeviceLink::ReadDeviceInfo() {
    std::vector<BYTE> b(kInfoSize, 0);
    if (!ReadWriteDbItem(0, kItemInfo, UINT(kInfoSize), b.data()))
        return FALSE;
    if (!header(b, 0, "[SYS]\r\n") || !header(b, 137, "[CODE]\r\n") ||
        !header(b, 659, "[CHAR]\r\n")) {
        headerError();
        return FALSE;
    }
    // The record is checked before anything of it is taken: a refused one changes nothing.
    if (!m_pData->ValidateSysRecord(b.data() + kSysAt)) {
        // The read itself succeeded, so the result is replaced; otherwise the error report would
        // show success.
        m_nLastResult = kMemory;
        return FALSE;
    }
    // Low byte first: the bytes 34 12 (hex) give 0x1234.
    for (int i = 0; i < 256; ++i)
        m_codeTable[i] = WORD(b[kCodeAt + 2 * size_t(i)] | b[kCodeAt + 2 * size_t(i) + 1] << 8);
    // Must follow the table loop, since toPc converts through m_codeTable.
    m_pData->SetCharList(toPc(b.data() + kCharAt, 256));
    // Set only at the very end: after a failed first read, the next read or write asks for the
    // information again.
    m_bInfoRead = 1;
    return TRUE;
}

BOOL CDeviceLink::ReadOneTouchItem() {
    const int k = m_pData->GetOneTouchCount();
    if (k <= 0)
        return TRUE;
    const int n = m_pData->GetNameLength(), t = m_pData->GetNumberLength();
    auto& keys = m_pData->GetOneTouchKeys();
    if (n + 1 <= 0 || t + 1 <= 0 || keys.empty())
        return FALSE;
    // Negative counts become 0 here, as they would turn into huge sizes in the sums below.
    const int b = std::max(m_pData->GetBroadcastCount(), 0);
    const int m = std::max(m_pData->GetMemberCount(), 0);
    // A record is the name and the number, each with an ending zero, and two more bytes. With n =
    // 16 and t = 32 it takes 17 + 33 + 2 = 52 bytes; 22 keys then put [BC] at 7 + 1144 + 2 = 1153,
    // and three lists of 20 members put [BCMAN] at 1153 + 6 + 126 + 2 = 1287.
    const size_t r = size_t(n + t + 4);
    const size_t bcAt = 7 + size_t(k) * r + 2;
    const size_t manualAt = bcAt + 6 + size_t(b) * (2 * size_t(m) + 2) + 2;
    std::vector<BYTE> buf(manualAt + 9 + size_t(m) * size_t(t + 3) + 2, 0);
    if (!ReadWriteDbItem(0, kItemOneTouch, UINT(buf.size()), buf.data())) {
        progressStep();
        return FALSE;
    }
    if (!header(buf, 0, "[ONE]\r\n")) {
        headerError();
        return FALSE;
    }
    for (int i = 0; i < k && size_t(i) < keys.size(); ++i) {
        const BYTE* e = buf.data() + 7 + size_t(i) * r;
        // Only the name goes through the character table; the number is taken byte for byte.
        m_pData->SetOneTouchKey(i, toPc(e, size_t(n + 1)), fieldText(e + n + 1, size_t(t + 1)));
    }
    if (!header(buf, bcAt, "[BC]\r\n")) {
        headerError();
        return FALSE;
    }
    // Each list is 2 m bytes of member codes; the two bytes after it are stepped over and not
    // passed on.
    for (int i = 0; i < b; ++i)
        m_pData->SetBroadcastMembers(i, buf.data() + bcAt + 6 + size_t(i) * (2 * size_t(m) + 2),
                                     2 * m);
    if (b > 0) {
        // Asked only after the lists above are stored. The [BCMAN] header is demanded only in this
        // case; without manual members its absence is no error.
        if (m_pData->HasManualMembers()) {
            if (!header(buf, manualAt, "[BCMAN]\r\n")) {
                headerError();
                return FALSE;
            }
            for (int j = 0; j < m; ++j)
                m_pData->SetManualNumber(
                    j, fieldText(buf.data() + manualAt + 9 + size_t(j) * size_t(t + 3),
                                 size_t(t + 1)));
        } else {
            m_pData->ClearManualNumbers();
        }
    }
    progressStep();
    return TRUE;
}

BOOL CDeviceLink::ReadDirectoryItem() {
    const int d = m_pData->GetDirectoryCount();
    if (d <= 0)
        return TRUE;
    const int n = m_pData->GetNameLength(), t = m_pData->GetNumberLength();
    auto& entries = m_pData->GetDirectory();
    if (n + 1 < 2 || t + 1 <= 1 || entries.empty())
        return FALSE;
    // The same record layout as the one-touch keys: with n = 16 and t = 32, 300 entries make a
    // buffer of 7 + 15600 + 2 = 15609 bytes.
    const size_t r = size_t(n + t + 4);
    std::vector<BYTE> buf(7 + size_t(d) * r + 2, 0);
    if (!ReadWriteDbItem(0, kItemDirectory, UINT(buf.size()), buf.data())) {
        progressStep();
        return FALSE;
    }
    if (!header(buf, 0, "[DIR]\r\n")) {
        headerError();
        return FALSE;
    }
    for (int i = 0; i < d && size_t(i) < entries.size(); ++i) {
        const BYTE* e = buf.data() + 7 + size_t(i) * r;
        m_pData->SetDirectoryEntry(i, toPc(e, size_t(n + 1)), fieldText(e + n + 1, size_t(t + 1)));
    }
    progressStep();
    return TRUE;
}

BOOL CDeviceLink::WriteOneTouchKeys() {
    const int n = m_pData->GetNameLength(), t = m_pData->GetNumberLength();
    const int m = std::max(m_pData->GetMemberCount(), 0);
    auto& keys = m_pData->GetOneTouchKeys();
    // Held to the table's size, because the second loop indexes keys without a further check.
    const int b = std::min(std::max(m_pData->GetBroadcastCount(), 0), int(keys.size()));
    if (n < 0 || t < 0)
        return FALSE;
    // Written records lack the two extra bytes of the read layout: n = 16 and t = 32 give 50
    // bytes, with the number at offset 17.
    std::vector<BYTE> buf(size_t(n + t + 2));
    // A fresh series, so items left pending by an earlier write that failed are not sent along.
    WriteSeries(0);
    std::vector<size_t> written;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].changed != 1)
            continue;
        std::fill(buf.begin(), buf.end(), 0);
        // Cut twice: to n whole characters of PC text, then to n bytes of device code. The byte at
        // n stays zero and ends the name.
        std::vector<BYTE> name = toDevice(firstCharacters(keys[i].name, n), size_t(n));
        std::copy(name.begin(), name.end(), buf.begin());
        std::string number = keys[i].number.substr(0, size_t(t));
        std::copy(number.begin(), number.end(), buf.begin() + n + 1);
        // Key 3 is item 0x8030. Leaving here sends nothing, and all changed flags stay set for
        // another try.
        if (!ReadWriteDbItem(1, 0x8000 + 16 * UINT(i), UINT(buf.size()), buf.data()))
            return FALSE;
        written.push_back(i);
    }
    bool failed = false;
    for (int i = 0; i < b; ++i) {
        ONETOUCHKEY& key = keys[size_t(i)];
        if (key.changed != 1)
            continue;
        // Members the key does not have stay zero, so the list goes out at full length whatever
        // the vector holds.
        std::vector<BYTE> list(2 * size_t(m) + 1, 0);
        for (int j = 0; j < m && size_t(j) < key.members.size(); ++j) {
            list[2 * size_t(j)] = BYTE(key.members[size_t(j)]);
            list[2 * size_t(j) + 1] = BYTE(key.members[size_t(j)] >> 8);
        }
        if (!ReadWriteDbItem(1, 0xF000 + UINT(i), UINT(list.size()), list.data())) {
            failed = true; // the other lists are still appended; nothing is sent
            continue;
        }
        // The manual numbers are one set for the device, taken from the last list's key: with
        // three lists they go out only when key 2 has changed.
        if (i == b - 1 && !WriteManualNumbers(i, m))
            failed = true;
    }
    // With no key changed this still sends a series, an empty one.
    if (!endSeries(failed))
        return FALSE;
    for (size_t i : written)
        keys[i].changed = 0;
    return TRUE;
}

BOOL CDeviceLink::WriteManualNumbers(int list, int count) {
    ONETOUCHKEY* key = m_pData->GetOneTouchKey(list);
    const int t = m_pData->GetNumberLength();
    if (!key || t < 0)
        return FALSE;
    BOOL ok = TRUE;
    // All slots are written, those without a number as zeros, so numbers removed here do not live
    // on in the device. A failure does not stop the loop, but the caller then withholds the whole
    // series.
    for (int j = 0; j < count; ++j) {
        std::vector<BYTE> buf(size_t(t + 1), 0);
        if (size_t(j) < key->manual.size()) {
            std::string number = key->manual[size_t(j)].substr(0, size_t(t));
            std::copy(number.begin(), number.end(), buf.begin());
        }
        if (!ReadWriteDbItem(1, 0xF100 + UINT(j), UINT(buf.size()), buf.data()))
            ok = FALSE;
    }
    return ok;
}

BOOL CDeviceLink::WriteDirectory() {
    const int n = m_pData->GetNameLength(), t = m_pData->GetNumberLength();
    auto& entries = m_pData->GetDirectory();
    if (n < 0 || t < 0)
        return FALSE;
    std::vector<BYTE> buf(size_t(n + t + 2));
    WriteSeries(0);
    std::vector<size_t> written;
    for (size_t d = 0; d < entries.size(); ++d) {
        if (entries[d].changed != 1)
            continue;
        std::fill(buf.begin(), buf.end(), 0);
        std::vector<BYTE> name = toDevice(firstCharacters(entries[d].name, n), size_t(n));
        std::copy(name.begin(), name.end(), buf.begin());
        std::string number = entries[d].number.substr(0, size_t(t));
        std::copy(number.begin(), number.end(), buf.begin() + n + 1);
        // Entry 299 is item 0x1000 + 4784 = 0x22B0, well below the one-touch items at 0x8000.
        if (!ReadWriteDbItem(1, 0x1000 + 16 * UINT(d), UINT(buf.size()), buf.data()))
            return FALSE;
        written.push_back(d);
    }
    // No failure can be pending here, as a failed append has already returned.
    if (!endSeries(false))
        return FALSE;
    for (size_t d : written)
        entries[d].changed = 0;
    return TRUE;
}
