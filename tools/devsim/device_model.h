// The simulated device's behaviour: what it answers to each command packet, the data it
// queues on its bulk IN pipe, and the events it raises. Transports (the USB stand-in, UDP)
// feed it packets and carry its answers; tests and the control script change its state.
#pragma once

#include "devicelink/include/mfpp_records.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvia::devsim {

using Bytes = std::vector<BYTE>;

struct ReceivedCommand {
    BYTE application{0};
    BYTE code{0};
    Bytes parameters; // as the PC meant them, substitution undone
};

class DeviceModel {
public:
    // Identity on USB.
    WORD productId{0x1501};
    std::u16string serial{u"SIM000000001"};
    std::u16string manufacturer{u"Arventa"};
    std::u16string product{u"Orvalis MF4250"};

    enum class Transport { Usb, Lan };
    // Handles one command packet; returns the answer packet, or nothing for a malformed one.
    // Over USB the data that follow an answer (items, fax data) are queued for the bulk IN
    // pipe; over the LAN the data request (0x21 item data, 0x16 fax data) leaves them for a push
    // job (takeLanData).
    std::optional<Bytes> handlePacket(const Bytes& packet, Transport transport = Transport::Usb);

    // What the last LAN data request asks the device to push: the routing packet's application
    // and status (0x80 data follow, 0x83 nothing to send), the request's sequence bytes and the
    // plain data (fax data with their trailer).
    struct LanData {
        BYTE application{0};
        BYTE status{0};
        BYTE sequence[2]{};
        Bytes data;
    };
    std::optional<LanData> takeLanData();

    // Takes up to max bytes queued for the bulk IN pipe; empty when nothing is queued.
    Bytes takeBulk(size_t max);
    bool hasBulk() const;

    // Database items and system information items, stored as the PC reads them.
    void setItem(WORD item, Bytes data);
    void setSystemInfo(WORD item, Bytes data);
    // The length USB item and system information answers announce (0: their data's own).
    void setAnnouncedLength(DWORD length) { m_announced = length; }
    // Answer payload of a device information query (application, command).
    void setDevInfo(BYTE application, BYTE code, Bytes data);
    void setServiceStatus(BYTE status) { m_serviceStatus = status; }
    // Status code for every further command (0x80 done, 0x81 busy ...).
    void setStatus(BYTE status) { m_status = status; }
    // A received fax that waits in the device's memory.
    void setWaitingFax(Bytes data) { m_fax = std::move(data); }
    bool faxWaiting() const { return !m_fax.empty(); }
    // A silent device takes commands and answers none.
    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }
    // Damages the checksum of the next fax transfer.
    void corruptFaxTrailer(bool corrupt) { m_corruptTrailer = corrupt; }

    std::vector<ReceivedCommand> received() const;
    // How many commands came, and the last one (cheap, for a transport's log line).
    std::size_t receivedCount() const;
    std::optional<ReceivedCommand> lastReceived() const;
    BYTE lastOperatingSystemCode() const { return m_osCode; }

private:
    Bytes answer(const MFPP_HEADER& request, BYTE status, const Bytes& payload) const;
    Bytes faxTrailer() const;
    void queueBulk(const Bytes& data, bool substitute);

    mutable std::mutex m_lock;
    std::map<WORD, Bytes> m_items;
    std::map<WORD, Bytes> m_systemInfo;
    std::atomic<DWORD> m_announced{0};
    std::map<std::pair<BYTE, BYTE>, Bytes> m_devInfo;
    std::deque<BYTE> m_bulk;
    std::optional<LanData> m_lanData;
    std::optional<WORD> m_lanItem; // the item the last LAN item query named
    std::vector<ReceivedCommand> m_received;
    Bytes m_fax;
    BYTE m_status{0x80};
    BYTE m_serviceStatus{0x80};
    BYTE m_osCode{0xFF};
    bool m_corruptTrailer{false};
    std::atomic<bool> m_silent{false};
};

// Parses "0a ff 10" or "0aff10" into bytes; false on anything that is not hex.
bool parseHex(const std::string& text, Bytes* out);

} // namespace orvia::devsim
