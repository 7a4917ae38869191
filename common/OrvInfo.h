// COrvInfo: what the installation recorded about the suite (folders, chosen names, OCR and
// viewer programs) and about each installed device model (its Device List entry). Read-only.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/string_array.h"

#include <memory>

class ORVIA_EXPORT COrvInfo {
public:
    COrvInfo();
    // A copy never shares the held printer information: it starts without one.
    COrvInfo(const COrvInfo& other);
    COrvInfo& operator=(const COrvInfo& other);
    virtual ~COrvInfo();

    CString GetInstPath();
    CString GetDefaultPrinterName();
    CString GetTwainName();
    CString GetViewerPath();
    CString GetSupportUrl();
    CString GetCopyright();
    CString GetAppVersionStr();
    CString GetStatwatchPath();
    CString GetPcfaxPath();
    CString GetPcfaxTxPath();
    CString GetPcfaxRxPath();
    DWORD GetViewerType();
    DWORD GetAppLanguage();
    BOOL GetUseDefaultOCR();
    CString GetOcrPath();
    // 0 the OCR program's type library, 1 its App Paths entry, 2 the user's OCRPath; any other
    // number acts as 0.
    CString GetOcrPath(int source);

    CString GetDriverName(const char* printerName);
    BOOL GetDevFaxInfo(const char* printerName);
    BOOL GetDevNetworkInfo(const char* printerName);
    BOOL GetDevDevconsoleInfo(const char* printerName);
    BOOL GetDevBwContrastInfo(const char* printerName);
    BOOL GetDevScanInfo(const char* printerName);
    BOOL GetDevOcrInfo(const char* printerName);
    BOOL IsSupportedModel(const char* name);

    BOOL GetInstFileList(CStringArray* files);
    BOOL SaveAllInfo(const char* fileName);

private:
    struct PrinterInfo;

    CString GetRegString(HKEY root, const char* subKey, const char* valueName);
    BOOL GetPrnInfo2(const char* printerName);
    void DeletePrnInfo2();
    DWORD GetDevKeyValue(const char* printerName, const char* valueName);
    BOOL Is3digit(const CString& text);

    std::unique_ptr<PrinterInfo> m_pPrnInfo2;
};
