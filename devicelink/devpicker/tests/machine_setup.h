// What the device picker's tests set up: values under the machine's keys, and the widgets'
// application, made once for the whole process (the dialog layer keeps it).
#pragma once

#include "platform/base/registry.h"

#include <QApplication>
#include <string>

namespace devpickertest {

inline void setText(const std::string& key, const char* name, const std::string& value) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                  DWORD(value.size()));
    RegCloseKey(k);
}

inline void setNumber(const std::string& key, const char* name, DWORD value) {
    HKEY k = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                   nullptr);
    RegSetValueEx(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
}

inline void ensureApplication() {
    if (!QApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "devpicker_tests";
        static char* argv[] = {arg0, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace devpickertest
