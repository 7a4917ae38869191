// lanlink's face: its entry opens the network request channel when the library is loaded (a
// channel that cannot be opened fails the load) and closes it at unload; every export by name.
#include "devicelink/lanlink/device_ports.h"
#include "devicelink/lanlink/lanlink.h"
#include "devicelink/lanlink/module_state.h"
#include "platform/base/module_face.h"

namespace {

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        orvia::lanlink::commandPort() = orvia::lanlink::storedCommandPort();
        return orvia::lanlink::channel().open() ? TRUE : FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        orvia::lanlink::channel().close();
    }
    return TRUE;
}

} // namespace

ORVIA_MODULE(DllMain, {0, "SnmpGet", SnmpGet}, {0, "SnmpGetNext", SnmpGetNext},
             {0, "SnmpMemoryFree", SnmpMemoryFree}, {0, "UdpCommandSend", UdpCommandSend},
             {0, "UdpCommandSendResponse", UdpCommandSendResponse},
             {0, "SetUdpCommandPort", SetUdpCommandPort},
             {0, "MIBWIRE_MallocSnmpSimplePdu", MIBWIRE_MallocSnmpSimplePdu},
             {0, "MIBWIRE_FreeSnmpSimplePdu", MIBWIRE_FreeSnmpSimplePdu},
             {0, "snmp_request_simple", snmp_request_simple},
             {0, "multi_snmp_request_simple", multi_snmp_request_simple})
