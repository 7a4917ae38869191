// The device side is made when the worker starts (the process's device objects and table
// exist by then) and lives as long as the process, as the worker may still use it.
#include "devicelink/linkhost/device_link.h"

#include "devicelink/linkhost/command_layer.h"
#include "devicelink/linkhost/device_events.h"
#include "devicelink/linkhost/request_handlers.h"
#include "devicelink/table/devman_table.h"

#include <cstring>

namespace orvia::linkhost {

namespace {

// The layer is declared first, and so built first, because the handlers and events are constructed
// on it. The callbacks keep a reference to the host, which must outlive this object.
struct DeviceLink {
    explicit DeviceLink(Linkhost& host)
        : layer(host.devices, host.stopping),
          handlers(layer,
                   [&host](LONG slot) -> std::optional<std::string> {
                       orvia::devman::TableView view(host.table.view);
                       // A slot out of range, an unmapped table or a slot not in use gives no name
                       // instead of an empty one.
                       if (slot < 0 || slot >= kDevmanSlotCount || !view.mapped()) {
                           return std::nullopt;
                       }
                       const DEVMAN_CLIENTSLOT* s = view.slotAt(slot);
                       if (!s || !s->inUse) {
                           return std::nullopt;
                       }
                       // The bounded length also copes with a name that fills its field without a
                       // terminator.
                       return std::string(s->deviceName, strnlen(s->deviceName, kDevmanNameSize));
                   }),
          events(layer, [&host] { host.worker.postCommand(WM_DEVMAN_DECLINE); }) {
        layer.bind();
    }
    CommandLayer layer;
    RequestHandlers handlers;
    DeviceEvents events;
};

// Atomic because other threads read it while the worker sets it. It is set only after the
// constructor has run bind, so a reader sees either null or a complete object.
std::atomic<DeviceLink*> g_link{nullptr};

DeviceLink* link() {
    return g_link.load();
}

} // namespace

// None of the hooks captures anything; they share g_link. Until workerStart has run, requests get
// DEVMAN_ERR_UNAVAILABLE and notices are dropped.
Hooks deviceLinkHooks() {
    Hooks hooks;
    hooks.workerStart = [] {
        if (!g_link) {
            g_link = new DeviceLink(current());
        }
    };
    hooks.runRequest = [](const DEVMANREQUEST& request, std::span<std::byte> data, DWORD client) {
        DeviceLink* l = link();
        return l ? l->handlers.run(request, data, client) : LONG(DEVMAN_ERR_UNAVAILABLE);
    };
    hooks.deviceEvent = [](BYTE application, BYTE event, const BYTE* data, BYTE length,
                           const USB_DEVICE_ID& device) {
        if (DeviceLink* l = link()) {
            // Kind 1 marks a USB device, so the id must be a whole USB_DEVICE_ID. Its address is
            // used only during the call.
            l->events.dispatch(application, event, data, length, 1, &device);
        }
    };
    hooks.copyData = [](ULONG_PTR dwData, const BYTE* data, DWORD size) {
        if (DeviceLink* l = link()) {
            l->events.netReceive(dwData, data, size);
        }
    };
    hooks.idle = [] {
        if (DeviceLink* l = link()) {
            l->handlers.endSessionOfEndedClient();
        }
    };
    hooks.declineFax = [] {
        if (DeviceLink* l = link()) {
            l->handlers.declineFax();
        }
    };
    return hooks;
}

} // namespace orvia::linkhost
