/*
 * Builds two tables of device manager functions: one whose entries fail at once without reaching a
 * device, and one filled with the addresses a loaded module exports. Both have the same type, so
 * code that takes such a table can run on either. The first is a constant shared by its callers,
 * the second is made anew for each call and handed over in a shared pointer.
 */
#include "fax/telesend/tests/no_device.h"

#include "devicelink/unitlink/unitlink.h"
#include "fax/engine/fax_device.h"
#include "platform/base/module.h"

namespace orvia::telesend::test {

const orvia::faxengine::DevmanApi& NoDeviceApi() {
    // The lambda runs on the first call; later calls get the same object, so the returned
    // reference stays good while the program runs.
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

// The table holds bare addresses and does not keep the module loaded, so the module has to outlive
// the table.
std::shared_ptr<const orvia::faxengine::DevmanApi> LoadedUnitlinkApi(void* module) {
    auto loaded = std::make_shared<orvia::faxengine::DevmanApi>();
    orvia::faxengine::DevmanApi& api = *loaded;
    // A missing export clears this flag but the lookup goes on; the half-filled table is then
    // dropped for null at the end.
    bool all = true;
    // Only the functions' types are taken from the header: nothing links unitlink itself.
#define ORVIA_TAKE(member, name)                                                                   \
    if (auto* fn = reinterpret_cast<decltype(&name)>(                                              \
            GetProcAddress(static_cast<HMODULE>(module), #name)))                                  \
        api.member = fn;                                                                           \
    else                                                                                           \
        all = false;
    ORVIA_TAKE(open, DEVMAN_Open)
    ORVIA_TAKE(close, DEVMAN_Close)
    ORVIA_TAKE(readDBItem, DEVMAN_ReadDBItem)
    ORVIA_TAKE(getDeviceStatus, DEVMAN_GetDeviceStatus)
    ORVIA_TAKE(setFaxDest, DEVMAN_SetFaxDest)
    ORVIA_TAKE(sendPcFax, DEVMAN_SendPcFax)
    ORVIA_TAKE(recvPcFax, DEVMAN_RecvPcFax)
    ORVIA_TAKE(manualRecvRequest, DEVMAN_ManualRecvRequest)
    ORVIA_TAKE(getDevInfo, DEVMAN_GetDevInfo)
    ORVIA_TAKE(recvPcFaxDone, DEVMAN_RecvPcFaxDone)
#undef ORVIA_TAKE
    return all ? loaded : nullptr;
}

} // namespace orvia::telesend::test
