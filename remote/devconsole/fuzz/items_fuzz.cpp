// The remote control's readers of device items fed with any bytes: the first 1,024 bytes are
// the device information item, the rest answers every other item (one-touch keys, directory,
// setup block, journal, caller-ID list) as far as it reaches.
#include "remote/devconsole/device_link.h"

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> info(1024, 0);
    std::copy_n(data, std::min<size_t>(size, info.size()), info.begin());
    std::vector<BYTE> rest(data + std::min<size_t>(size, info.size()), data + size);
    orvia::devconsole::DevmanApi api;
    api.open = [](const char*) { return reinterpret_cast<HANDLE>(intptr_t(5)); };
    api.close = [](HANDLE) { return LONG(0); };
    api.readDBItem = [&](HANDLE, DWORD item, BYTE* buffer, DWORD length) {
        const std::vector<BYTE>& from = item == 0xE023 ? info : rest;
        std::copy_n(from.begin(), std::min<size_t>(length, from.size()), buffer);
        return LONG(0);
    };
    api.writeDBItem = [](HANDLE, DWORD, const BYTE*, DWORD) { return LONG(0); };
    api.writeDevconsole = [](HANDLE, int) { return LONG(0); };
    orvia::devconsole::LinkHost host;
    CDeviceData devices;
    CDeviceLink link(&host, api, &devices);
    if (link.ReadDeviceData(6) && devices.AllocateData(TRUE)) {
        link.ReadDeviceData(0);
        // What was read goes back out as it would be written.
        for (auto& key : devices.GetOneTouchKeys())
            key.changed = 1;
        for (auto& entry : devices.GetDirectory())
            entry.changed = 1;
        link.WriteDeviceData(0);
    }
    return 0;
}
