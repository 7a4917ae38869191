// libusb hot-plug callbacks on a context of the monitor's own, served by one thread. The
// callback only records the event; the program's handler runs after libusb's call returns, so
// it may use libusb itself.
#include "platform/usb/hotplug.h"

#include "platform/usb/libusb_device.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <libusb.h>
#include <mutex>
#include <thread>

namespace orvia::usb {

// Turns libusb hot-plug events into HotplugEvent calls on a dedicated thread. onHotplug fills the
// pending queue under the lock, and serve alternates between letting libusb handle events and
// emptying that queue into onEvent. start registers the callback before it creates the thread, and
// the destructor joins the thread before it takes the callback and the context away, so State
// outlives its users.
struct HotplugMonitor::State {
    libusb_context* context{nullptr};
    libusb_hotplug_callback_handle callback{};
    std::function<void(const HotplugEvent&)> onEvent;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::deque<HotplugEvent> pending;
    std::thread thread;
};

namespace {

int LIBUSB_CALL onHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                          void* user) {
    auto* state = static_cast<HotplugMonitor::State*>(user);
    libusb_device_descriptor d{};
    std::string location = locationOf(device);
    // A device without a port path, such as a root hub, has no location to build names from and is
    // skipped. Returning 0 keeps the callback registered; 1 would end it.
    if (libusb_get_device_descriptor(device, &d) != 0 || location.empty()) {
        return 0;
    }
    HotplugEvent e;
    e.arrived = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED;
    e.vendorId = d.idVendor;
    e.productId = d.idProduct;
    e.devicePath = "\\\\.\\OrviaUsb\\usb\\" + location;
    char name[128];
    std::snprintf(name, sizeof name,
                  "\\\\?\\USB#VID_%04X&PID_%04X#%s#{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}",
                  d.idVendor, d.idProduct, location.c_str());
    e.interfaceName = name;
    std::lock_guard g(state->lock);
    state->pending.push_back(std::move(e));
    return 0;
}

void serve(HotplugMonitor::State& state) {
    while (!state.stop) {
        timeval slice{0, 200 * 1000}; // the stop flag is looked at between slices
        libusb_handle_events_timeout_completed(state.context, &slice, nullptr);
        // The queue is emptied one event at a time, and the lock is released before the handler
        // runs, so a slow handler does not block onHotplug on it.
        for (;;) {
            HotplugEvent e;
            {
                std::lock_guard g(state.lock);
                if (state.pending.empty()) {
                    break;
                }
                e = std::move(state.pending.front());
                state.pending.pop_front();
            }
            // Once stop is set, the remaining events are taken off the queue without being
            // delivered.
            if (!state.stop) {
                state.onEvent(e);
            }
        }
    }
}

} // namespace

std::unique_ptr<HotplugMonitor>
HotplugMonitor::start(WORD vendorId, std::function<void(const HotplugEvent&)> onEvent) {
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->onEvent = std::move(onEvent);
    if (libusb_init(&state->context) != 0) {
        return nullptr;
    }
    // With the enumerate flag, onHotplug runs for attached devices inside this call, on the
    // caller's thread. Their events wait in the queue until serve starts, so State must be
    // complete by now.
    if (libusb_hotplug_register_callback(
            state->context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
            LIBUSB_HOTPLUG_ENUMERATE, vendorId, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            onHotplug, state.get(), &state->callback) != LIBUSB_SUCCESS) {
        libusb_exit(state->context);
        return nullptr;
    }
    // Moving the unique_ptr into the monitor does not move the State itself, so this pointer and
    // the one given to libusb stay valid.
    State* s = state.get();
    s->thread = std::thread([s] { serve(*s); });
    return std::unique_ptr<HotplugMonitor>(new HotplugMonitor(std::move(state)));
}

HotplugMonitor::HotplugMonitor(std::unique_ptr<State> state) : m_state(std::move(state)) {}

HotplugMonitor::~HotplugMonitor() {
    // The join can take the rest of a 200 ms slice plus a handler call in progress. The monitor
    // must not be destroyed from its own handler, because the thread would then join itself.
    m_state->stop = true;
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
    libusb_hotplug_deregister_callback(m_state->context, m_state->callback);
    libusb_exit(m_state->context);
}

} // namespace orvia::usb
