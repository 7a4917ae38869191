// Fixtures of the common classes' tests (see fixtures.h).
#include "fixtures.h"

#include "common/RegOpe.h"
#include "platform/base/errors.h"
#include "platform/spool/winspool.h"
#include "platform/testing/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace fixtures {

namespace {
// Written with the registry calls themselves, so a fixture may set a key's default value.
void setValue(HKEY root, const std::string& key, const char* name, DWORD type, const void* data,
              DWORD size) {
    HKEY handle{};
    // A failed ASSERT_EQ returns from this function, so no value is set through a handle that was
    // never opened. It returns only from here: the calling test goes on unless it checks for the
    // failure.
    ASSERT_EQ(
        RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    // EXPECT_EQ does not return on failure, so the key is still closed below.
    EXPECT_EQ(RegSetValueEx(handle, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}
} // namespace

void setString(HKEY root, const std::string& key, const char* name, const std::string& text) {
    // The size counts the final zero, as REG_SZ data should: "model" is stored as 6 bytes.
    setValue(root, key, name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

void setDword(HKEY root, const std::string& key, const char* name, DWORD value) {
    setValue(root, key, name, REG_DWORD, &value, sizeof value);
}

// The wider return type keeps -1 apart from every DWORD: a stored 0xFFFFFFFF comes back as
// 4294967295. A value of another type also gives -1.
long long dword(HKEY root, const std::string& key, const char* name) {
    CRegOpe reg(root);
    DWORD value = 0, size = sizeof value, type = 0;
    if (!reg.GetKeyValue(key.c_str(), name, &type, reinterpret_cast<BYTE*>(&value), &size, 1) ||
        type != REG_DWORD) {
        return -1;
    }
    return value;
}

std::string text(HKEY root, const std::string& key, const char* name) {
    CRegOpe reg(root);
    DWORD type = 0, size = 0;
    // This call passes no buffer and only asks for the size. The next one names no key, so both
    // must go through the same CRegOpe object.
    if (!reg.GetKeyValue(key.c_str(), name, &type, nullptr, &size, 0)) {
        return "<missing>";
    }
    // The extra zero byte ends the text even when the stored data has no final zero.
    std::vector<char> buffer(size + 1, '\0');
    if (!reg.GetKeyValue(nullptr, name, &type, reinterpret_cast<BYTE*>(buffer.data()), &size, 1)) {
        return "<missing>";
    }
    return std::string(buffer.data());
}

void addPrinter(const std::string& printerName, const std::string& driverName) {
    // Through the spooler layer, as an installation adds them: the driver, then its printer.
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<LPSTR>(driverName.c_str());
    AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&driver));
    PRINTER_INFO_2A printer{};
    printer.pPrinterName = const_cast<LPSTR>(printerName.c_str());
    printer.pPortName = const_cast<LPSTR>("FILE:");
    printer.pDriverName = const_cast<LPSTR>(driverName.c_str());
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&printer));
    // A failed AddPrinter gives a null handle and is not reported here. Closing the handle leaves
    // the printer installed.
    if (h) {
        ClosePrinter(h);
    }
}

void addDevice(const std::string& driverName, const std::string& searchName,
               const Capabilities& caps) {
    std::string key = "Software\\Arventa\\Orvia\\Device List\\" + driverName;
    setString(HKEY_LOCAL_MACHINE, key, "Driver Name", driverName);
    setString(HKEY_LOCAL_MACHINE, key, "Search Name", searchName);
    setDword(HKEY_LOCAL_MACHINE, key, "PcFax", caps.pcFax);
    setDword(HKEY_LOCAL_MACHINE, key, "Network", caps.network);
    setDword(HKEY_LOCAL_MACHINE, key, "Devconsole", caps.devconsole);
    setDword(HKEY_LOCAL_MACHINE, key, "Scan", caps.scan);
    setDword(HKEY_LOCAL_MACHINE, key, "BwContrast", caps.bwContrast);
    setDword(HKEY_LOCAL_MACHINE, key, "COS", 0);
    setString(HKEY_LOCAL_MACHINE, key, "Folder Name", "model");
    // A negative scanColor leaves the value out, the case that IsColorSupport takes as a colour
    // model; 0 stands for a model without colour.
    if (caps.scanColor >= 0) {
        setDword(HKEY_LOCAL_MACHINE, key + "\\ScanSettingsSupport", "SCANTYPE_COLOR",
                 DWORD(caps.scanColor));
    }
}

std::filesystem::path setInstallFolder() {
    auto folder = orvia::testing::makeTempDirectory("install");
    setString(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvia", "DefaultDir", folder.string());
    return folder;
}

void writeDefaultsIni(const std::filesystem::path& folder, const std::string& lines) {
    // The section header is written here, so lines holds only the entries. Each call replaces the
    // whole file, and the temporary stream closes it before the function returns.
    std::ofstream(folder / "prefsappInit.ini") << "[DefaultData]\r\n" << lines;
}

} // namespace fixtures
