// The spooler records the installation tools' tests start from: drivers with their files in the
// driver folder, ports and printers, made through the spooler's own calls.
#pragma once

#include "platform/spool/winspool.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace orvia::setuptest {

inline std::filesystem::path driverFolder() {
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    GetPrinterDriverDirectory(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder), sizeof folder,
                              &needed);
    return folder;
}

// "<name>.so" as its driver, configuration and data file, with the dependent files given.
inline void addDriver(const std::string& name, const char* monitor = "",
                      const std::vector<std::string>& dependents = {}) {
    std::filesystem::create_directories(driverFolder());
    std::string file = name + ".so";
    std::ofstream(driverFolder() / file) << file;
    std::string packed;
    for (const auto& d : dependents) {
        std::ofstream(driverFolder() / d) << d;
        packed += d + '\0';
    }
    packed += '\0';
    DRIVER_INFO_3A d{};
    d.pName = const_cast<LPSTR>(name.c_str());
    d.pDriverPath = file.data();
    d.pConfigFile = file.data();
    d.pDataFile = file.data();
    d.pDependentFiles = packed.data();
    d.pMonitorName = const_cast<LPSTR>(monitor);
    ASSERT_TRUE(AddPrinterDriver(nullptr, 3, reinterpret_cast<LPBYTE>(&d)));
}

inline void addPort(const char* monitor, const char* port) {
    PORT_INFO_1A p{const_cast<LPSTR>(port)};
    AddPortEx(nullptr, 1, reinterpret_cast<LPBYTE>(&p), const_cast<LPSTR>(monitor));
}

inline void addPrinter(const char* name, const char* port, const char* driver,
                       const char* processor = nullptr) {
    PRINTER_INFO_2A p{};
    p.pPrinterName = const_cast<LPSTR>(name);
    p.pPortName = const_cast<LPSTR>(port);
    p.pDriverName = const_cast<LPSTR>(driver);
    p.pPrintProcessor = const_cast<LPSTR>(processor);
    HANDLE h = AddPrinter(nullptr, 2, reinterpret_cast<LPBYTE>(&p));
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
}

} // namespace orvia::setuptest
