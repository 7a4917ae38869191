// Test helpers: the device's answers, a printer whose driver names a language monitor, and the
// device monitor's folder for statwatch.err.
#pragma once

#include "platform/base/registry.h"
#include "platform/spool/winspool.h"
#include "platform/testing/child_process.h"
#include "platform/testing/test_support.h"
#include "status/portstatus/port_status.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace portwatchtest {

using orvia::portstatus::Bytes;

// Base64 by coreutils, so the encoding under test is not our own.
inline std::string base64(const Bytes& data) {
    auto file = orvia::testing::makeTempDirectory("b64") / "block";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    auto r = orvia::testing::runProgram({"base64", "-w0", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// A 36-byte status block with `code` at bytes 21 and 22.
inline Bytes statusBlock(WORD code) {
    Bytes b(36);
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = BYTE(i * 5 + 1);
    }
    b[21] = BYTE(code >> 8);
    b[22] = BYTE(code);
    return b;
}

// The device ID text of the expected device (or of `model`) reporting `code`.
inline std::string deviceId(WORD code, const std::string& model = "QV-MRSZ4T") {
    return "MFG:Arventa;MDL:" + model +
           ";CMD:GDI;FL1;CLS:PRINTER;VSTATUS:" + base64(statusBlock(code));
}

// The answer to the device ID query: big-endian length, then the text.
inline Bytes answerOf(const std::string& id) {
    Bytes b{BYTE((id.size() + 2) >> 8), BYTE(id.size() + 2)};
    b.insert(b.end(), id.begin(), id.end());
    return b;
}

inline void setRegistryText(const char* key, const char* name, const std::string& text) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                  DWORD(text.size()));
    RegCloseKey(k);
}

// The device monitor's folder, where statwatch.err goes.
inline std::filesystem::path deviceMonitorFolder() {
    auto folder = orvia::testing::makeTempDirectory("devmon");
    setRegistryText(orvia::portstatus::kMonitorKey, "Installed Folder", folder.string());
    return folder;
}

// Printer "Office" on USB001, its driver naming `monitor` as language monitor.
inline void addPrinterWithMonitor(const std::string& monitor, const char* portMonitor) {
    DRIVER_INFO_3A d{};
    d.cVersion = 3;
    d.pName = const_cast<LPSTR>("Orvalis MF4250");
    d.pMonitorName = const_cast<LPSTR>(monitor.c_str());
    d.pDefaultDataType = const_cast<LPSTR>("RAW");
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
    PORT_INFO_1A port{const_cast<LPSTR>("USB001")};
    ASSERT_TRUE(
        AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&port), const_cast<LPSTR>(portMonitor)));
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>("Office");
    p.pPortName = const_cast<LPSTR>("USB001");
    p.pDriverName = const_cast<LPSTR>("Orvalis MF4250");
    p.pDatatype = const_cast<LPSTR>("RAW");
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

// The printer's status word as the spooler keeps it.
inline DWORD printerStatus(const char* printer = "Office") {
    HANDLE h = nullptr;
    if (!OpenPrinter(printer, &h, nullptr)) {
        return 0xFFFFFFFF;
    }
    DWORD needed = 0;
    GetPrinter(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> b(needed);
    DWORD status = 0xFFFFFFFF;
    if (needed && GetPrinter(h, 2, b.data(), needed, &needed)) {
        status = reinterpret_cast<PRINTER_INFO_2A*>(b.data())->Status;
    }
    ClosePrinter(h);
    return status;
}

} // namespace portwatchtest
