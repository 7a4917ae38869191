// A port-query module for the tests: the port record's kind from the port name's first letters,
// and an address for ports named "IP_" only.
#include "driver/ui/panel/core/driver_modules.h"

#include <cstdlib>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int
MPMakeSelPortInfo(orvia::panel::PORTSELECTION* record) {
    const char* name = record->portName;
    record->valid = 1;
    if ((name[0] == 'F' || name[0] == 'f') && (name[1] == 'I' || name[1] == 'i'))
        record->kind = 0;
    else if (name[0] == 'L' || name[0] == 'l')
        record->kind = 1;
    else if (name[0] == 'P' || name[0] == 'p' || name[0] == 'U' || name[0] == 'u')
        record->kind = 2;
    else
        record->kind = 3;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int Get_PrinterIP(const char* port, char* out) {
    if (std::strncmp(port, "IP_", 3) != 0)
        return 0;
    std::strcpy(out, "127.0.0.9");
    return 1;
}

// The device's answers for the automatic configuration: from the environment, so each test
// case scripts its device ("ORVIA_TEST_DEVICE_<QUESTION>"); unset questions are not answered.
namespace {
int answerOf(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : 0;
}
} // namespace

extern "C" __attribute__((visibility("default"))) int
GetSysDescr(const char*, unsigned short size, char* buffer, unsigned short* length) {
    const char* text = std::getenv("ORVIA_TEST_DEVICE_DESCR");
    if (!text || !length)
        return 0;
    const auto n = static_cast<unsigned short>(std::strlen(text));
    if (!buffer) {
        *length = n;
        return 1;
    }
    if (size < n)
        return 0;
    std::memcpy(buffer, text, n);
    *length = n;
    return 1;
}
extern "C" __attribute__((visibility("default"))) int GetMaxTray(const char*) {
    return answerOf("ORVIA_TEST_DEVICE_TRAYS");
}
extern "C" __attribute__((visibility("default"))) int GetDupUnit(const char*) {
    return answerOf("ORVIA_TEST_DEVICE_DUPLEX");
}
extern "C" __attribute__((visibility("default"))) int GetMemSize(const char*) {
    return answerOf("ORVIA_TEST_DEVICE_MEMORY");
}

// Tray and bin records: names from "ORVIA_TEST_DEVICE_TRAYNAMES" and "..._BINNAMES", separated
// by commas, each in a 264-byte record at byte 8.
namespace {
int fillRecords(const char* variable, unsigned char* records, int count) {
    const char* v = std::getenv(variable);
    if (!v || !records)
        return 0;
    int i = 0;
    for (const char* p = v; *p && i < count; ++i) {
        const char* end = std::strchr(p, ',');
        const std::size_t n = end ? std::size_t(end - p) : std::strlen(p);
        std::memset(records + i * 264, 0, 264);
        std::memcpy(records + i * 264 + 8, p, n < 255 ? n : 255);
        p += n + (end ? 1 : 0);
    }
    return 1;
}
int countNames(const char* variable) {
    const char* v = std::getenv(variable);
    if (!v || !*v)
        return 0;
    int n = 1;
    for (; *v; ++v)
        n += *v == ',';
    return n;
}
} // namespace

extern "C" __attribute__((visibility("default"))) int GetTrayInfo(const char*,
                                                                  unsigned char* records, int n) {
    return fillRecords("ORVIA_TEST_DEVICE_TRAYNAMES", records, n);
}
extern "C" __attribute__((visibility("default"))) int GetMaxOutputTray(const char*) {
    return countNames("ORVIA_TEST_DEVICE_BINNAMES");
}
extern "C" __attribute__((visibility("default"))) int
GetOutputTrayInfo(const char*, unsigned char* records, int n) {
    return fillRecords("ORVIA_TEST_DEVICE_BINNAMES", records, n);
}
