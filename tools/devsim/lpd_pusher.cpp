// The device's push side (see lpd_pusher.h): the one place devsim opens TCP connections to
// the PC and sends it notice datagrams.
#include "tools/devsim/lpd_pusher.h"

#include "devicelink/packet/mfpp_packet.h"
#include "tools/devsim/device_model.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace orvia::devsim {

namespace {

// Builds the PC-bound packets and control files, and carries them over TCP as LPD jobs or as
// single UDP datagrams. A control line, a LAN data request or a scanned page is turned into byte
// vectors on the caller's thread, together with a copy of the target host and port. start then
// runs the blocking job on its own thread. The outcome line goes into a list under a lock, and a
// byte in a pipe makes fd() readable, so the caller can poll it and collect with takeLines.
constexpr int kReplyWaitMs = 90000; // the PC's manager may take up to 60 s to decide

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a connection the PC has
// closed into a false return instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const PushBytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Only a single zero byte counts as yes. A timeout, a poll error, a closed connection (recv gives
// 0) and a nonzero byte all come back as false, so callers can't tell them apart.
bool acknowledged(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kReplyWaitMs) <= 0) {
        return false;
    }
    unsigned char b = 1;
    return ::recv(fd, &b, 1, 0) == 1 && b == 0;
}

// A file that can't be opened gives nullopt, while an empty one gives an empty vector.
std::optional<PushBytes> readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return PushBytes(std::istreambuf_iterator<char>(in), {});
}

// "name=value" options after the fixed words.
std::string option(const std::vector<std::string>& words, const std::string& name,
                   const std::string& fallback) {
    // The first word with the prefix wins: with "seq=7" among the words, name "seq" yields "7". An
    // option written without a value yields an empty string, not the fallback.
    for (const std::string& w : words) {
        if (w.rfind(name + "=", 0) == 0) {
            return w.substr(name.size() + 1);
        }
    }
    return fallback;
}

} // namespace

// The header is 20 bytes: 12 of text, the sequence low byte first (0x1234 goes as 34 12),
// application, code, data length and three zeros. The length byte stops at 255, while the data is
// appended in full.
PushBytes managerPacket(unsigned char application, unsigned char code, std::uint16_t sequence,
                        const PushBytes& data) {
    PushBytes packet = {'M', 'F', 'P', 'P', '0', '2', '0', '0', 'M', 'L', '0', '1'};
    packet.push_back(static_cast<unsigned char>(sequence & 0xFF));
    packet.push_back(static_cast<unsigned char>(sequence >> 8));
    packet.push_back(application);
    packet.push_back(code);
    packet.push_back(static_cast<unsigned char>(std::min<std::size_t>(data.size(), 255)));
    packet.insert(packet.end(), {0, 0, 0});
    packet.insert(packet.end(), data.begin(), data.end());
    return packet;
}

PushBytes deviceControlFile(const PushBytes& routing) {
    std::string lines = "Horvalis\nPorvalis\nldfA001orvalis\nNpush\n";
    PushBytes control(lines.begin(), lines.end());
    // From here on the file is binary: each record is 0x80, a type byte, a length byte and that
    // many bytes of value. A routing packet without data is 20 bytes, so its length byte is 20 and
    // the whole control file is 39 + 9 + 7 + 3 + 20 = 78 bytes.
    control.insert(control.end(), {0x80, 5, 6, 0x00, 0x80, 0x77, 0x12, 0x34, 0x56});
    control.insert(control.end(), {0x80, 6, 4, 127, 0, 0, 1});
    control.insert(control.end(), {0x80, 'M', static_cast<unsigned char>(routing.size())});
    control.insert(control.end(), routing.begin(), routing.end());
    return control;
}

// Blocks until the PC has acknowledged each step or one fails, so it belongs on a thread made by
// start. The first failing step ends the job and names the result. `host` is already in network
// byte order, `port` is not.
std::string pushLpdJob(std::uint32_t host, std::uint16_t port, const PushBytes& control,
                       const PushBytes* data) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = host;
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return "refused connect";
    }
    auto step = [&](const PushBytes& bytes) { return sendAll(fd, bytes) && acknowledged(fd); };
    auto text = [](const std::string& s) { return PushBytes(s.begin(), s.end()); };
    std::string result = "ok";
    PushBytes controlFile = control;
    // The closing zero byte is not part of the announced size: a 78-byte control file is announced
    // as 78 and sent as 79 bytes. The data file below follows the same rule.
    controlFile.push_back(0);
    if (!step(text("\x02lp\n"))) {
        result = "refused job";
    } else if (!step(text("\x02" + std::to_string(control.size()) + " cfA001orvalis\n"))) {
        result = "refused control-command";
    } else if (!step(controlFile)) {
        result = "refused control-file";
    } else if (data) {
        PushBytes dataFile = *data;
        dataFile.push_back(0);
        if (!step(text("\x03" + std::to_string(data->size()) + " dfA001orvalis\n"))) {
            result = "refused data-command";
        } else if (!step(dataFile)) {
            result = "refused data-file";
        }
    }
    ::close(fd);
    return result;
}

LpdPusher::LpdPusher() : m_host(htonl(INADDR_LOOPBACK)) {
    // Non-blocking at both ends: takeLines reads until the pipe is empty without getting stuck,
    // and a worker never waits on a full pipe. If the pipe can't be made, both ends stay -1 and
    // outcome lines still collect in m_lines, but nothing signals them.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
    }
}

LpdPusher::~LpdPusher() {
    // Workers use the pipe, the lock and the line list, so they must end before any of these goes.
    // This can take as long as the running pushes wait for their replies.
    for (std::thread& t : m_threads) {
        t.join();
    }
    for (int fd : m_pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::vector<std::string> LpdPusher::takeLines() {
    char drain[64];
    // The pipe is emptied before the lines are taken, because a worker adds its line first and
    // writes its byte second. The other way round, a line added in between would lose its wake-up;
    // this way the worst case is a wake-up that finds no lines.
    while (::read(m_pipe[0], drain, sizeof drain) > 0) {
    }
    std::lock_guard guard(m_lock);
    return std::exchange(m_lines, {});
}

// `work` runs outside the lock, so a slow push holds up neither takeLines nor other pushes.
// m_threads itself has no lock: call this from one thread only.
void LpdPusher::start(std::function<std::string()> work) {
    m_threads.emplace_back([this, work = std::move(work)] {
        std::string line = work();
        {
            std::lock_guard guard(m_lock);
            m_lines.push_back(line);
        }
        char one = 1;
        // The result can be ignored when the pipe is full, since it is then readable anyway.
        [[maybe_unused]] auto n = ::write(m_pipe[1], &one, 1);
    });
}

void LpdPusher::pushData(const DeviceModel::LanData& request) {
    const auto sequence = std::uint16_t(request.sequence[0] | (request.sequence[1] << 8));
    PushBytes control =
        deviceControlFile(managerPacket(request.application, request.status, sequence, {}));
    std::optional<PushBytes> data;
    // With any other status `data` stays empty and the job is a control file only. The
    // substitution works on the copy, leaving the request as it was.
    if (request.status == MFPP_STATUS_DONE) {
        data = request.data;
        orvia::mfpp::substituteBytes(data->data(), data->size());
    }
    const std::string kind = request.application == MFPP_APP_FAX_RECEIVE ? "fax" : "rmc";
    const std::uint32_t host = m_host;
    const std::uint16_t port = m_port;
    // Captures by value, since the request may be gone and the target changed by the time the
    // thread runs.
    start([=] {
        return "pushed " + kind + " " + pushLpdJob(host, port, control, data ? &*data : nullptr);
    });
}

void LpdPusher::pushScan(const Bytes& key, Bytes data, unsigned char endStatus) {
    const std::uint32_t host = m_host;
    const std::uint16_t port = m_port;
    start([=, data = std::move(data)] {
        PushBytes first = deviceControlFile(managerPacket(MFPP_APP_SCAN, 0x80, 1, key));
        std::string result = pushLpdJob(host, port, first, &data);
        // The closing job goes only after the data job succeeded. Both carry the same key, with
        // sequences 1 and 2, and together they leave one outcome line.
        if (result != "ok" || endStatus == 0) {
            return "pushed scan " + result;
        }
        PushBytes closing = deviceControlFile(managerPacket(MFPP_APP_SCAN, endStatus, 2, key));
        return "pushed scan " + pushLpdJob(host, port, closing, nullptr);
    });
}

// An empty outcome means the line is blank or its verb is not handled here. For the push verbs
// that start a job, acceptance only says that the thread was started; how the push went comes
// later through takeLines.
std::optional<ControlOutcome> LpdPusher::runControl(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    if (words.empty()) {
        return std::nullopt;
    }
    const std::string& verb = words[0];
    const std::uint32_t host = m_host;
    if (verb == "push-port") {
        // A word that isn't a number parses as 0, so the range check below refuses it along with a
        // missing port and, say, 70000.
        unsigned long port = words.size() == 2 ? std::strtoul(words[1].c_str(), nullptr, 10) : 0;
        if (port == 0 || port > 65535) {
            return ControlOutcome{false, false, "usage: push-port <port>"};
        }
        m_port = std::uint16_t(port);
        return ControlOutcome{};
    }
    const std::uint16_t port = m_port;
    if (verb == "push-fax" || verb == "push-rmc") {
        auto data = words.size() >= 2 ? readWhole(words[1]) : std::nullopt;
        if (!data) {
            return ControlOutcome{false, false, "usage: " + verb + " <file> [seq=N]"};
        }
        auto sequence = std::uint16_t(std::stoul(option(words, "seq", "1")));
        unsigned char app = verb == "push-fax" ? MFPP_APP_FAX_RECEIVE : MFPP_APP_SETTINGS;
        PushBytes control = deviceControlFile(managerPacket(app, 0x80, sequence, {}));
        std::string kind = verb.substr(5);
        start([=, data = std::move(*data)] {
            return "pushed " + kind + " " + pushLpdJob(host, port, control, &data);
        });
        return ControlOutcome{};
    }
    if (verb == "push-scan") {
        auto data = words.size() >= 2 ? readWhole(words[1]) : std::nullopt;
        PushBytes key;
        std::string keyText = option(words, "key", "");
        if (!data || (!keyText.empty() && (!parseHex(keyText, &key) || key.size() != 8))) {
            return ControlOutcome{false, false, "usage: push-scan <file> [end=A0|-] [key=HEX16]"};
        }
        if (key.empty()) {
            std::random_device random;
            for (int i = 0; i < 8; ++i) {
                key.push_back(static_cast<unsigned char>(random()));
            }
        }
        std::string end = option(words, "end", "A0");
        // "-" becomes 0, which pushScan takes as no closing job; other values are read as hex, so
        // "A0" is 0xA0.
        pushScan(key, std::move(*data),
                 end == "-" ? 0 : static_cast<unsigned char>(std::stoul(end, nullptr, 16)));
        return ControlOutcome{};
    }
    if (verb == "push-status" || verb == "notice") {
        PushBytes appCode;
        PushBytes data;
        // The two words are parsed as one hex string: "36" and "01" become the bytes 36 01. A
        // fourth word is data unless it contains '=', which marks it as an option such as seq=2.
        if (words.size() < 3 || !parseHex(words[1] + words[2], &appCode) || appCode.size() != 2 ||
            (words.size() > 3 && words[3].find('=') == std::string::npos &&
             !parseHex(words[3], &data))) {
            return ControlOutcome{false, false, "usage: " + verb + " <app> <code> [hex]"};
        }
        PushBytes packet = managerPacket(
            appCode[0], appCode[1], std::uint16_t(std::stoul(option(words, "seq", "1"))), data);
        // A notice is sent right here, without a thread, as there is no reply to wait for. Success
        // means the datagram was handed over whole, not that the PC received it.
        if (verb == "notice") {
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = host;
            ssize_t sent = fd < 0 ? -1
                                  : ::sendto(fd, packet.data(), packet.size(), 0,
                                             reinterpret_cast<sockaddr*>(&to), sizeof to);
            if (fd >= 0) {
                ::close(fd);
            }
            if (sent != ssize_t(packet.size())) {
                return ControlOutcome{false, false, std::string("notice: ") + std::strerror(errno)};
            }
            return ControlOutcome{};
        }
        PushBytes control = deviceControlFile(packet);
        start([=] { return "pushed status " + pushLpdJob(host, port, control, nullptr); });
        return ControlOutcome{};
    }
    return std::nullopt;
}

} // namespace orvia::devsim
