// A port-query module for the tests: the port record's kind from the port name's first letters,
// and an address for ports named "IP_" only.
#include "driver/ui/panel/core/driver_modules.h"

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
