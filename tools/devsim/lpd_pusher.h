// The device's push side: LPD jobs to the PC's push server (received faxes, remote-control
// data, network scans) with the control file's extension records (the device's hardware and
// IPv4 address and the routing packet addressed to the PC's LAN manager), and notice datagrams
// to the same port. Pushes run on threads of their own, so the device keeps answering while
// the PC takes its time; their outcome comes back as lines for the main loop to print.
//
// Control lines it takes (runControl below):
//     push-port <port>                    where pushes go (the PC's push port; 3892 unless set)
//     push-fax <file> [seq=N]             a received fax: status 0x80, the file as data file
//     push-rmc <file> [seq=N]             remote-control data (application '4')
//     push-scan <file> [end=A0] [key=HEX16]  scan data (application '2', status 0x80), then the
//                                         closing control file with status `end` (none: "-")
//     push-status <app> <status> [hex]    a control file only (all hex; e.g. 36 01 <result>)
//     notice <app> <command> [hex]        a notice datagram (hex), e.g. notice 37 32 <24 bytes>
// The data a PC asks for over the LAN (pushData) leave as fax or remote-control jobs too.
// It prints
//     pushed <kind> ok | pushed <kind> refused <step>
#pragma once

#include "tools/devsim/control.h"
#include "tools/devsim/device_model.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvia::devsim {

class LpdPusher {
public:
    LpdPusher();
    ~LpdPusher();
    LpdPusher(const LpdPusher&) = delete;
    LpdPusher& operator=(const LpdPusher&) = delete;

    // A push control line; nothing when the line is not one of these.
    std::optional<ControlOutcome> runControl(const std::string& line);
    // Answers a LAN data request: a job whose routing packet carries the request's sequence
    // and the status, with the data (substituted, as they travel) when the status is 0x80.
    void pushData(const DeviceModel::LanData& request);
    // A scanned page: the data job keyed by `key` (8 bytes), then the closing control file
    // with `endStatus` (none when 0).
    void pushScan(const Bytes& key, Bytes data, unsigned char endStatus);
    // The PC that registered last (PCREGINFO's address), where pushes go.
    void setTarget(std::uint32_t address) { m_host = address; }
    // Readable when outcome lines wait.
    int fd() const { return m_pipe[0]; }
    // The outcome lines that finished pushes left.
    std::vector<std::string> takeLines();

private:
    void start(std::function<std::string()> work);

    std::uint32_t m_host;
    std::uint16_t m_port{3892};
    int m_pipe[2]{-1, -1};
    std::mutex m_lock;
    std::vector<std::string> m_lines;
    std::vector<std::thread> m_threads;
};

using PushBytes = std::vector<unsigned char>;

// One LPD job: receive-job, control file, data file (none when null); "ok" or "refused <step>".
std::string pushLpdJob(std::uint32_t host, std::uint16_t port, const PushBytes& control,
                       const PushBytes* data);
// The device's control file around a routing packet.
PushBytes deviceControlFile(const PushBytes& routing);
// An MFPP packet addressed to the manager (tag "ML01"): header and data.
PushBytes managerPacket(unsigned char application, unsigned char code, std::uint16_t sequence,
                        const PushBytes& data);

} // namespace orvia::devsim
