#include "fax/telesend/tests/no_device.h"

#include "fax/engine/fax_device.h"

namespace orvia::telesend::test {

const orvia::faxengine::DevmanApi& NoDeviceApi() {
    static const orvia::faxengine::DevmanApi api = [] {
        orvia::faxengine::DevmanApi a;
        a.open = [](const char*) -> HANDLE { return nullptr; };
        a.close = [](HANDLE) -> LONG { return 6; };
        a.readDBItem = [](HANDLE, DWORD, BYTE*, DWORD) -> LONG { return 6; };
        a.getDeviceStatus = [](HANDLE, DWORD, BYTE*) -> LONG { return 6; };
        a.setFaxDest = [](HANDLE, TELPLACEINFO*, DWORD, DWORD) -> BOOL { return FALSE; };
        a.sendPcFax = [](HANDLE, BYTE*, DWORD) -> LONG { return 6; };
        a.recvPcFax = [](HANDLE, BYTE*, DWORD) -> LONG { return 6; };
        a.manualRecvRequest = [](HANDLE) -> LONG { return 6; };
        a.getDevInfo = [](HANDLE, BYTE*, DWORD, BYTE, BYTE) -> LONG { return 6; };
        return a;
    }();
    return api;
}

} // namespace orvia::telesend::test
