/*
 * Loads the PC-fax and log settings into one PCFAXSETTINGS kept by the store, and writes single
 * settings back by number. LoadSettings fills the struct once and then hands out the same pointer.
 * WriteSetting finds a setting's name and member through FindSlot, writes the current user's
 * registry and then updates that struct. Reads go through QuerySetting, which can fall back from
 * the current user's key to the machine's. Registry names appear in both FindSlot and LoadSettings
 * and must agree.
 */
#include "fax/app/fax_settings.h"

#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "platform/base/errors.h"
#include "platform/base/files.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace orvia::faxapp {
namespace {

// Copies text into a fixed member, cut so that the terminator always fits.
void CopyText(char* member, std::size_t size, const char* text) {
    // strncpy writes no terminator when the text reaches its limit; clearing the whole member
    // first supplies it and leaves no old bytes behind the text.
    std::memset(member, 0, size);
    std::strncpy(member, text, size - 1);
}

// Where one setting goes: its registry name with dword for a number, or with member and the length
// limits for a text. A text slot may have no member, and then only the registry changes.
struct SettingSlot {
    std::string name;
    bool text{false};
    std::size_t maxLength{0}; // longest text accepted
    bool needsText{false};    // an empty text is refused too
    std::int32_t* dword{nullptr};
    char* member{nullptr};
    std::size_t memberSize{0};
};

// In the order of the four members from nLogX on; the load and the write both pair name i with
// member i.
constexpr const char* kLogPlacement[] = {"LOG_X", "LOG_Y", "LOG_W", "LOG_H"};

std::string ColumnName(const char* prefix, int column) {
    char name[32];
    // Two digits with a leading zero: column 1 of LOG_SND_COL is LOG_SND_COL01.
    std::snprintf(name, sizeof name, "%s%02d", prefix, column);
    return name;
}

bool FindSlot(PCFAXSETTINGS& s, int id, std::int32_t value, SettingSlot* slot) {
    auto dword = [&](const std::string& name, std::int32_t* member) {
        *slot = SettingSlot{name, false, 0, false, member, nullptr, 0};
        return true;
    };
    // Texts are limited to what their member holds with its terminator.
    auto text = [&](const char* name, char* member, std::size_t size, bool needsText) {
        *slot = SettingSlot{name, true, size - 1, needsText, nullptr, member, size};
        return true;
    };
    switch (id) {
    case 15:
        return dword("DELAFTERSEND", &s.nDelAfterSend);
    case 21:
        return dword("STARTWINTYPE", &s.nStartWinType);
    case 40:
        return dword("FORWARD", &s.nForward);
    case 41:
        return text("FORWARDNUM", s.szForwardNum, sizeof s.szForwardNum, false);
    case 42:
        return dword("DISPAFTERRECV", &s.nDispAfterRecv);
    case 70:
        return text("DEVICENAME", s.szDeviceName, sizeof s.szDeviceName, true);
    case 72:
        return text("FORWARDDEVICE", s.szForwardDevice, sizeof s.szForwardDevice, true);
    case 104:
        return dword("LOG_TREESELITEM", &s.nTreeSelItem);
    case 105:
        return dword("LOG_SORT", &s.nSort);
    // LoadSettings reads the same spelling, LOG_SORTFILED; changing it in one place alone would
    // lose the stored value.
    case 106:
        return dword("LOG_SORTFILED", &s.nSortField);
    // The value picks the name here and is not stored itself: value 3 with a text writes
    // REDIALNO3.
    case 304:
        *slot = SettingSlot{
            std::string("REDIALNO") + char('0' + value), true, 255, false, nullptr, nullptr, 0};
        return true;
    case 323:
        return dword("TSTSVFLG", &s.nKeepSendTime);
    case 324:
        return dword("TSTMODE", &s.nSendTimeMode);
    case 325:
        return dword("TSTIME", &s.nSendTime);
    default:
        break;
    }
    if (id >= 100 && id <= 103)
        return dword(kLogPlacement[id - 100], &(&s.nLogX)[id - 100]);
    // Ids start at 107, column names at 1 and the array at 0: 107 is LOG_SND_COL01 with index 0,
    // and 113 is LOG_SND_COL07 with index 6.
    if (id >= 107 && id <= 113)
        return dword(ColumnName("LOG_SND_COL", id - 106), &s.nSndColWidth[id - 107]);
    if (id >= 120 && id <= 125)
        return dword(ColumnName("LOG_RCV_COL", id - 119), &s.nRcvColWidth[id - 120]);
    if (id >= 130 && id <= 135)
        return dword(ColumnName("LOG_UNSND_COL", id - 129), &s.nUnsndColWidth[id - 130]);
    return false;
}

LONG QueryTyped(HKEY key, const char* name, DWORD type, void* buffer, DWORD size) {
    if (key == nullptr)
        return ERROR_FILE_NOT_FOUND;
    DWORD found = REG_NONE;
    DWORD length = 0;
    // The first query takes only the type and length, so a value of the wrong kind is refused
    // before its data is read.
    LONG status = RegQueryValueEx(key, name, nullptr, &found, nullptr, &length);
    if (status != ERROR_SUCCESS)
        return status;
    const bool isText = found == REG_SZ || found == REG_EXPAND_SZ;
    if (type == REG_DWORD ? (found != REG_DWORD || length != 4) : !isText)
        return ERROR_INVALID_DATA;
    // The extra byte gives a text stored without a terminator room for one at data[used].
    std::vector<BYTE> data(length + 1, 0);
    status = RegQueryValueEx(key, name, nullptr, &found, data.data(), &length);
    if (status != ERROR_SUCCESS)
        return status;
    if (type != REG_DWORD) {
        const std::size_t used = strnlen(reinterpret_cast<const char*>(data.data()), length);
        // The terminator must fit too: a 4-byte buffer takes 3 characters, and a text of 4 is
        // refused, not cut.
        if (used >= size)
            return ERROR_MORE_DATA;
        length = DWORD(used + 1);
        data[used] = 0;
    }
    std::memcpy(buffer, data.data(), length);
    return ERROR_SUCCESS;
}

} // namespace

LONG FaxSettingsStore::QuerySetting(HKEY key, const char* name, DWORD type, void* buffer,
                                    DWORD size) {
    LONG status = QueryTyped(key, name, type, buffer, size);
    // Any failure goes on to the machine key, a wrong type or an overlong text as well as a
    // missing value.
    if (status == ERROR_SUCCESS || m_machinePath.empty())
        return status;
    HKEY machine = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, m_machinePath.c_str(), 0, KEY_READ, &machine) !=
        ERROR_SUCCESS)
        return status;
    status = QueryTyped(machine, name, type, buffer, size);
    RegCloseKey(machine);
    return status;
}

BOOL FaxSettingsStore::ResolveFolderPath(const char* text, char* buffer, DWORD size) {
    if (text == nullptr || *text == 0 || buffer == nullptr || size == 0)
        return FALSE;
    const DWORD attributes = GetFileAttributes(text);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FALSE;
    std::vector<char> full(4096);
    const DWORD length = GetFullPathName(text, DWORD(full.size()), full.data(), nullptr);
    // GetFullPathName returns the size it needs when its buffer is too small, which the second
    // test catches. A path too long for the caller's buffer is refused, because a cut path would
    // name another folder.
    if (length == 0 || length >= full.size() || length >= size)
        return FALSE;
    CopyText(buffer, size, full.data());
    return TRUE;
}

void FaxSettingsStore::ReadDword(HKEY key, const char* name, std::int32_t* member,
                                 std::int32_t fallback) {
    std::int32_t value = fallback;
    if (QuerySetting(key, name, REG_DWORD, &value, sizeof value) != ERROR_SUCCESS)
        value = fallback;
    *member = value;
}

void FaxSettingsStore::ReadText(HKEY key, const char* name, char* member, DWORD size) {
    std::memset(member, 0, size);
    if (QuerySetting(key, name, REG_SZ, member, size) != ERROR_SUCCESS)
        std::memset(member, 0, size);
}

PCFAXSETTINGS* FaxSettingsStore::LoadSettings() {
    // Later calls skip the registry and return the struct with whatever WriteSetting has changed
    // in it.
    if (m_loaded)
        return &m_settings;
    PCFAXSETTINGS& s = m_settings;
    // Zero to its last byte, padding included: two loads of the same settings are the same bytes.
    std::memset(&s, 0, sizeof s);
    COrvInfo info;
    const CString tx = info.GetPcfaxTxPath();
    // An existing folder is stored as its full path; otherwise the configured text is kept as it
    // is, cut to fit.
    if (!ResolveFolderPath(tx, s.szTxPath, sizeof s.szTxPath))
        CopyText(s.szTxPath, sizeof s.szTxPath, tx);
    const CString rx = info.GetPcfaxRxPath();
    if (!ResolveFolderPath(rx, s.szRxPath, sizeof s.szRxPath))
        CopyText(s.szRxPath, sizeof s.szRxPath, rx);

    HKEY key = nullptr;
    // Creates the key when the user has none yet; its values then read as their fallbacks.
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kPcfaxKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                       nullptr, &key, nullptr) == ERROR_SUCCESS) {
        ReadDword(key, "FORWARD", &s.nForward, 0);
        ReadDword(key, "DISPAFTERRECV", &s.nDispAfterRecv, 0);
        ReadText(key, "FORWARDNUM", s.szForwardNum, sizeof s.szForwardNum);
        ReadDword(key, "DELAFTERSEND", &s.nDelAfterSend, 0);
        ReadDword(key, "STARTWINTYPE", &s.nStartWinType, 0);
        for (int i = 0; i < 10; ++i) {
            const std::string name = std::string("REDIALNO") + char('0' + i);
            ReadText(key, name.c_str(), s.szRedialNo[i], sizeof s.szRedialNo[i]);
        }
        ReadDword(key, "TSTSVFLG", &s.nKeepSendTime, 0);
        ReadDword(key, "TSTMODE", &s.nSendTimeMode, 0);
        ReadDword(key, "TSTIME", &s.nSendTime, 0);
        ReadText(key, "DEVICENAME", s.szDeviceName, sizeof s.szDeviceName);
        ReadText(key, "FORWARDDEVICE", s.szForwardDevice, sizeof s.szForwardDevice);
        ReadDword(key, "CONFIRMATION", &s.nConfirmation, 1);
        RegCloseKey(key);
    }

    char ocr[260] = {};
    DWORD ocrSize = sizeof ocr;
    COrvCfgInfo cfg;
    // On failure szOcrPath stays empty from the clearing above.
    if (cfg.GetOcrPath(ocr, &ocrSize))
        CopyText(s.szOcrPath, sizeof s.szOcrPath, ocr);
    const CString viewer = info.GetInstPath() + "\\Viewer.exe";
    CopyText(s.szViewerPath, sizeof s.szViewerPath, viewer);

    HKEY log = nullptr;
    // Gives QuerySetting the path to try under HKEY_LOCAL_MACHINE for the log values below. This
    // also serves a user without a log key: QueryTyped fails on the null key, and the machine's
    // value is tried next.
    m_machinePath = kFaxLogKey;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kFaxLogKey, 0, KEY_READ, &log) != ERROR_SUCCESS)
        log = nullptr;
    for (int i = 0; i < 4; ++i)
        ReadDword(log, kLogPlacement[i], &(&s.nLogX)[i], 0);
    ReadDword(log, "LOG_SORT", &s.nSort, 0);
    ReadDword(log, "LOG_TREESELITEM", &s.nTreeSelItem, 0);
    ReadDword(log, "LOG_SORTFILED", &s.nSortField, 1);
    for (int i = 0; i < 7; ++i)
        ReadDword(log, ColumnName("LOG_SND_COL", i + 1).c_str(), &s.nSndColWidth[i], 0);
    for (int i = 0; i < 6; ++i)
        ReadDword(log, ColumnName("LOG_RCV_COL", i + 1).c_str(), &s.nRcvColWidth[i], 0);
    for (int i = 0; i < 6; ++i)
        ReadDword(log, ColumnName("LOG_UNSND_COL", i + 1).c_str(), &s.nUnsndColWidth[i], 0);
    if (log != nullptr)
        RegCloseKey(log);
    m_loaded = true;
    return &m_settings;
}

int FaxSettingsStore::WriteSetting(const char* subKey, int id, std::int32_t value,
                                   const char* text) {
    if (subKey == nullptr)
        return kSettingNoKey;
    HKEY key = nullptr;
    char keyClass[] = "PCFAX";
    if (RegCreateKeyEx(HKEY_CURRENT_USER, subKey, 0, keyClass, REG_OPTION_NON_VOLATILE,
                       KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return kSettingNoKey;
    SettingSlot slot;
    int result = kSettingWritten;
    // Only the low 16 bits of id choose the slot, so 0x1000F means 15. An id without a slot writes
    // nothing and still returns kSettingWritten.
    if (!FindSlot(m_settings, id & 0xFFFF, value, &slot)) {
        // Nothing to write.
    } else if (slot.text) {
        const std::size_t length = text ? std::strlen(text) : 0;
        // The checks come before the write, so a refused text leaves registry and struct as they
        // were; the struct changes only once the registry has taken the value.
        if (text == nullptr || (slot.needsText && length == 0))
            result = kSettingNoText;
        else if (length > slot.maxLength)
            result = kSettingTooLong;
        else if (RegSetValueEx(key, slot.name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(text),
                               DWORD(length + 1)) != ERROR_SUCCESS)
            result = kSettingWriteFailed;
        else if (slot.member != nullptr)
            CopyText(slot.member, slot.memberSize, text);
    } else if (RegSetValueEx(key, slot.name.c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value),
                             sizeof value) != ERROR_SUCCESS) {
        result = kSettingWriteFailed;
    } else {
        *slot.dword = value;
    }
    RegCloseKey(key);
    return result;
}

} // namespace orvia::faxapp
