// Fuzz target: bytes from a handle's connection, as the simulated device reads them: frames,
// requests on every pipe, and command packets on the bulk OUT pipe.
#include "tools/devsim/simulated_usb.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sim = orvia::usb::sim;
    orvia::devsim::DeviceModel model;
    model.setItem(20, {1, 2, 3});
    orvia::devsim::SimulatedUsb usb(model, orvia::devsim::UsbIdentity{});
    usb.raiseEvent(0x35, 2, {});
    // The first byte picks the pipe the connection opened; the rest is the stream.
    if (size == 0) {
        return 0;
    }
    usb.connect(1);
    std::vector<orvia::devsim::SimulatedUsb::Outgoing> out;
    sim::Bytes open = sim::openRequest(data[0] % 4 == 3 ? sim::kControlTarget : data[0] % 4);
    sim::FrameReader reader;
    reader.feed(open.data(), open.size());
    reader.feed(data + 1, size - 1);
    while (auto frame = reader.next()) {
        if (!usb.handle(1, *frame, &out)) {
            break;
        }
        usb.serveWaiting(&out);
    }
    usb.disconnect(1);
    return 0;
}
