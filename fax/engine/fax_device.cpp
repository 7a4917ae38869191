// CFaxDevice: requests to the fax device through the device link, one handle per operation.
#include "fax/engine/fax_device.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "common/ConvChar.h"
#include "common/DeviceCodePages.h"
#include "devicelink/devpicker/devpicker.h"
#include "fax/engine/engine_strings.h"
#include "fax/engine/fax_document.h"
#include "platform/base/module.h"
#include "platform/base/text.h"
#include "platform/base/timing.h"

using namespace orvia::faxengine;

namespace {

constexpr DWORD kItemSystem = 0xE023, kItemOneTouch = 0xE022, kItemDirectory = 0xE021;
// In the 1024 bytes of the system item the 128-byte record takes bytes 7 to 134 and the table of
// 256 two-byte values takes 145 to 656.
constexpr DWORD kSystemItemSize = 1024, kSystemAt = 7, kTableAt = 145;
// The device manager takes at most this many destinations a call.
constexpr int kMaxDestinations = 100;

// Reads a little-endian value byte by byte, so the offset need not be aligned. The result is
// signed: bytes FF FF give -1, and a caller that wants 65535 must cast.
std::int16_t field16(const BYTE* record, int at) {
    return std::int16_t(record[at] | record[at + 1] << 8);
}

// Opens a handle for one operation and closes it on every path.
class Session {
public:
    // Works on the object's own handle member by reference, so methods called during the operation
    // find the open handle there. Sessions must not be nested: the inner one would replace the
    // handle and leave it invalid for the outer one.
    Session(const DevmanApi& api, HANDLE& handle, const char* name) : m_api(api), m_handle(handle) {
        m_handle = m_api.open(name);
    }
    ~Session() {
        if (ok())
            m_api.close(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    bool ok() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    const DevmanApi& m_api;
    HANDLE& m_handle;
};

} // namespace

namespace orvia::faxengine {

UINT DeviceCodePage(int codeType) {
    return DeviceCodePageOf(codeType);
}

BOOL CodePageUsable(int codeType, UINT ansiCodePage) {
    if (codeType < 0 || codeType > 49)
        return FALSE;
    // A code page of 0 passes on every PC; another one must equal the PC's. For example, 932 is
    // refused on a PC with 1252 and accepted on one with 932 or 65001.
    UINT cp = DeviceCodePage(codeType);
    // UTF-8 text holds every character a device table can give.
    return cp == 0 || cp == ansiCodePage || ansiCodePage == 65001 ? TRUE : FALSE;
}

} // namespace orvia::faxengine

// The function table is copied, but the host is only pointed to and must outlive this object. A
// null host is allowed; the methods test for it.
CFaxDevice::CFaxDevice(FaxDeviceHost* host, const DevmanApi& api) : m_pHost(host), m_api(api) {}

void CFaxDevice::SetRecords(BYTE* systemRecord, std::vector<DIALENTRY>* dialEntries,
                            std::vector<DIRENTRY>* dirEntries) {
    // The three records stay the caller's. They are swapped under the lock, so a read running on
    // the other thread finishes with the set it began with.
    std::lock_guard lock(m_lock);
    m_pSystemRecord = systemRecord;
    m_pDialEntries = dialEntries;
    m_pDirEntries = dirEntries;
}

// Only a null name falls back to the current setting; an empty string is passed on as it is.
std::string CFaxDevice::nameOr(LPCSTR deviceName) const {
    if (deviceName)
        return deviceName;
    return m_pHost ? m_pHost->currentDeviceName() : std::string();
}

BOOL CFaxDevice::Open(LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    m_hDevice = m_api.open(deviceName);
    return m_hDevice != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

BOOL CFaxDevice::Close() {
    std::lock_guard lock(m_lock);
    // With no handle open this does nothing and still reports TRUE, so a second Close is harmless.
    if (m_hDevice != INVALID_HANDLE_VALUE)
        m_api.close(m_hDevice);
    m_hDevice = INVALID_HANDLE_VALUE;
    return TRUE;
}

BOOL CFaxDevice::ReadDBItem(int write, DWORD item, DWORD length, BYTE* buffer, LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    // A write request becomes item -1, which readItem turns down with kNoDevice.
    return readItem(write ? DWORD(-1) : item, length, buffer, deviceName);
}

// Callers hold the lock. The outcome stays in m_nLastResult, where callers find the reason for a
// FALSE.
BOOL CFaxDevice::readItem(DWORD item, DWORD length, BYTE* buffer, LPCSTR deviceName) {
    const std::string name = nameOr(deviceName);
    Session s(m_api, m_hDevice, name.c_str());
    if (!s.ok() || item == DWORD(-1) || !buffer) { // writing is refused
        m_nLastResult = kNoDevice;
        return FALSE;
    }
    // Up to four tries with half a second after each failed one, so a device that keeps failing
    // holds the lock for at least two seconds. A missing device ends the loop at once, since
    // waiting would not help.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_nLastResult = m_api.readDBItem(m_hDevice, item, buffer, length);
        if (m_nLastResult == DEVMAN_OK)
            return TRUE;
        if (m_nLastResult == DEVMAN_ERR_NODEVICE)
            return FALSE;
        Sleep(500);
    }
    return FALSE;
}

BOOL CFaxDevice::ReadCharsetInfo(LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    if (!m_pSystemRecord) {
        m_nLastResult = kNoDevice;
        return FALSE;
    }
    // Reads into a buffer of its own, so a failed read leaves the previous system record and
    // character table whole.
    std::vector<BYTE> item;
    try {
        item.assign(kSystemItemSize, 0);
    } catch (const std::bad_alloc&) {
        m_nLastResult = kMemory;
        return FALSE;
    }
    // A failed read keeps the link's own result: "no answer" (1) is what starts the address
    // notice for a network device, "busy" (2) another box.
    if (!readItem(kItemSystem, kSystemItemSize, item.data(), deviceName))
        return FALSE;
    std::memcpy(m_pSystemRecord, item.data() + kSystemAt, 128);
    std::memcpy(m_charTable, item.data() + kTableAt, sizeof m_charTable);
    m_bTableLoaded = true;
    return TRUE;
}

// Kind 6 always reads the system record afresh; the other kinds do so only while no character
// table is loaded, because names cannot be converted without one. Kinds 1 and 2 read one list, 0
// both, and 8 both with progress shown. The nested calls lock again, which the recursive mutex
// permits.
BOOL CFaxDevice::ReadDeviceSettings(int kind, LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    if ((kind == 6 || !m_bTableLoaded) && !ReadCharsetInfo(deviceName))
        return FALSE;
    auto progress = [&](int position, int range) {
        if (m_pHost && m_pHost->progress)
            m_pHost->progress(position, range);
    };
    switch (kind) {
    case 1:
        return ReadDialEntries();
    case 2:
        return ReadDialEntries2();
    case 6:
        return TRUE;
    case 8: {
        // The range is the number of lists that hold entries, 0 to 2. Setting m_nProgress to 1
        // also switches on the reports in the two list readers, which stay silent while it is
        // negative.
        m_nProgressRange = (field16(m_pSystemRecord, 46) > 0) + (field16(m_pSystemRecord, 54) > 0);
        m_nProgress = 1;
        progress(m_nProgress, m_nProgressRange);
        [[fallthrough]];
    }
    case 0: {
        // A failure in the first list skips the second. The progress is closed either way, and
        // only if kind 8 opened it.
        BOOL ok = ReadDialEntries() && ReadDialEntries2();
        if (m_nProgress >= 0)
            progress(0, 0);
        m_nProgress = -1;
        return ok;
    }
    default:
        return FALSE;
    }
}

std::string CFaxDevice::toPc(const BYTE* field, size_t width) {
    // The field may fill its whole width without a terminator, so the length is bounded by the
    // width.
    std::vector<BYTE> src(field, field + strnlen(reinterpret_cast<const char*>(field), width));
    // Room for three bytes per device byte plus a final zero: a name of 10 bytes gets 31.
    std::vector<BYTE> out(3 * src.size() + 1, 0);
    CConvChar conv(m_charTable);
    conv.WKTCStoMBCS(src.data(), unsigned(src.size()), out.data(), out.size());
    return reinterpret_cast<char*>(out.data());
}

// Writes at most width bytes and no terminator. A shorter text ends properly only because the
// callers pass zeroed records.
void CFaxDevice::toDevice(const std::string& text, char* field, size_t width) {
    std::vector<BYTE> src(text.begin(), text.end());
    std::vector<BYTE> out(src.size() + 1, 0);
    CConvChar conv(m_charTable);
    conv.MBCStoWKTCS(src.data(), unsigned(src.size()), out.data());
    std::memcpy(field, out.data(),
                std::min(width, strnlen(reinterpret_cast<char*>(out.data()), out.size())));
}

BOOL CFaxDevice::ReadDialEntries() {
    std::lock_guard lock(m_lock);
    if (!m_pSystemRecord)
        return FALSE;
    // C is the number of one-touch entries, G the number of groups and M the members per group; L
    // and N are the name and number field widths, one more than the lengths in the record. With no
    // entries the method succeeds and leaves the list as it was.
    const int C = field16(m_pSystemRecord, 46);
    if (C <= 0)
        return TRUE;
    const int G = field16(m_pSystemRecord, 48), M = field16(m_pSystemRecord, 52);
    const int L = field16(m_pSystemRecord, 56) + 1;
    // Taken as unsigned so that a negative length turns into a large one and is refused by the
    // limit below. G may not exceed C, because the groups are stored in the first G entries of the
    // list.
    const unsigned numberLength = std::uint16_t(field16(m_pSystemRecord, 58));
    if (!m_pDialEntries || L <= 0 || numberLength >= 32767 || G < 0 || M < 0 || G > C)
        return FALSE;
    const int N = int(numberLength) + 1;
    auto& list = *m_pDialEntries;
    if (list.size() < size_t(C))
        return FALSE; // the application's table holds fewer entries than the device
    const size_t entry = size_t(L + N + 2);
    // The 28 covers the tags of 7, 6 and 9 bytes and three gaps of 2. With C=2, L=17, N=21, G=1
    // and M=3 an entry is 40 bytes and the size is 80+8+69+28=185. The [BC] tag is then at 89, the
    // group at 95, [BCMAN] at 105 and the manual numbers from 114.
    const size_t size =
        size_t(C) * entry + size_t(G) * (2 * size_t(M) + 2) + size_t(M) * (size_t(N) + 2) + 28;
    std::vector<BYTE> buf(size, 0);
    if (!readItem(kItemOneTouch, DWORD(size), buf.data(), nullptr))
        return FALSE;
    if (std::memcmp(buf.data(), "[ONE]\r\n", 7) != 0)
        return FALSE;
    for (int i = 0; i < C; ++i) {
        const BYTE* e = buf.data() + 7 + size_t(i) * entry;
        list[size_t(i)].name = toPc(e, size_t(L));
        // Numbers are copied byte for byte; only names go through the character table.
        list[size_t(i)].number.assign(reinterpret_cast<const char*>(e + L),
                                      strnlen(reinterpret_cast<const char*>(e + L), size_t(N)));
        list[size_t(i)].flag = 0;
    }
    size_t at = size_t(C) * entry + 9;
    // Names and numbers are already stored by now, so a FALSE from here on does not mean the list
    // is unchanged.
    if (std::memcmp(buf.data() + at, "[BC]\r\n", 6) != 0)
        return FALSE;
    at += 6;
    for (int g = 0; g < G; ++g) {
        auto& members = list[size_t(g)].members;
        members.resize(size_t(M));
        for (int m = 0; m < M; ++m)
            members[size_t(m)] = field16(buf.data(), int(at + 2 * size_t(m)));
        at += 2 * size_t(M) + 2;
    }
    at += 2;
    if (G > 0) {
        // Manual numbers belong to the last group alone. Their section is expected only when that
        // group's first member is not zero; otherwise the cleared list stays empty, with nothing
        // left from an earlier read.
        auto& last = list[size_t(G) - 1];
        last.memberNames.clear();
        if (M > 0 && last.members[0] != 0) {
            if (std::memcmp(buf.data() + at, "[BCMAN]\r\n", 9) != 0)
                return FALSE;
            at += 9;
            for (int m = 0; m < M; ++m) {
                const char* p = reinterpret_cast<const char*>(buf.data() + at);
                last.memberNames.emplace_back(p, strnlen(p, size_t(N)));
                at += size_t(N) + 2;
            }
        }
    }
    if (m_nProgress >= 0 && m_pHost && m_pHost->progress)
        m_pHost->progress(++m_nProgress, m_nProgressRange);
    return TRUE;
}

BOOL CFaxDevice::ReadDialEntries2() {
    std::lock_guard lock(m_lock);
    if (!m_pSystemRecord)
        return FALSE;
    // The second list follows the pattern of the first without groups: D entries of L+N+2 bytes,
    // starting at byte 7. For D=100 and 40-byte entries the request is 4009 bytes.
    const int D = field16(m_pSystemRecord, 54);
    if (D <= 0)
        return TRUE;
    const int L = field16(m_pSystemRecord, 56) + 1;
    const unsigned numberLength = std::uint16_t(field16(m_pSystemRecord, 58));
    if (!m_pDirEntries || L <= 0 || numberLength >= 32767 || m_pDirEntries->size() < size_t(D))
        return FALSE;
    const int N = int(numberLength) + 1;
    const size_t entry = size_t(L + N + 2);
    std::vector<BYTE> buf(size_t(D) * entry + 9, 0);
    if (!readItem(kItemDirectory, DWORD(buf.size()), buf.data(), nullptr))
        return FALSE;
    for (int i = 0; i < D; ++i) {
        const BYTE* e = buf.data() + 7 + size_t(i) * entry;
        auto& d = (*m_pDirEntries)[size_t(i)];
        d.name = toPc(e, size_t(L));
        d.number.assign(reinterpret_cast<const char*>(e + L),
                        strnlen(reinterpret_cast<const char*>(e + L), size_t(N)));
        d.flag = 0;
    }
    if (m_nProgress >= 0 && m_pHost && m_pHost->progress)
        m_pHost->progress(++m_nProgress, m_nProgressRange);
    return TRUE;
}

// Returns the converter's result, which is not the number of bytes left in the buffer after a cut.
int CFaxDevice::ConvertText(int kind, char* text, int length) {
    std::lock_guard lock(m_lock);
    if (!text || length <= 0)
        return 0;
    auto src = reinterpret_cast<unsigned char*>(text);
    CConvChar conv(m_charTable);
    if (kind == 1) {
        std::vector<BYTE> out(3 * size_t(length) + 1, 0);
        int r = conv.WKTCStoMBCS(src, unsigned(length), out.data(), out.size());
        // The converted text can be longer than the buffer it must go back into. If 4 bytes become
        // two UTF-8 characters of 3 bytes each, n starts at 4, steps back to 3 and keeps the first
        // character whole.
        size_t n =
            std::min(size_t(length), strnlen(reinterpret_cast<char*>(out.data()), out.size()));
        // A cut never splits a character.
        while (n > 0 && n < out.size() && (out[n] & 0xC0) == 0x80)
            --n;
        // Clears what remains of the longer old text. A result that fills all length bytes has no
        // terminator, so the caller must go by the length.
        std::memset(text, 0, size_t(length));
        std::memcpy(text, out.data(), n);
        return r;
    }
    std::vector<BYTE> out(size_t(length) + 1, 0);
    int r = conv.MBCStoWKTCS(src, unsigned(length), out.data());
    std::memcpy(text, out.data(), size_t(length));
    return r;
}

BOOL CFaxDevice::IsDeviceCodePageUsable() {
    std::lock_guard lock(m_lock);
    if (!m_pSystemRecord)
        return FALSE;
    // GetACP gives the ANSI code page of this PC, against which the device's code type is tested.
    return CodePageUsable(field16(m_pSystemRecord, 26), GetACP());
}

// Appends to the list without clearing it, and takes only pieces that a separator ends: "A;B;"
// with ";" gives A and B, while "A;B" gives A. An empty separator adds nothing and still returns
// TRUE.
BOOL CFaxDevice::SplitText(LPCSTR text, std::vector<std::string>& list, LPCSTR separator) {
    if (!text)
        return FALSE;
    std::string t(text), sep(separator ? separator : "");
    if (sep.empty())
        return TRUE;
    size_t from = 0, at;
    while ((at = t.find(sep, from)) != std::string::npos) {
        std::string piece = t.substr(from, at - from);
        ConvertText(1, piece.data(), int(piece.size()));
        // Going through c_str drops the zeros that ConvertText leaves behind a piece that became
        // shorter.
        list.emplace_back(piece.c_str());
        from = at + sep.size();
    }
    return TRUE;
}

BOOL CFaxDevice::status(DWORD kind, BYTE answer[4], bool busyTest, LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    const std::string name = nameOr(deviceName);
    Session s(m_api, m_hDevice, name.c_str());
    if (!s.ok() || !answer) {
        m_nLastResult = kNoDevice;
        return FALSE;
    }
    LONG r = m_api.getDeviceStatus(m_hDevice, kind, answer);
    if (r != DEVMAN_OK) {
        m_nLastResult = r;
        return FALSE;
    }
    // The link itself succeeded here, so the answer bytes are filled even though the caller gets
    // FALSE and kBusy.
    if (busyTest && answer[0] != 0) {
        m_nLastResult = kBusy;
        return FALSE;
    }
    m_nLastResult = DEVMAN_OK;
    return TRUE;
}

BOOL CFaxDevice::GetDeviceStatus(BYTE answer[4]) {
    return status(0, answer, true, nullptr);
}

// A nonzero first byte is no failure here, unlike in GetDeviceStatus; the caller judges the
// answer.
BOOL CFaxDevice::GetDeviceStatus2(BYTE answer[4], LPCSTR deviceName) {
    return status(2, answer, false, deviceName);
}

LONG CFaxDevice::SendFax(BYTE* block, DWORD length, DWORD* sentLength, const UNSENDLOGRECORD* job) {
    std::lock_guard lock(m_lock);
    // The flags are the four bytes at 48 to 51, hence the minimum of 52.
    if (!block || length < 52 || !sentLength || !job || !m_pHost)
        return m_nLastResult = kNoDevice;
    std::uint32_t flags = 0;
    std::memcpy(&flags, block + 48, 4);
    const std::string device(job->deviceName, strnlen(job->deviceName, sizeof job->deviceName));
    // Points the object at the host's record, and the read below fills it together with the
    // character table that toDevice needs. This has to come before the Session further down, since
    // the read opens and closes the same handle member.
    m_pSystemRecord = m_pHost->systemRecord;
    ReadDeviceSettings(6, device.c_str()); // the send goes on whatever this gives

    std::vector<TELPLACEINFO> places;
    const std::string listFile(job->listFile, strnlen(job->listFile, sizeof job->listFile));
    if (listFile.empty()) {
        TELPLACEINFO p{};
        toDevice(std::string(job->name, strnlen(job->name, sizeof job->name)), p.name,
                 sizeof p.name);
        std::memcpy(p.number, job->recipientNumber,
                    strnlen(job->recipientNumber, sizeof job->recipientNumber));
        places.push_back(p);
    } else {
        // The device's own limit, cut to what one call takes: 120 becomes 100, and 30 stays 30.
        int room = field16(m_pSystemRecord, 52);
        if (room <= 0)
            return m_nLastResult = kNoDevice;
        room = std::min(room, kMaxDestinations);
        std::ifstream in(listFile);
        if (!in)
            return m_nLastResult = kNoDevice;
        std::string name, number;
        // The file holds pairs of lines, a name and then its number. A last name without a number
        // line ends the loop and gets no destination.
        while (int(places.size()) < room && std::getline(in, name) && std::getline(in, number)) {
            // A carriage return left at the end of a line would otherwise become part of the name
            // or number sent.
            for (std::string* line : {&name, &number})
                if (!line->empty() && line->back() == '\r')
                    line->pop_back();
            TELPLACEINFO p{};
            std::memcpy(p.number, number.data(), std::min(number.size(), sizeof p.number));
            toDevice(name, p.name, sizeof p.name);
            places.push_back(p);
        }
    }
    // Opened only after the destinations are ready, so no handle is held while the list file is
    // read.
    Session s(m_api, m_hDevice, device.c_str());
    if (!s.ok())
        return m_nLastResult = kNoDevice;
    // The destinations go first and on the same handle as the document. This call reports only
    // success or failure, so its failure is given as kNoDevice.
    if (!m_api.setFaxDest(m_hDevice, places.data(), DWORD(places.size()), flags))
        return m_nLastResult = kNoDevice;
    m_nLastResult = m_api.sendPcFax(m_hDevice, block, length);
    if (m_nLastResult == DEVMAN_OK) {
        // The list is deleted only once the device has taken the document; after a failure it
        // remains for another try. An error in deleting is ignored, as the fax has already gone
        // out.
        if (!listFile.empty()) {
            std::error_code ec;
            std::filesystem::remove(listFile, ec);
        }
        *sentLength = length;
    }
    return m_nLastResult;
}

LONG CFaxDevice::ReceiveFax(BYTE* buffer, DWORD* length) {
    std::lock_guard lock(m_lock);
    if (!buffer || !length)
        return m_nLastResult = kNoDevice;
    // Opened with a null name instead of the device setting, as AnswerReceivedFax does too.
    Session s(m_api, m_hDevice, nullptr);
    if (!s.ok())
        return m_nLastResult = kNoDevice;
    // The caller's buffer must hold kReceiveBufferSize bytes: the document lies at the front and
    // its length in the four bytes at kReceiveCapacity. The caller's length is set only on
    // success.
    m_nLastResult = m_api.recvPcFax(m_hDevice, buffer, DWORD(kReceiveBufferSize));
    if (m_nLastResult == DEVMAN_OK) {
        DWORD n = 0;
        std::memcpy(&n, buffer + kReceiveCapacity, 4);
        if (n > kReceiveCapacity) {
            if (m_api.recvPcFaxDone) // refused here: the device keeps it
                m_api.recvPcFaxDone(m_hDevice, FALSE);
            return m_nLastResult = kNoDevice;
        }
        *length = n;
        LONG kept = m_nLastResult;
        // Must run before the Session ends, because RefreshCharTable uses the handle already open
        // and opens none itself. Its own failure does not spoil the receive.
        RefreshCharTable();
        m_nLastResult = kept;
    }
    return m_nLastResult;
}

LONG CFaxDevice::AnswerReceivedFax(BOOL stored) {
    std::lock_guard lock(m_lock);
    // This function may be absent from the table, and calling an empty std::function would throw.
    if (!m_api.recvPcFaxDone)
        return m_nLastResult = kNoDevice;
    Session s(m_api, m_hDevice, nullptr);
    if (!s.ok())
        return m_nLastResult = kNoDevice;
    return m_nLastResult = m_api.recvPcFaxDone(m_hDevice, stored);
}

// Makes a single try and touches neither m_nLastResult nor the system record. Outside a running
// operation there is normally no open handle, and it returns FALSE.
BOOL CFaxDevice::RefreshCharTable() {
    std::lock_guard lock(m_lock);
    if (m_hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    std::vector<BYTE> item(kSystemItemSize, 0);
    if (m_api.readDBItem(m_hDevice, kItemSystem, item.data(), kSystemItemSize) != DEVMAN_OK)
        return FALSE;
    std::memcpy(m_charTable, item.data() + kTableAt, sizeof m_charTable);
    m_bTableLoaded = true;
    return TRUE;
}

LONG CFaxDevice::RequestManualReceive(LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    // Set beforehand, so a handle that cannot be opened is reported with this code and not with
    // kNoDevice.
    m_nLastResult = DEVMAN_ERR_INVALIDARG;
    const std::string name = nameOr(deviceName);
    Session s(m_api, m_hDevice, name.c_str());
    if (s.ok())
        m_nLastResult = m_api.manualRecvRequest(m_hDevice);
    return m_nLastResult;
}

LONG CFaxDevice::GetDeviceInfo(BYTE answer[12], LPCSTR deviceName) {
    std::lock_guard lock(m_lock);
    const std::string name = nameOr(deviceName);
    Session s(m_api, m_hDevice, name.c_str());
    if (!s.ok() || !answer)
        return m_nLastResult = kNoDevice;
    // The 12 has to match the caller's array, whose size is lost because an array parameter is
    // only a pointer.
    return m_nLastResult = m_api.getDevInfo(m_hDevice, answer, 12, 0x34, 0x2A);
}

// Does not take the lock, so an open selection window does not hold up a transfer on the other
// thread.
int CFaxDevice::SelectFaxDevice(HWND parent, std::string* name, LPCSTR current) {
    if (!name)
        return -1;
    if (m_pHost && m_pHost->waitCursor)
        m_pHost->waitCursor(true);
    // Puts the cursor back on every return below, including those for a missing library.
    struct CursorBack {
        FaxDeviceHost* host;
        ~CursorBack() {
            if (host && host->waitCursor)
                host->waitCursor(false);
        }
    } back{m_pHost};
    HMODULE module = LoadLibrary("devpicker.DLL");
    using Select = int (*)(HWND, orvia::devlink::DEVSELECTINFO*, const char*);
    auto select = module ? orvia::base::procAs<Select>(module, "SelectPrnDevice_FaxOnly") : nullptr;
    if (!select) {
        if (module)
            FreeLibrary(module);
        if (m_pHost && m_pHost->showMessage)
            m_pHost->showMessage(orvia::faxengine::ids::kPickerMissing, true);
        return -1;
    }
    std::vector<BYTE> record(800, 0);
    char currentName[1040] = {};
    std::string now = current ? std::string(current) : nameOr(nullptr);
    // One byte less than the array is copied, so a longer name is cut and the last zero remains as
    // terminator.
    std::strncpy(currentName, now.c_str(), sizeof currentName - 1);
    int result = select(parent, reinterpret_cast<orvia::devlink::DEVSELECTINFO*>(record.data()),
                        currentName);
    // The library can go now, because the record with the chosen name is this method's own memory.
    FreeLibrary(module);
    const char* chosen = reinterpret_cast<const char*>(record.data());
    *name = result == 0 ? std::string(chosen, strnlen(chosen, 256)) : std::string();
    return result;
}

// Returns 0 for result 1 of the selection as well, after the message, with no name written. A
// caller that needs a device must therefore check the setting, not just this result.
int CFaxDevice::EnsureFaxDeviceSelected(HWND parent) {
    if (!m_pHost)
        return kNoDevice;
    std::string name = m_pHost->currentDeviceName();
    if (name.empty()) {
        int r = SelectFaxDevice(parent, &name, nullptr);
        if (r == 1 && m_pHost->showMessage)
            m_pHost->showMessage(orvia::faxengine::ids::kNoDeviceChosen, false);
        if (r != 0 && r != 1)
            return kNoDevice;
    }
    // Written, the choice is the setting every later use reads.
    if (!name.empty() && m_pHost->writeDeviceName)
        m_pHost->writeDeviceName(name);
    return 0;
}

int CFaxDevice::GetInstalledFaxDeviceCount() {
    HMODULE module = LoadLibrary("devpicker.DLL");
    using Count = int (*)(DWORD*);
    auto count =
        module ? orvia::base::procAs<Count>(module, "GetInstallPrinterNumber_FaxOnly") : nullptr;
    if (!count) {
        if (module)
            FreeLibrary(module);
        return -1;
    }
    DWORD n = 0;
    int r = count(&n);
    FreeLibrary(module);
    if (r == 0)
        return int(n);
    // Result 2 of the library counts as no devices and gives 0; other failures are passed on. A
    // missing library or function has already returned -1.
    return r == 2 ? 0 : r;
}
