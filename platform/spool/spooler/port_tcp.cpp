// Network ports: raw TCP (the job's bytes on a connection of their own, usually port 9100)
// and LPR (an RFC 1179 "receive job" with a data file and a control file).
#include "platform/base/errors.h"
#include "platform/base/system.h"
#include "platform/spool/spooler/port.h"
#include "platform/spool/spooler/tcp_stream.h"

#include <cstdio>

namespace orvia::spool {

namespace {

constexpr int kConnectMs = 10000;
constexpr int kSendMs = 60000;
constexpr int kAckMs = 30000;
constexpr int kFinishMs = 5000;

class TcpPort : public Port {
public:
    TcpPort(std::string host, unsigned port) : m_host(std::move(host)), m_port(port) {}

    bool startDoc(const PortJob&) override { return m_stream.connect(m_host, m_port, kConnectMs); }
    bool write(const BYTE* data, DWORD size, DWORD* written) override {
        *written = 0;
        if (!m_stream.sendAll(data, size, kSendMs)) {
            return false;
        }
        *written = size;
        return true;
    }
    bool read(BYTE* data, DWORD size, DWORD* got) override {
        *got = 0;
        if (!m_stream.open()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        long n = m_stream.receive(data, size, 500);
        if (n < 0) {
            return false;
        }
        *got = DWORD(n);
        return true;
    }
    bool endDoc() override { return m_stream.finish(kFinishMs); }
    void abortDoc() override { m_stream.reset(); }

private:
    std::string m_host;
    unsigned m_port;
    TcpStream m_stream;
};

// RFC 1179: queue names, host and user names in control lines must not carry line breaks or
// blanks; anything else becomes '_'.
std::string lprText(const std::string& s, size_t limit) {
    std::string out;
    for (unsigned char c : s) {
        if (out.size() >= limit) {
            break;
        }
        out.push_back(c < 0x21 || c == 0x7F ? '_' : char(c));
    }
    return out.empty() ? "_" : out;
}

class LprPort : public Port {
public:
    LprPort(std::string host, unsigned port, std::string queue)
        : m_host(std::move(host)), m_port(port), m_queue(lprText(queue, 100)) {}

    bool startDoc(const PortJob& job) override {
        m_job = job;
        m_sent = 0;
        if (!m_stream.connect(m_host, m_port, kConnectMs)) {
            return false;
        }
        char name[256];
        DWORD n = sizeof name;
        m_hostName = GetComputerName(name, &n) ? lprText(name, 31) : "localhost";
        m_number = job.id % 1000;
        // Receive a printer job, then the data file's header: its size is the document's.
        if (!command("\x02" + m_queue + "\n") ||
            !command("\x03" + std::to_string(job.size) + " " + fileName('d') + "\n")) {
            m_stream.reset();
            return false;
        }
        return true;
    }

    bool write(const BYTE* data, DWORD size, DWORD* written) override {
        *written = 0;
        if (m_sent + size > m_job.size) {
            SetLastError(ERROR_INVALID_PARAMETER); // more than was announced
            return false;
        }
        if (!m_stream.sendAll(data, size, kSendMs)) {
            return false;
        }
        m_sent += size;
        *written = size;
        return true;
    }

    bool endDoc() override {
        if (m_sent != m_job.size) {
            abortDoc();
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        std::string user = lprText(m_job.user, 31);
        std::string title = lprText(m_job.document.empty() ? "document" : m_job.document, 99);
        std::string control = "H" + m_hostName + "\nP" + user + "\nJ" + title + "\nl" +
                              fileName('d') + "\nU" + fileName('d') + "\nN" + title + "\n";
        // The data file ends with a zero byte and its acknowledgement; then the control file.
        bool ok = ack(std::string(1, '\0')) &&
                  command("\x02" + std::to_string(control.size()) + " " + fileName('c') + "\n") &&
                  m_stream.sendAll(control.data(), control.size(), kSendMs) &&
                  ack(std::string(1, '\0'));
        if (!ok) {
            m_stream.reset();
            return false;
        }
        m_stream.finish(kFinishMs);
        return true;
    }

    // Without the data file's closing zero byte the daemon drops the job.
    void abortDoc() override { m_stream.reset(); }

private:
    std::string fileName(char kind) const {
        char n[8];
        std::snprintf(n, sizeof n, "%03u", m_number);
        return std::string(1, kind) + "fA" + n + m_hostName;
    }

    bool command(const std::string& line) { return ack(line); }

    // Sends and waits for the daemon's zero byte.
    bool ack(const std::string& bytes) {
        if (!m_stream.sendAll(bytes.data(), bytes.size(), kSendMs)) {
            return false;
        }
        char reply = 1;
        long n = m_stream.receive(&reply, 1, kAckMs);
        if (n != 1 || reply != 0) {
            SetLastError(n == 0 ? ERROR_TIMEOUT : ERROR_WRITE_FAULT);
            return false;
        }
        return true;
    }

    std::string m_host;
    unsigned m_port;
    std::string m_queue;
    std::string m_hostName;
    unsigned m_number{0};
    PortJob m_job;
    unsigned long long m_sent{0};
    TcpStream m_stream;
};

} // namespace

std::unique_ptr<Port> makeTcpPort(const std::string& host, unsigned port) {
    return std::make_unique<TcpPort>(host, port);
}

std::unique_ptr<Port> makeLprPort(const std::string& host, unsigned port,
                                  const std::string& queue) {
    return std::make_unique<LprPort>(host, port, queue);
}

} // namespace orvia::spool
