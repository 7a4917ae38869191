// COrvCfgInfo: the settings each user makes in the settings program (launcher mode, OCR path,
// the PC's name on the devices, scan notice, save folders, custom applications) and the scan
// settings per destination. Every getter of a missing value computes the default (defaults
// INI beside the programs, else a built-in value), stores it and returns it.
#pragma once

#include "platform/base/types.h"
#include "platform/mfc/string_array.h"

// Which save folder: scans started at the device, or from the PC.
enum TYPE_SHEET {
    SHEET_SCANPC = 0,
    SHEET_SCANUNIT = 1,
};

// The destination of a scan.
enum TYPE_PAGESEND {
    PAGESEND_VIEWER = 0,
    PAGESEND_FILE = 1,
    PAGESEND_EMAIL = 2,
    PAGESEND_OCR = 3,
    PAGESEND_CUSTOM = 4,
};

// One value of a scan settings record, in the order the values are read and written.
enum SCANSETTINGS_VALTYPE {
    VALTYPE_SCANMODE = 0,
    VALTYPE_PAPERSIZE = 1,
    VALTYPE_RESOLUTION = 2,
    VALTYPE_BRIGHTNESS = 3,
    VALTYPE_CONTRAST = 4,
    VALTYPE_FILETYPE = 5,
    VALTYPE_SHOWTWAINUI = 6,
};

struct tagSCANSETTINGS {
    int ShowTwainUI; // 1: the TWAIN source shows its own dialog
    int ScanMode;    // 0 black and white, 1 b/w graphic, 2 grayscale, 3 colour
    int PaperSize;   // 0 A4, 1 Letter, 2 Legal
    int FileType;    // 0 TIFF, 1 PDF, 2 JPEG, 3 BMP
    int Resolution;  // dots per inch
    int Brightness;
    int Contrast;
};
static_assert(sizeof(tagSCANSETTINGS) == 28);

class ORVIA_EXPORT COrvCfgInfo {
public:
    COrvCfgInfo() = default;
    virtual ~COrvCfgInfo() = default;

    int GetLauncherUIMode();
    BOOL SetLauncherUIMode(int mode); // only 0 and 1 are stored
    // Buffers with a size: in, the capacity in bytes; out, the bytes stored.
    BOOL GetOcrPath(char* buffer, DWORD* size);
    BOOL SetOcrPath(const char* path);
    BOOL GetListUpPcName(char* buffer, DWORD* size);
    BOOL SetListUpPcName(const char* name);
    // The settings program's radio index: 0 lists this PC on the devices, 1 does not.
    int GetPcNameListUp();
    BOOL SetPcNameListUp(int flag);
    int GetScanNoticeMode();
    BOOL SetScanNoticeMode(int mode);
    BOOL GetSaveFolder(TYPE_SHEET sheet, char* buffer, DWORD* size);
    BOOL SetSaveFolder(TYPE_SHEET sheet, const char* folder);

    int GetCurrentCustomAppNum(const char* printerName);
    BOOL SetCurrentCustomAppNum(int index, const char* printerName);
    BOOL GetCurrentCustomAppName(const char* printerName, char* buffer, DWORD* size);
    BOOL GetCurrentCustomAppPath(const char* printerName, char* buffer, DWORD* size);
    BOOL GetCustomAppInfo(CStringArray* names, CStringArray* paths, const char* printerName);
    BOOL SetCustomAppInfo(CStringArray* names, CStringArray* paths, const char* printerName);
    BOOL ResetCustomAppInfo(const char* printerName);

    tagSCANSETTINGS GetScanSettings(TYPE_PAGESEND destination, const char* printerName);
    BOOL SetScanSettings(tagSCANSETTINGS settings, TYPE_PAGESEND destination,
                         const char* printerName);
    int GetDefaultScanSettingData(TYPE_PAGESEND destination, SCANSETTINGS_VALTYPE value,
                                  const char* printerName);

private:
    BOOL GetSpecifyCustomAppInfo(char* name, DWORD* nameSize, char* path, DWORD* pathSize,
                                 const char* printerName, int index, int useDefaults);
    int GetDefaultIntData(int id);
    CString GetDefaultStrData(int id);
    CString GetIniData(const char* key);
    CString GetUserProfilePath();

    CString GetTabRegKey(TYPE_PAGESEND destination, const char* driverName);
    void CheckLimitation(SCANSETTINGS_VALTYPE value, int* number, const char* printerName);
    BOOL IsMetricCountry();
    BOOL IsColorSupport(const char* printerName);
};
