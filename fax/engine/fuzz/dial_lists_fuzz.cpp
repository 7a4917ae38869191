// The device access object's dial-list readers fed with any bytes: the first 1,024 bytes are
// the device's system item, the rest answers the one-touch and directory items as far as it
// reaches. The application's tables hold up to 300 entries, as many as the record asks.
#include "fax/engine/fax_device.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> system(1024, 0);
    std::copy_n(data, std::min<size_t>(size, system.size()), system.begin());
    std::vector<BYTE> rest(data + std::min<size_t>(size, system.size()), data + size);
    orvia::faxengine::DevmanApi api;
    api.open = [](const char*) { return reinterpret_cast<HANDLE>(intptr_t(3)); };
    api.close = [](HANDLE) { return LONG(0); };
    api.readDBItem = [&](HANDLE, DWORD item, BYTE* buffer, DWORD length) {
        const std::vector<BYTE>& from = item == 0xE023 ? system : rest;
        std::copy_n(from.begin(), std::min<size_t>(length, from.size()), buffer);
        return LONG(0);
    };
    orvia::faxengine::FaxDeviceHost host;
    std::vector<DIALENTRY> dial;
    std::vector<DIRENTRY> directory;
    CFaxDevice device(&host, api);
    device.SetRecords(host.systemRecord, &dial, &directory);
    if (device.ReadDeviceSettings(6, "fax")) {
        auto count = [&](int at) {
            return size_t(std::clamp<int>(
                std::int16_t(host.systemRecord[at] | host.systemRecord[at + 1] << 8), 0, 300));
        };
        dial.resize(count(46));
        directory.resize(count(54));
        device.ReadDeviceSettings(0, "fax");
    }
    return 0;
}
