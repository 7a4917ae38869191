// The simulated device's USB side without the sockets: what it answers on each connection of
// the USB stand-in (usbsim_protocol.h). The bulk OUT pipe takes command packets for the
// DeviceModel; the bulk IN pipe gives back, transfer by transfer, each answer and the data that
// follows it; the interrupt pipe gives the events raised by the control script.
#pragma once

#include "platform/usb/usb_device.h"
#include "platform/usb/usbsim_protocol.h"
#include "tools/devsim/device_model.h"
#include "tools/devsim/printer_status.h"

#include <array>
#include <deque>
#include <functional>
#include <map>

namespace orvia::devsim {

class SimulatedScanner;

struct UsbIdentity {
    WORD vendorId{0x2F6B};
    WORD release{0x0100};
    BYTE interruptEndpoint{0x84}; // 0x81 on some models
};

// Pipe indexes of the configuration the device reports.
inline constexpr DWORD kBulkOutPipe = 0;
inline constexpr DWORD kBulkInPipe = 1;
inline constexpr DWORD kInterruptPipe = 2;
// The scanner interface's bulk pipes, listed when the device scans.
inline constexpr DWORD kScanOutPipe = 3;
inline constexpr DWORD kScanInPipe = 4;
inline constexpr size_t kMaxQueuedEvents = 64;
// The most transfers the bulk IN pipe holds after a handle gave back what it read ahead.
inline constexpr size_t kMaxQueuedTransfers = 256;

using EventRecord = std::array<BYTE, 32>;

class SimulatedUsb {
public:
    using ConnectionId = int;
    struct Outgoing {
        ConnectionId connection;
        Bytes frame;
    };

    SimulatedUsb(DeviceModel& model, UsbIdentity identity);

    // Told for every command packet the device took, and for input it threw away.
    std::function<void(const ReceivedCommand&)> onCommand;
    std::function<void(const std::string&)> onProblem;
    // Print data that arrived on the printer interface's pipe (USB_PRINT_PIPE).
    std::function<void(const Bytes&)> onPrintData;
    // The model text the printer interface describes itself with, and the IEEE 1284 device ID
    // it answers (set by the "device-id" and "paper" commands): a ready device at first.
    std::string description{"Arventa Orvalis MF4250"};
    std::string deviceId{familyDeviceId(PrinterState::Ready, description)};
    // Told for every read of the device ID.
    std::function<void()> onDeviceIdRead;
    // The scanner behind the scanner interface's pipes; none: the device does not scan.
    SimulatedScanner* scanner{nullptr};

    void connect(ConnectionId id);
    void disconnect(ConnectionId id);
    // Handles one frame of a connection; answers go to out. False when the frame breaks the
    // protocol (the connection is then to be closed).
    bool handle(ConnectionId id, const orvia::usb::sim::Frame& frame, std::vector<Outgoing>* out);
    // Answers the waiting reads and event waits that can now be served.
    void serveWaiting(std::vector<Outgoing>* out);

    // Queues an event for the interrupt pipe; false when the data is longer than 24 bytes or
    // too many events wait.
    bool raiseEvent(BYTE application, BYTE event, const Bytes& data);

    USB_PIPE_CONFIGURATION pipeConfiguration() const;
    const UsbIdentity& identity() const { return m_identity; }

private:
    enum class Pending { None, Read, ReadAhead, Stream, Event };
    struct Connection {
        bool opened{false};
        DWORD target{0};
        Pending pending{Pending::None};
        DWORD wanted{0}; // of a Read or ReadAhead; what a Stream may still send
    };

    Bytes control(const Connection& c, const orvia::usb::sim::ControlRequest& r, DWORD* error);
    // Bytes for the bulk OUT pipe, from a Write or a Posted.
    void takeBulkOut(const Bytes& data, std::vector<Outgoing>* out);
    void takePackets();
    Bytes takeBulkIn(DWORD wanted);
    // Whole transfers as far as `wanted` data bytes go; *taken says how many it holds.
    Bytes takeTransferList(DWORD wanted, DWORD* taken);
    DWORD giveBack(const Bytes& list);

    DeviceModel& m_model;
    UsbIdentity m_identity;
    std::map<ConnectionId, Connection> m_connections; // the oldest connection is served first
    Bytes m_bulkOut;                                  // start of a packet still coming in
    std::deque<Bytes> m_bulkIn;                       // transfers for the bulk IN pipe
    std::deque<EventRecord> m_events;
};

} // namespace orvia::devsim
