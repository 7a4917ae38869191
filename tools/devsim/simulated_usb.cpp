// The simulated device's pipes and driver requests.
#include "tools/devsim/simulated_usb.h"

#include "platform/base/errors.h"
#include "tools/devsim/scanner.h"

#include <algorithm>
#include <cstring>

namespace orvia::devsim {

namespace sim = orvia::usb::sim;

namespace {

// Least significant byte first, whatever the host's byte order: 0x1234 becomes 34 12 00 00.
// Carries the byte count in a write's result and the option flags in an open's.
Bytes countBytes(DWORD n) {
    return {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
}

} // namespace

SimulatedUsb::SimulatedUsb(DeviceModel& model, UsbIdentity identity)
    : m_model(model), m_identity(identity) {}

// A fresh state also replaces whatever an earlier connection with the same id left behind. The
// connection can do nothing but open until handle has accepted its target.
void SimulatedUsb::connect(ConnectionId id) {
    m_connections[id] = Connection{};
}

// Drops the connection's waiting request with it. The packet bytes, transfers and events belong to
// the device and not to a connection, so they stay for whoever comes next.
void SimulatedUsb::disconnect(ConnectionId id) {
    m_connections.erase(id);
}

// Besides answering the configuration request, this sets the limit for opens: handle refuses a
// pipe index at or above numberOfPipes, so indexes 3 and 4 exist only while a scanner is attached.
USB_PIPE_CONFIGURATION SimulatedUsb::pipeConfiguration() const {
    USB_PIPE_CONFIGURATION c{};
    c.numberOfPipes = 3;
    c.pipes[kBulkOutPipe] = {64, 0x05, 0, USB_PIPE_BULK};
    c.pipes[kBulkInPipe] = {64, 0x86, 0, USB_PIPE_BULK};
    c.pipes[kInterruptPipe] = {32, m_identity.interruptEndpoint, 16, USB_PIPE_INTERRUPT};
    if (scanner != nullptr) {
        c.numberOfPipes = 5;
        c.pipes[kScanOutPipe] = {64, 0x03, 0, USB_PIPE_BULK};
        c.pipes[kScanInPipe] = {64, 0x82, 0, USB_PIPE_BULK};
    }
    return c;
}

// Only queues the record. A connection already waiting for an event gets it at the next
// serveWaiting, so the caller has to see to that call.
bool SimulatedUsb::raiseEvent(BYTE application, BYTE event, const Bytes& data) {
    if (data.size() > 24 || m_events.size() >= kMaxQueuedEvents) {
        return false;
    }
    // The data starts at byte 8, so the 24 bytes allowed above just fill the 32-byte record.
    // Shorter data leaves zeros behind it, and byte 7 tells how much is meant.
    EventRecord record{};
    record[5] = application;
    record[6] = event;
    record[7] = BYTE(data.size());
    if (!data.empty()) {
        std::memcpy(record.data() + 8, data.data(), data.size());
    }
    m_events.push_back(record);
    return true;
}

// Each connection goes through open first and then has at most one request waiting. A refused
// request still returns true and carries its error in a result frame; false is for frames that
// break the protocol and for unknown connections.
bool SimulatedUsb::handle(ConnectionId id, const sim::Frame& frame, std::vector<Outgoing>* out) {
    auto it = m_connections.find(id);
    if (it == m_connections.end()) {
        return false;
    }
    Connection& c = it->second;
    auto answer = [&](DWORD error, const Bytes& data) {
        out->push_back({id, sim::resultFrame(error, data.data(), data.size())});
    };
    // Cancel and credit are taken ahead of the one-request check because they concern a request
    // that is still waiting. A cancel that finds none gets no answer, as the request's own result
    // has already gone out.
    if (frame.type == sim::kCancel) {
        if (c.pending != Pending::None) {
            c.pending = Pending::None;
            answer(ERROR_OPERATION_ABORTED, {});
        }
        return true;
    }
    if (frame.type == sim::kCredit) {
        auto bytes = sim::parseRead(frame);
        if (!bytes) {
            return false;
        }
        // A credit that finds no stream waiting is ignored without an error, for instance when it
        // arrives after the stream's cancel.
        if (c.pending == Pending::Stream) {
            // The grant stops at its maximum instead of wrapping: 0xFFFFFFF0 left plus 0x20 more
            // gives 0xFFFFFFFF, where a plain sum would leave only 0x10.
            c.wanted = *bytes > 0xFFFFFFFFu - c.wanted ? 0xFFFFFFFFu : c.wanted + *bytes;
            serveWaiting(out);
        }
        return true;
    }
    if (c.pending != Pending::None) {
        return false; // one request at a time
    }
    if (!c.opened) {
        auto open = sim::parseOpen(frame);
        if (!open) {
            return false;
        }
        // A refused open, for its version or its target, leaves the connection unopened, so the
        // next frame is again read as an open.
        if (open->version != sim::kProtocolVersion) {
            answer(ERROR_NOT_SUPPORTED, {});
        } else if (open->target != sim::kControlTarget && open->target != USB_PRINT_PIPE &&
                   open->target >= pipeConfiguration().numberOfPipes) {
            answer(ERROR_FILE_NOT_FOUND, {});
        } else {
            c.opened = true;
            c.target = open->target;
            // Reading ahead only where the pipe's data comes in whole transfers; writes without
            // a Result where the device takes every byte at once.
            answer(ERROR_SUCCESS, c.target == kBulkInPipe
                                      ? countBytes(sim::kOpenReadAhead | sim::kOpenStream)
                                  : c.target == kBulkOutPipe ? countBytes(sim::kOpenPosted)
                                                             : Bytes{});
        }
        return true;
    }
    switch (frame.type) {
    case sim::kControl: {
        auto request = sim::parseControl(frame);
        if (!request) {
            return false;
        }
        if (request->code == STILL_IOCTL_WAIT_ON_DEVICE_EVENT) {
            if (c.target != kInterruptPipe) {
                answer(ERROR_INVALID_FUNCTION, {});
            } else if (request->outSize < sizeof(EventRecord)) {
                answer(ERROR_INSUFFICIENT_BUFFER, {});
            } else {
                // The wait is recorded before serving because serveWaiting looks only at recorded
                // requests. An event already queued therefore answers it at once; otherwise the
                // result comes with a later call.
                c.pending = Pending::Event;
                serveWaiting(out);
            }
            return true;
        }
        DWORD error = ERROR_SUCCESS;
        Bytes data = control(c, *request, &error);
        // The device ID and the string descriptors are cut to the caller's buffer without an
        // error. The fixed structures have checked its size in control already.
        if (data.size() > request->outSize) {
            data.resize(request->outSize);
        }
        answer(error, data);
        return true;
    }
    case sim::kWrite:
        if (c.target == USB_PRINT_PIPE) {
            // The printer interface takes the print stream as it is.
            if (onPrintData) {
                onPrintData(frame.payload);
            }
            answer(ERROR_SUCCESS, countBytes(DWORD(frame.payload.size())));
            return true;
        }
        // The write's result is queued before any scan data the command produced, and then a read
        // waiting on the scan IN pipe is served.
        if (c.target == kScanOutPipe && scanner != nullptr) {
            scanner->write(frame.payload);
            answer(ERROR_SUCCESS, countBytes(DWORD(frame.payload.size())));
            serveWaiting(out);
            return true;
        }
        if (c.target != kBulkOutPipe) {
            answer(ERROR_INVALID_FUNCTION, {});
            return true;
        }
        takeBulkOut(frame.payload, out);
        answer(ERROR_SUCCESS, countBytes(DWORD(frame.payload.size())));
        return true;
    case sim::kPosted:
        if (c.target != kBulkOutPipe) {
            return false; // offered only there
        }
        // No result follows a posted write, not even for bytes that takePackets throws away; those
        // are told only through onProblem.
        takeBulkOut(frame.payload, out);
        return true;
    case sim::kReturn:
        if (c.target != kBulkInPipe) {
            answer(ERROR_INVALID_FUNCTION, {});
            return true;
        }
        answer(giveBack(frame.payload), {});
        return true;
    case sim::kRead:
    case sim::kReadAhead:
    case sim::kStream: {
        auto wanted = sim::parseRead(frame);
        if (!wanted) {
            return false;
        }
        // Read-ahead and stream both answer with transfer lists and are taken on the bulk IN pipe
        // only. The scan IN pipe knows just the plain read, and only with a scanner attached.
        const bool ahead = frame.type != sim::kRead;
        if ((ahead && c.target != kBulkInPipe) ||
            (c.target != kBulkInPipe && !(c.target == kScanInPipe && scanner != nullptr))) {
            answer(ERROR_INVALID_FUNCTION, {});
            return true;
        }
        c.pending = frame.type == sim::kStream ? Pending::Stream
                    : ahead                    ? Pending::ReadAhead
                                               : Pending::Read;
        c.wanted = *wanted;
        serveWaiting(out);
        return true;
    }
    default:
        return false;
    }
}

// A write need not match a packet: its bytes join what earlier writes left, and one write may
// complete several packets or none.
void SimulatedUsb::takeBulkOut(const Bytes& data, std::vector<Outgoing>* out) {
    m_bulkOut.insert(m_bulkOut.end(), data.begin(), data.end());
    takePackets();
    // A read that was already waiting gets its answer before the write its Result: the writer
    // then finds the answer there when it goes on to read, without a wait of its own.
    serveWaiting(out);
}

Bytes SimulatedUsb::control(const Connection& c, const sim::ControlRequest& r, DWORD* error) {
    switch (r.code) {
    case IOCTL_USBPRINT_GET_1284_ID: {
        if (c.target != USB_PRINT_PIPE) {
            *error = ERROR_INVALID_FUNCTION;
            return {};
        }
        // The callback runs before the ID is read, so a change it makes to deviceId already shows
        // in this answer.
        if (onDeviceIdRead) {
            onDeviceIdRead();
        }
        // A big-endian length that counts its own two bytes, then the text.
        size_t n = std::min<size_t>(deviceId.size(), 0xFFFF - 2) + 2;
        // An ID of 300 characters gives n = 302, sent as 01 2E and followed by the text. The cap
        // on n keeps the length within these two bytes.
        Bytes out{BYTE(n >> 8), BYTE(n)};
        out.insert(out.end(), deviceId.begin(), deviceId.begin() + long(n - 2));
        return out;
    }
    case STILL_IOCTL_GET_DEVICE_DESCRIPTOR: {
        STILL_DEVICE_DESCRIPTOR d{m_identity.vendorId, m_model.productId, m_identity.release,
                                  0x0409};
        if (r.outSize < sizeof d) {
            *error = ERROR_INSUFFICIENT_BUFFER;
            return {};
        }
        Bytes out(sizeof d);
        std::memcpy(out.data(), &d, sizeof d);
        return out;
    }
    case STILL_IOCTL_GET_USB_DESCRIPTOR: {
        STILL_DESCRIPTOR_REQUEST q{};
        if (r.input.size() < sizeof q) {
            *error = ERROR_INVALID_PARAMETER;
            return {};
        }
        std::memcpy(&q, r.input.data(), sizeof q);
        if (q.descriptorType != USB_STRING_DESCRIPTOR_TYPE || q.index > 3) {
            *error = ERROR_GEN_FAILURE; // the device stalls a descriptor it does not have
            return {};
        }
        if (q.index == 0) {
            return {4, USB_STRING_DESCRIPTOR_TYPE, 0x09, 0x04}; // English (US) only
        }
        // 1 manufacturer, 2 product, 3 serial number.
        const std::u16string& text = q.index == 1   ? m_model.manufacturer
                                     : q.index == 2 ? m_model.product
                                                    : m_model.serial;
        // The descriptor's length is a single byte: 126 characters make 2 + 2 * 126 = 254, while
        // 127 would make 256 and wrap to 0. Longer text is cut.
        size_t chars = text.size() > 126 ? 126 : text.size();
        Bytes out{BYTE(2 + 2 * chars), USB_STRING_DESCRIPTOR_TYPE};
        for (size_t i = 0; i < chars; ++i) {
            out.push_back(BYTE(text[i]));
            out.push_back(BYTE(text[i] >> 8));
        }
        return out;
    }
    case STILL_IOCTL_GET_PIPE_CONFIGURATION: {
        if (r.outSize < sizeof(USB_PIPE_CONFIGURATION)) {
            *error = ERROR_INSUFFICIENT_BUFFER;
            return {};
        }
        USB_PIPE_CONFIGURATION c = pipeConfiguration();
        Bytes out(sizeof c);
        std::memcpy(out.data(), &c, sizeof c);
        return out;
    }
    default:
        *error = ERROR_INVALID_FUNCTION;
        return {};
    }
}

// Takes every complete packet off the front of m_bulkOut and queues its answer for the bulk IN
// pipe. An incomplete one stays until more bytes arrive. It sends nothing itself; takeBulkOut
// calls serveWaiting afterwards.
void SimulatedUsb::takePackets() {
    constexpr size_t header = sizeof(MFPP_HEADER);
    while (m_bulkOut.size() >= 4) {
        if (std::memcmp(m_bulkOut.data(), "MFPP", 4) != 0) {
            if (onProblem) {
                onProblem("discarded " + std::to_string(m_bulkOut.size()) +
                          " bytes without a packet header");
            }
            // Everything collected goes, with no search for a later header, so a good packet
            // behind stray bytes is lost too.
            m_bulkOut.clear();
            return;
        }
        // Byte 16 holds the length of the parameters after the header, at most 255. The first test
        // has to come first, so that this byte is read only once the whole header is there.
        if (m_bulkOut.size() < header || m_bulkOut.size() < header + m_bulkOut[16]) {
            return; // the rest comes with the next write
        }
        Bytes packet(m_bulkOut.begin(), m_bulkOut.begin() + long(header + m_bulkOut[16]));
        // The packet leaves the buffer before the model judges it, so a malformed one is skipped
        // and the loop goes on with the packet behind it.
        m_bulkOut.erase(m_bulkOut.begin(), m_bulkOut.begin() + long(packet.size()));
        auto reply = m_model.handlePacket(packet);
        if (!reply && m_model.silent()) {
            if (auto command = m_model.lastReceived(); onCommand && command) {
                onCommand(*command);
            }
            continue; // heard, never answered
        }
        if (!reply) {
            if (onProblem) {
                onProblem("malformed command packet");
            }
            continue;
        }
        if (auto command = m_model.lastReceived(); onCommand && command) {
            onCommand(*command);
        }
        // The answer and its data are queued as two transfers, so a plain read never gets them
        // joined, however much it asks for.
        m_bulkIn.push_back(std::move(*reply));
        Bytes data = m_model.takeBulk(SIZE_MAX);
        if (!data.empty()) {
            m_bulkIn.push_back(std::move(data));
        }
    }
}

// The queue must not be empty. A read ends at the transfer's end even when more was wanted, and a
// transfer longer than that is handed out in parts: 500 bytes read with 64 wanted leave 436 at the
// front.
Bytes SimulatedUsb::takeBulkIn(DWORD wanted) {
    Bytes& front = m_bulkIn.front();
    size_t n = front.size();
    if (n > wanted) {
        n = wanted;
    }
    if (n > sim::kMaxResultData) {
        n = sim::kMaxResultData;
    }
    Bytes out(front.begin(), front.begin() + long(n));
    front.erase(front.begin(), front.begin() + long(n));
    if (front.empty()) {
        m_bulkIn.pop_front();
    }
    return out;
}

// Whole transfers as far as they fit in the bytes wanted and one Result; the first is cut to
// fit, and a cut transfer ends the list so that its rest stays first in the queue.
Bytes SimulatedUsb::takeTransferList(DWORD wanted, DWORD* taken) {
    std::vector<Bytes> transfers;
    size_t total = 0;
    size_t encoded = 0;
    // Each transfer costs 4 bytes in the encoded list besides its data. Those count towards the
    // result's limit but not towards the bytes wanted, and the test leaves room for at least one
    // data byte.
    while (!m_bulkIn.empty() && total < wanted && encoded + 4 < sim::kMaxResultData) {
        size_t room = std::min<size_t>(wanted - total, sim::kMaxResultData - encoded - 4);
        size_t frontSize = m_bulkIn.front().size();
        Bytes taken = takeBulkIn(DWORD(room));
        total += taken.size();
        encoded += 4 + taken.size();
        transfers.push_back(std::move(taken));
        // With 100 bytes wanted and transfers of 60 and 80 queued, the list holds 60 and 40, and
        // the other 40 bytes stay at the front for the next read.
        if (transfers.back().size() < frontSize) {
            break;
        }
    }
    *taken = DWORD(total);
    return sim::transferList(transfers);
}

// Puts back what a handle read ahead but did not use. It is all or nothing: a list that cannot be
// parsed or does not fit leaves the queue as it was.
DWORD SimulatedUsb::giveBack(const Bytes& list) {
    auto transfers = sim::parseTransferList(list.data(), list.size());
    if (!transfers) {
        return ERROR_INVALID_PARAMETER;
    }
    if (m_bulkIn.size() + transfers->size() > kMaxQueuedTransfers) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    // The transfers go in front in their own order, since they were read before what is queued
    // now: B and C given back before a waiting D make B, C, D.
    m_bulkIn.insert(m_bulkIn.begin(), std::make_move_iterator(transfers->begin()),
                    std::make_move_iterator(transfers->end()));
    return ERROR_SUCCESS;
}

// Has to run after anything that adds data or events or records a request. The connections share
// the queues, so an earlier one in the map may empty a queue before a later one is looked at.
void SimulatedUsb::serveWaiting(std::vector<Outgoing>* out) {
    for (auto& [id, c] : m_connections) {
        // This branch also takes a scan read that has no data yet. Otherwise it would fall through
        // to the plain read below and be given the command pipe's transfers.
        if (c.pending == Pending::Read && c.target == kScanInPipe) {
            if (scanner != nullptr && scanner->hasData()) {
                Bytes data = scanner->take(std::min<size_t>(c.wanted, sim::kMaxResultData));
                out->push_back({id, sim::resultFrame(ERROR_SUCCESS, data.data(), data.size())});
                c.pending = Pending::None;
            }
        } else if (c.pending == Pending::ReadAhead && !m_bulkIn.empty()) {
            DWORD taken = 0;
            Bytes list = takeTransferList(c.wanted, &taken);
            out->push_back({id, sim::resultFrame(ERROR_SUCCESS, list.data(), list.size())});
            c.pending = Pending::None;
        } else if (c.pending == Pending::Stream) {
            // It stays waiting; each list uses up its bytes of the grant.
            while (!m_bulkIn.empty() && c.wanted > 0) {
                DWORD taken = 0;
                Bytes list = takeTransferList(c.wanted, &taken);
                out->push_back({id, sim::resultFrame(ERROR_SUCCESS, list.data(), list.size())});
                // Only data bytes count, and taken is never more than wanted, so this cannot wrap.
                // With 1000 granted and two transfers of 600 queued, 1000 bytes go out and the
                // last 200 wait for a credit.
                c.wanted -= taken;
            }
        } else if (c.pending == Pending::Read && !m_bulkIn.empty()) {
            Bytes data = takeBulkIn(c.wanted);
            out->push_back({id, sim::resultFrame(ERROR_SUCCESS, data.data(), data.size())});
            c.pending = Pending::None;
        } else if (c.pending == Pending::Event && !m_events.empty()) {
            // Each event goes to one waiting connection only, oldest event first. The whole record
            // fits because handle checked the caller's buffer before it let the wait begin.
            EventRecord record = m_events.front();
            m_events.pop_front();
            out->push_back({id, sim::resultFrame(ERROR_SUCCESS, record.data(), record.size())});
            c.pending = Pending::None;
        }
    }
}

} // namespace orvia::devsim
