// COrvInfo: installation and device-model information from HKLM (and two per-user values from
// HKCU). A missing, empty or mistyped value yields the getter's default; nothing is written.
#include "common/OrvInfo.h"

#include "platform/spool/winspool.h"
#include "common/ProductKey.h"
#include "common/RegOpe.h"
#include "common/Revision.h"
#include "platform/base/files.h"

#include <cstring>
#include <string>
#include <vector>

using orvia::common::kDeviceListKey;
using orvia::common::kProductKey;

namespace {

// Answers questions about the installation from fixed registry values, and questions about a
// printer from the entry of its driver under kDeviceListKey. Texts come through GetRegString and
// product numbers through readProductDword, with a default or an empty text where nothing usable
// is stored. A printer question goes through GetDevKeyValue, which gets the driver name from the
// spooler by GetDriverName and then walks the entries until one carries that name. Nothing is
// cached between calls: m_pPrnInfo2 is filled and emptied again within GetDriverName, so a changed
// registry shows at the next call.
constexpr const char* kDeviceMonitorKey = "SOFTWARE\\Arventa\\Device Monitor";
constexpr const char* kOcrTypeLibKey =
    "SOFTWARE\\Classes\\TypeLib\\{1E970520-488D-11D5-B55D-00A02442C845}\\1.0\\0\\win32";
constexpr const char* kOcrAppPathKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Readiris.exe";
constexpr const char* kDefaultCopyright =
    "Copyright (C) %s Arventa Corporation. All rights reserved.";
// Counts characters including the final NUL. Registry key names have at most 255 characters, so an
// entry name always fits.
constexpr DWORD kDeviceNameChars = 260;

CString orDefault(const CString& value, const char* fallback) {
    return value.IsEmpty() ? CString(fallback) : value;
}

// A REG_DWORD of the product key; the default when it is missing or of another type.
DWORD readProductDword(HKEY root, const char* valueName, DWORD fallback) {
    CRegOpe reg(root);
    DWORD type = 0, value = 0, size = sizeof value;
    // The value counts only as a REG_DWORD of exactly 4 bytes. A number stored as text, such as
    // "8", gives the fallback instead of its bytes read as a number.
    if (reg.GetKeyValue(kProductKey, valueName, &type, reinterpret_cast<BYTE*>(&value), &size, 1) &&
        type == REG_DWORD && size == sizeof value) {
        return value;
    }
    return fallback;
}

} // namespace

// The type is complete only in this file, and the unique_ptr in the header needs the complete type
// to destroy it. The constructors, the destructor and DeletePrnInfo2 must therefore stay here and
// not move inline into the header.
struct COrvInfo::PrinterInfo {
    std::string driverName; // pDriverName of the printer's level-2 information
};

COrvInfo::COrvInfo() = default;

COrvInfo::COrvInfo(const COrvInfo&) {}

// Takes nothing from the other object and drops what this one holds, so both sides stay sole
// owners of their own information.
COrvInfo& COrvInfo::operator=(const COrvInfo& other) {
    if (this != &other) {
        DeletePrnInfo2();
    }
    return *this;
}

COrvInfo::~COrvInfo() {
    DeletePrnInfo2();
}

CString COrvInfo::GetRegString(HKEY root, const char* subKey, const char* valueName) {
    CRegOpe reg(root);
    // The 0 keeps the key open after the size query, so that the read below can pass nullptr as
    // subkey and use the same open key. On the early return the destructor of reg closes it.
    DWORD size = reg.GetKeyValueSize(subKey, valueName, 0);
    if (size == 0) {
        return CString();
    }
    // One byte more than stored: a text written without its NUL is terminated here.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    DWORD type = 0;
    DWORD read = size;
    // Fails too when the value has grown since its size was asked, as the buffer is then too
    // small; the result is an empty text, never a cut one. Types other than REG_SZ, REG_EXPAND_SZ
    // among them, also give an empty text.
    if (!reg.GetKeyValue(nullptr, valueName, &type, reinterpret_cast<BYTE*>(buffer.data()), &read,
                         1) ||
        type != REG_SZ) {
        return CString();
    }
    buffer[std::min<size_t>(read, size)] = 0;
    return CString(buffer.data());
}

CString COrvInfo::GetInstPath() {
    return orDefault(GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "DefaultDir"), ".");
}

CString COrvInfo::GetDefaultPrinterName() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "DefaultPrinterName");
}

CString COrvInfo::GetTwainName() {
    return orDefault(GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "TwainName"), ORVIA_TWAIN_NAME);
}

CString COrvInfo::GetViewerPath() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "VIEWEREXE");
}

CString COrvInfo::GetSupportUrl() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "SupportURL");
}

// The default text still contains its %s, since nothing is formatted here.
CString COrvInfo::GetCopyright() {
    return orDefault(GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "CopyrightStr"),
                     kDefaultCopyright);
}

CString COrvInfo::GetAppVersionStr() {
    return orDefault(GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "VersionStr"), "1.0x");
}

CString COrvInfo::GetStatwatchPath() {
    return GetRegString(HKEY_LOCAL_MACHINE, kDeviceMonitorKey, "Program");
}

CString COrvInfo::GetPcfaxPath() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "EXECFILE");
}

CString COrvInfo::GetPcfaxTxPath() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "SENDFILE");
}

CString COrvInfo::GetPcfaxRxPath() {
    return GetRegString(HKEY_LOCAL_MACHINE, kProductKey, "RECVFILE");
}

DWORD COrvInfo::GetViewerType() {
    return readProductDword(HKEY_LOCAL_MACHINE, "ViewerType", 0);
}

DWORD COrvInfo::GetAppLanguage() {
    return readProductDword(HKEY_LOCAL_MACHINE, "Language", 8);
}

BOOL COrvInfo::GetUseDefaultOCR() {
    return readProductDword(HKEY_CURRENT_USER, "DefaultOCR", 1) != 0 ? TRUE : FALSE;
}

// A missing DefaultOCR value counts as 1, so the user's own OCRPath is used only after DefaultOCR
// was set to 0. Otherwise the type library's path is taken if that file exists, else the App Paths
// entry. The latter is returned without a look at the disk and may be empty.
CString COrvInfo::GetOcrPath() {
    if (!GetUseDefaultOCR()) {
        return GetOcrPath(2);
    }
    CString path = GetOcrPath(0);
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
        path = GetOcrPath(1);
    }
    return path;
}

CString COrvInfo::GetOcrPath(int source) {
    switch (source) {
    case 1:
        // A null value name reads the key's default value, where App Paths and TypeLib entries
        // keep the file path.
        return GetRegString(HKEY_LOCAL_MACHINE, kOcrAppPathKey, nullptr);
    case 2:
        return GetRegString(HKEY_CURRENT_USER, kProductKey, "OCRPath");
    default:
        return GetRegString(HKEY_LOCAL_MACHINE, kOcrTypeLibKey, nullptr);
    }
}

// Drops the old information first, so after a failure m_pPrnInfo2 is empty and cannot describe an
// earlier printer.
BOOL COrvInfo::GetPrnInfo2(const char* printerName) {
    DeletePrnInfo2();
    auto info = std::make_unique<PrinterInfo>();
    HANDLE printer = nullptr;
    if (printerName == nullptr || *printerName == 0 || !OpenPrinter(printerName, &printer, nullptr)) {
        return FALSE;
    }
    DWORD needed = 0;
    // This call is meant to fail: with no buffer it only reports the bytes needed. If needed stays
    // 0 the second call is skipped.
    GetPrinterDriver(printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    BOOL ok = needed > 0 && GetPrinterDriver(printer, nullptr, 2, buffer.data(), needed, &needed);
    ClosePrinter(printer);
    if (!ok) {
        return FALSE;
    }
    // pName points into the local buffer, so the text is copied into the string before the buffer
    // goes out of scope.
    info->driverName = reinterpret_cast<DRIVER_INFO_2A*>(buffer.data())->pName;
    m_pPrnInfo2 = std::move(info);
    return TRUE;
}

void COrvInfo::DeletePrnInfo2() {
    m_pPrnInfo2.reset();
}

CString COrvInfo::GetDriverName(const char* printerName) {
    CString driver;
    if (GetPrnInfo2(printerName)) {
        driver = CString(m_pPrnInfo2->driverName);
    }
    DeletePrnInfo2();
    return driver;
}

// The first entry with the printer's driver name decides: if it lacks the value, the result is 0
// and later entries are not tried. A stored 0, a missing value and an unknown printer look alike
// to the caller.
DWORD COrvInfo::GetDevKeyValue(const char* printerName, const char* valueName) {
    CString driver = GetDriverName(printerName);
    if (driver.IsEmpty()) {
        return 0; // an unknown printer must not match an entry without a driver name
    }
    for (DWORD index = 0;; ++index) {
        char name[kDeviceNameChars] = {};
        // RegEnumKeyEx overwrites the size with the length of the name found, so the capacity must
        // be set again for each entry.
        DWORD nameSize = kDeviceNameChars;
        CRegOpe reg(HKEY_LOCAL_MACHINE);
        // Running past the last entry makes EnumKey fail, which is what ends the loop.
        if (!reg.EnumKey(kDeviceListKey, index, name, &nameSize)) {
            return 0;
        }
        std::string entry = std::string(kDeviceListKey) + "\\" + name;
        if (GetRegString(HKEY_LOCAL_MACHINE, entry.c_str(), "Driver Name") ==
            static_cast<const char*>(driver)) {
            DWORD value = 0, size = sizeof value;
            if (!reg.GetKeyValue(entry.c_str(), valueName, nullptr, reinterpret_cast<BYTE*>(&value),
                                 &size, 1)) {
                return 0;
            }
            return value;
        }
    }
}

// This getter and the similar ones below hand on the stored number unchanged: a stored 2 comes
// back as 2. Test the result for nonzero, not for equality with TRUE.
BOOL COrvInfo::GetDevFaxInfo(const char* printerName) {
    return GetDevKeyValue(printerName, "PcFax");
}

BOOL COrvInfo::GetDevNetworkInfo(const char* printerName) {
    return GetDevKeyValue(printerName, "Network");
}

BOOL COrvInfo::GetDevDevconsoleInfo(const char* printerName) {
    return GetDevKeyValue(printerName, "Devconsole");
}

BOOL COrvInfo::GetDevBwContrastInfo(const char* printerName) {
    return GetDevKeyValue(printerName, "BwContrast");
}

BOOL COrvInfo::GetDevScanInfo(const char* printerName) {
    return GetDevKeyValue(printerName, "Scan");
}

BOOL COrvInfo::GetDevOcrInfo(const char*) {
    return TRUE;
}

// The entry's "Search Name" needs only to occur somewhere in the name: "AB-1" fits "Maker AB-123".
// With kOlderRevision set, the name must also pass Is3digit.
BOOL COrvInfo::IsSupportedModel(const char* name) {
    if (name == nullptr) {
        return FALSE;
    }
    for (DWORD index = 0;; ++index) {
        char key[kDeviceNameChars] = {};
        DWORD keySize = kDeviceNameChars;
        CRegOpe reg(HKEY_LOCAL_MACHINE);
        if (!reg.EnumKey(kDeviceListKey, index, key, &keySize)) {
            return FALSE;
        }
        std::string entry = std::string(kDeviceListKey) + "\\" + key;
        CString search = GetRegString(HKEY_LOCAL_MACHINE, entry.c_str(), "Search Name");
        // An empty search text must be excluded first, because strstr finds an empty text in every
        // name and would accept all models.
        if (!search.IsEmpty() && std::strstr(name, search) != nullptr &&
            (!orvia::common::kOlderRevision || Is3digit(CString(name)))) {
            return TRUE;
        }
    }
}

BOOL COrvInfo::GetInstFileList(CStringArray*) {
    return FALSE;
}

BOOL COrvInfo::SaveAllInfo(const char*) {
    return FALSE;
}

// A run of exactly three digits at the end of the text, behind a non-digit ("AB-123").
BOOL COrvInfo::Is3digit(const CString& text) {
    const char* s = text;
    int digits = 0;
    // Counts digits from the right and starts again at each non-digit, so the run may also have
    // text behind it: in "AB-123N" the N resets the count, 3, 2 and 1 raise it to three, and the
    // dash returns TRUE. "AB-1234" reaches four and fails, and "123" alone fails because no
    // non-digit stands before it.
    for (int i = text.GetLength() - 1; i >= 0; --i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++digits;
        } else if (digits == 3) {
            return TRUE;
        } else {
            digits = 0;
        }
    }
    return FALSE;
}
