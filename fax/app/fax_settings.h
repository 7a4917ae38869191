// The fax program's per-user settings: one cached record, loaded once per run from the
// registry and kept in step by WriteSetting.
#pragma once

#include "platform/base/registry.h"

#include <cstdint>
#include <string>

namespace orvia::faxapp {

struct PCFAXSETTINGS {
    char szTxPath[256];          // documents to send and sent
    char szRxPath[256];          // received documents
    std::int32_t nForward;       // 1: received faxes are forwarded
    char szForwardNum[33];       // number they are forwarded to
    std::int32_t nDelAfterSend;  // 1: the document file goes after sending
    std::int32_t nDispAfterRecv; // 1: a received fax opens in the Viewer
    std::int32_t nStartWinType;  // 1: the log-on start with "-1" is allowed
    char szOcrPath[256];
    char szViewerPath[256];
    std::int32_t nLogX, nLogY, nLogW, nLogH;
    std::int32_t nTreeSelItem; // folder id 8000-8003 shown last
    std::int32_t nSort;        // sort direction
    std::int32_t nSortField;   // sort column
    std::int32_t nSndColWidth[7];
    std::int32_t nRcvColWidth[6];
    std::int32_t nUnsndColWidth[6];
    char szRedialNo[10][33];
    std::int32_t nKeepSendTime;
    std::int32_t nSendTimeMode;
    std::int32_t nSendTime; // minutes after midnight
    char szDeviceName[260];
    std::int32_t nConfirmation;
    char szForwardDevice[260];
};
static_assert(sizeof(PCFAXSETTINGS::szForwardNum) == 33 &&
              sizeof(PCFAXSETTINGS::szRedialNo) == 330);
static_assert(sizeof(PCFAXSETTINGS::szDeviceName) == 260 &&
              sizeof(PCFAXSETTINGS::szForwardDevice) == 260);

inline constexpr const char* kPcfaxKey = "Software\\Arventa\\Orvia\\PCFAX";
inline constexpr const char* kFaxLogKey = "Software\\Arventa\\Orvia\\PCFAX\\FAXLOG";

// WriteSetting's results.
inline constexpr int kSettingWritten = 0;
inline constexpr int kSettingNoKey = -1;
inline constexpr int kSettingNoText = -2;
inline constexpr int kSettingTooLong = -3;
inline constexpr int kSettingWriteFailed = -4;

class FaxSettingsStore {
public:
    // The first call loads the record; later calls return it unchanged.
    PCFAXSETTINGS* LoadSettings();
    // Writes one value below HKCU\subKey by setting id (low 16 bits). The cached member follows
    // only a write that succeeded, so the record never shows a value the registry lacks.
    int WriteSetting(const char* subKey, int id, std::int32_t value, const char* text);
    // A value of the given type from key, else from the same path under HKLM once the log key's
    // path is known. A value of another type, a DWORD of another size or a text without its
    // terminator within size bytes counts as missing.
    LONG QuerySetting(HKEY key, const char* name, DWORD type, void* buffer, DWORD size);
    // The full path of an existing folder; FALSE for a missing folder or a path that does not
    // fit size bytes with its terminator.
    static BOOL ResolveFolderPath(const char* text, char* buffer, DWORD size);

private:
    void ReadDword(HKEY key, const char* name, std::int32_t* member, std::int32_t fallback);
    void ReadText(HKEY key, const char* name, char* member, DWORD size);

    PCFAXSETTINGS m_settings{};
    bool m_loaded{false};
    std::string m_machinePath; // empty until the log key was opened
};

} // namespace orvia::faxapp
