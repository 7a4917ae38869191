// Test helper: lanlink loaded by name, as its callers load it, with its exports bound.
#pragma once

#include "devicelink/lanlink/lanlink.h"
#include "platform/base/module.h"

namespace orvia::lanlink::testing {

// Loads lanlink when constructed and binds the five exports by name, so a test calls them through
// pointers. The module comes first because members are initialised in declaration order and each
// binding needs it. The destructor unloads it, so the pointers are of use only while this object
// lives.
struct LanlinkExports {
    HMODULE module{LoadLibrary("lanlink.dll")};
    decltype(&::SnmpGet) snmpGet{base::procAs<decltype(&::SnmpGet)>(module, "SnmpGet")};
    decltype(&::SnmpGetNext) snmpGetNext{
        base::procAs<decltype(&::SnmpGetNext)>(module, "SnmpGetNext")};
    decltype(&::SnmpMemoryFree) snmpMemoryFree{
        base::procAs<decltype(&::SnmpMemoryFree)>(module, "SnmpMemoryFree")};
    decltype(&::UdpCommandSend) send{
        base::procAs<decltype(&::UdpCommandSend)>(module, "UdpCommandSend")};
    decltype(&::UdpCommandSendResponse) sendResponse{
        base::procAs<decltype(&::UdpCommandSendResponse)>(module, "UdpCommandSendResponse")};

    ~LanlinkExports() {
        if (module != nullptr) {
            FreeLibrary(module);
        }
    }
    // Callers ask this first: a null pointer here means the library or that export was not found.
    bool complete() const {
        return module && snmpGet && snmpGetNext && snmpMemoryFree && send && sendResponse;
    }
};

inline devlink::NETFUNC_TARGET loopbackTarget() {
    devlink::NETFUNC_TARGET t{};
    std::snprintf(t.host, sizeof t.host, "127.0.0.1");
    t.port = 3892;
    return t;
}

} // namespace orvia::lanlink::testing
