// A port that hands a RAW job to a CUPS queue through libcups: the job is created on the
// queue, its one document is streamed unchanged (format application/vnd.cups-raw), and an
// aborted document cancels the job on the server.
#include "platform/base/errors.h"
#include "platform/spool/spooler/port.h"

#include <cstdlib>
#include <cups/cups.h>

namespace orvia::spool {

namespace {

constexpr int kCupsConnectMs = 10000;

class CupsPort : public Port {
public:
    CupsPort(std::string server, std::string queue)
        : m_server(std::move(server)), m_queue(std::move(queue)) {}
    ~CupsPort() override { abortDoc(); }

    bool startDoc(const PortJob& job) override {
        if (m_queue.empty() || !connect()) {
            SetLastError(1796 /* ERROR_UNKNOWN_PORT */);
            return false;
        }
        m_job = cupsCreateJob(m_http, m_queue.c_str(),
                              job.document.empty() ? "document" : job.document.c_str(), 0, nullptr);
        if (m_job <= 0) {
            disconnect();
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        if (cupsStartDocument(m_http, m_queue.c_str(), m_job, job.document.c_str(), CUPS_FORMAT_RAW,
                              1) != HTTP_STATUS_CONTINUE) {
            abortDoc();
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        return true;
    }

    bool write(const BYTE* data, DWORD size, DWORD* written) override {
        *written = 0;
        if (!m_http || cupsWriteRequestData(m_http, reinterpret_cast<const char*>(data), size) !=
                           HTTP_STATUS_CONTINUE) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        *written = size;
        return true;
    }

    bool endDoc() override {
        if (!m_http) {
            return false;
        }
        ipp_status_t status = cupsFinishDocument(m_http, m_queue.c_str());
        m_job = 0;
        disconnect();
        if (status > IPP_STATUS_OK_CONFLICTING) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        return true;
    }

    void abortDoc() override {
        if (m_job > 0) {
            // The document's request is cut off; the job is cancelled on a fresh connection.
            disconnect();
            if (connect()) {
                cupsCancelJob2(m_http, m_queue.c_str(), m_job, 0);
            }
            m_job = 0;
        }
        disconnect();
    }

private:
    // The server is "host:port" or the path of the scheduler's local socket.
    bool connect() {
        disconnect();
        std::string host = m_server.empty() ? std::string(cupsServer()) : m_server;
        int port = ippPort();
        if (host.empty() || host[0] != '/') {
            if (auto colon = host.rfind(':');
                colon != std::string::npos && host.find(']', colon) == std::string::npos) {
                port = std::atoi(host.c_str() + colon + 1);
                host.resize(colon);
            }
        }
        m_http = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                              1, kCupsConnectMs, nullptr);
        return m_http != nullptr;
    }

    void disconnect() {
        if (m_http) {
            httpClose(m_http);
            m_http = nullptr;
        }
    }

    std::string m_server;
    std::string m_queue;
    http_t* m_http{nullptr};
    int m_job{0};
};

} // namespace

std::unique_ptr<Port> makeCupsPort(const std::string& server, const std::string& queue) {
    return std::make_unique<CupsPort>(server, queue);
}

} // namespace orvia::spool
