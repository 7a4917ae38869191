// The FILE: port, and the port of every job that names its own output file: the document goes
// to the file its client named when it started the document (created for the user alone).
#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/spool/spooler/port.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orvia::spool {

namespace {

class FilePort : public Port {
public:
    ~FilePort() override { abortDoc(); }

    bool startDoc(const PortJob& job) override {
        if (job.outputFile.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        m_path = base::toNativePath(job.outputFile);
        // The file is written under a temporary name and renamed when complete, so an aborted
        // document never leaves a file that looks printed.
        m_temp = m_path + ".part";
        m_written = 0;
        m_fd = open(m_temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            SetLastError(base::errorFromErrno(errno));
            return false;
        }
        return true;
    }

    bool write(const BYTE* data, DWORD size, DWORD* written) override {
        *written = 0;
        while (*written < size) {
            ssize_t n = ::write(m_fd, data + *written, size - *written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                SetLastError(base::errorFromErrno(errno));
                return false;
            }
            *written += DWORD(n);
        }
        m_written += *written;
        return true;
    }

    bool endDoc() override {
        bool ok = m_fd >= 0 && fsync(m_fd) == 0;
        if (m_fd >= 0) {
            ok = close(m_fd) == 0 && ok;
            m_fd = -1;
        }
        if (ok && m_written == 0) {
            // A document without bytes leaves the file as the job's start made it: a recorded
            // job's replay moves its result there before the recorded job itself ends.
            unlink(m_temp.c_str());
            int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) {
                SetLastError(base::errorFromErrno(errno));
                return false;
            }
            close(fd);
            return true;
        }
        if (ok && rename(m_temp.c_str(), m_path.c_str()) != 0) {
            ok = false;
        }
        if (!ok) {
            SetLastError(base::errorFromErrno(errno));
            unlink(m_temp.c_str());
        }
        return ok;
    }

    void abortDoc() override {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
            unlink(m_temp.c_str());
        }
    }

private:
    int m_fd{-1};
    unsigned long long m_written{0};
    std::string m_path;
    std::string m_temp;
};

} // namespace

std::unique_ptr<Port> makeFilePort() {
    return std::make_unique<FilePort>();
}

} // namespace orvia::spool
