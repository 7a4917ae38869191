// CDeviceLink: the handle, the retry rule, the write series and the read and write kinds.
#include "remote/devconsole/device_link.h"

#include "common/ConvChar.h"
#include "common/DeviceCodePages.h"
#include "platform/base/text.h"
#include "platform/base/timing.h"

#include <algorithm>
#include <cstring>

using namespace orvia::devconsole;

// The host and the data are kept as plain pointers and must outlive the link; the function table
// is copied. No device is touched here: the first transfer opens the handle.
CDeviceLink::CDeviceLink(LinkHost* host, const DevmanApi& api, CDeviceData* data)
    : m_pHost(host), m_api(api), m_pData(data) {}

CDeviceLink::~CDeviceLink() {
    if (m_hDevice != INVALID_HANDLE_VALUE && m_api.close)
        m_api.close(m_hDevice);
}

BOOL CDeviceLink::OpenDevice() {
    const std::string name = m_pHost && m_pHost->deviceName ? m_pHost->deviceName() : "";
    m_hDevice = m_api.open ? m_api.open(name.c_str()) : INVALID_HANDLE_VALUE;
    return m_hDevice != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

BOOL CDeviceLink::ReadWriteDbItem(int op, UINT item, UINT length, BYTE* buffer) {
    if (op != 0 && op != 1) {
        m_nLastResult = kNoDevice;
        return FALSE;
    }
    // The handle is opened on the first transfer and then kept. A failed open is reported as
    // kNoDevice at once, without the retries below.
    if (m_hDevice == INVALID_HANDLE_VALUE && !OpenDevice()) {
        m_nLastResult = kNoDevice;
        return FALSE;
    }
    // Up to four attempts, each failed one followed by half a second of waiting, so an item that
    // keeps failing holds the caller for at least two seconds. DEVMAN_ERR_NODEVICE ends the loop
    // at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_nLastResult = op == 0 ? m_api.readDBItem(m_hDevice, item, buffer, length)
                                : m_api.writeDBItem(m_hDevice, item, buffer, length);
        if (m_nLastResult == DEVMAN_OK)
            return TRUE;
        if (m_nLastResult == DEVMAN_ERR_NODEVICE)
            break;
        Sleep(500);
    }
    // Only a write names its item; a failed read leaves the earlier value standing.
    if (op == 1)
        m_nFailedItem = item;
    return FALSE;
}

BOOL CDeviceLink::WriteSeries(int flag) {
    if (m_hDevice == INVALID_HANDLE_VALUE && !OpenDevice())
        return FALSE;
    // Cleared at the start, so that after the series GetFailedItem speaks of this series alone.
    if (flag == 0)
        m_nFailedItem = 0;
    return m_api.writeDevconsole(m_hDevice, flag) == DEVMAN_OK ? TRUE : FALSE;
}

BOOL CDeviceLink::endSeries(bool failed) {
    // A series that failed part-way is never sent: the device keeps all its items.
    return !failed && WriteSeries(1) ? TRUE : FALSE;
}

// The item routines call this whatever kind is running; it counts only while kind 8 has the dialog
// up.
void CDeviceLink::progressStep() {
    if (m_bProgressShown && m_pHost && m_pHost->progress)
        m_pHost->progress(++m_nProgress, m_nProgressRange);
}

void CDeviceLink::headerError() {
    if (m_pHost && m_pHost->headerError)
        m_pHost->headerError(kHeaderError);
}

// Every kind needs the SYS counts and the character table, so the information item is read first;
// kind 6 reads it anew each time. The tables are not sized here: AllocateData has to run between
// kind 6 and the list reads, which fail on an empty table when the device reports entries.
BOOL CDeviceLink::ReadDeviceData(int kind) {
    if ((kind == 6 || !m_bInfoRead) && !ReadDeviceInfo())
        return FALSE;
    switch (kind) {
    case 6:
        return TRUE;
    case 1:
        return ReadOneTouchItem();
    case 2:
        return ReadDirectoryItem();
    case 3:
        return ReadSetupItem();
    case 4:
        return ReadJournalItem();
    case 5:
        return ReadCallerIdItem();
    case 8:
        m_bProgressShown = 1;
        // One step to begin with and one for each list that has entries: with one-touch keys and a
        // directory but no journal or caller-ID list the range is 1 + 1 + 1 = 3.
        m_nProgressRange = 1 + (m_pData->GetOneTouchCount() > 0) +
                           (m_pData->GetDirectoryCount() > 0) + (m_pData->GetJournalCount() > 0) +
                           (m_pData->GetCallerIdCount() > 0);
        m_nProgress = 0;
        // Position 1 appears before the first item is asked for, as the device may take long to
        // answer.
        progressStep();
        [[fallthrough]];
    case 0: {
        // The first failure ends the chain, and the items after it keep what they held.
        BOOL ok = ReadOneTouchItem() && ReadDirectoryItem() && ReadSetupItem() &&
                  ReadJournalItem() && ReadCallerIdItem();
        // Reached after a failure too, so the dialog is closed either way. The flag must drop, or
        // a later read of a single kind would move a closed dialog.
        if (m_bProgressShown) {
            if (m_pHost && m_pHost->progress)
                m_pHost->progress(0, 0);
            m_bProgressShown = 0;
        }
        return ok;
    }
    default:
        return FALSE;
    }
}

// Each routine sends a series of its own, so kind 0 is not one unit: when the directory fails, the
// one-touch keys are already in the device.
BOOL CDeviceLink::WriteDeviceData(int kind) {
    if (!m_bInfoRead && !ReadDeviceInfo())
        return FALSE;
    switch (kind) {
    case 0:
        return WriteOneTouchKeys() && WriteDirectory() && WriteSetupItems();
    case 1:
        return WriteOneTouchKeys();
    case 2:
        return WriteDirectory();
    case 3:
        return WriteSetupItems();
    case 9:
        return WriteClockItem();
    default:
        return FALSE;
    }
}

int CDeviceLink::ConvertDeviceText(int mode, char* text, int length) {
    if (!text || length <= 0)
        return 0;
    auto src = reinterpret_cast<unsigned char*>(text);
    CConvChar conv(m_codeTable);
    if (mode == 1) {
        // Room for three PC bytes for each device byte and an ending zero: a field of 10 bytes
        // gets 31.
        std::vector<BYTE> out(3 * size_t(length) + 1, 0);
        int r = conv.WKTCStoMBCS(src, unsigned(length), out.data(), out.size());
        std::string converted(reinterpret_cast<char*>(out.data()));
        // The PC text may be longer: it is cut before a character that would not fit.
        size_t n = orvia::base::truncatedUtf8Length(converted, size_t(length));
        // Clearing first leaves no old bytes behind a shorter text. A text that fills the field
        // has no ending zero.
        std::memset(text, 0, size_t(length));
        std::memcpy(text, converted.data(), n);
        return r;
    }
    std::vector<BYTE> out(size_t(length) + 1, 0);
    int r = conv.MBCStoWKTCS(src, unsigned(length), out.data());
    std::memcpy(text, out.data(), size_t(length));
    return r;
}

// The field ends at its first zero or at its width, so one without a zero does not run into the
// next.
std::string CDeviceLink::toPc(const BYTE* field, size_t width) {
    std::vector<BYTE> src(field, field + strnlen(reinterpret_cast<const char*>(field), width));
    std::vector<BYTE> out(3 * src.size() + 1, 0);
    CConvChar conv(m_codeTable);
    conv.WKTCStoMBCS(src.data(), unsigned(src.size()), out.data(), out.size());
    return reinterpret_cast<char*>(out.data());
}

// The width is applied to the converted bytes, and no ending zero is returned; the callers copy
// the result into a buffer already filled with zeros.
std::vector<BYTE> CDeviceLink::toDevice(const std::string& text, size_t width) {
    std::vector<BYTE> src(text.begin(), text.end());
    std::vector<BYTE> out(src.size() + 1, 0);
    CConvChar conv(m_codeTable);
    conv.MBCStoWKTCS(src.data(), unsigned(src.size()), out.data());
    out.resize(std::min(width, strnlen(reinterpret_cast<char*>(out.data()), out.size())));
    return out;
}

BOOL CDeviceLink::CheckCodePage() {
    const int type = m_pData->GetCodeType();
    if (type < 0 || type > 59)
        return FALSE;
    const UINT cp = DeviceCodePageOf(type);
    // UTF-8 text holds every character a device table can give.
    return cp == 0 || cp == GetACP() || GetACP() == 65001 ? TRUE : FALSE;
}

// A field counts only when a separator ends it: "a,b,c" split at commas adds a and b, and "a,b,c,"
// adds all three. Empty fields are kept, so positions hold, and the vector is appended to, not
// cleared.
BOOL CDeviceLink::SplitFields(const std::string& line, std::vector<std::string>& fields,
                              char separator) {
    size_t from = 0;
    for (size_t at; (at = line.find(separator, from)) != std::string::npos; from = at + 1)
        fields.push_back(toPc(reinterpret_cast<const BYTE*>(line.data()) + from, at - from));
    return TRUE;
}
