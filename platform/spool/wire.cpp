// Encoding of the spooler's messages (see wire.h).
#include "platform/spool/wire.h"

#include "platform/base/sysroot.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace orvia::spool::wire {

namespace {

// Turns spooler messages into bytes and back and passes them over a socket. A message is four
// DWORDs, a field count, then each field as a length and its bytes, with numbers in host byte
// order. Job records travel in the same layout. One send or recv call carries one whole message,
// so the socket must keep message boundaries. Malformed input decodes to nullopt.
void put(std::string& out, DWORD v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Moves p only on success. The copy goes through memcpy because p may be unaligned after a field
// of odd length.
bool get(const char*& p, const char* end, DWORD& v) {
    if (end - p < 4) {
        return false;
    }
    std::memcpy(&v, p, 4);
    p += 4;
    return true;
}

} // namespace

// With the single field "abc" this gives 16 + 4 + 4 + 3 = 27 bytes.
std::string encode(const Message& m) {
    std::string out;
    put(out, m.op);
    put(out, m.job);
    put(out, m.arg);
    put(out, m.value);
    put(out, DWORD(m.fields.size()));
    for (const auto& f : m.fields) {
        put(out, DWORD(f.size()));
        out += f;
    }
    return out;
}

std::optional<Message> decode(const char* data, size_t size) {
    const char* p = data;
    const char* end = data + size;
    Message m;
    DWORD count = 0;
    if (!get(p, end, m.op) || !get(p, end, m.job) || !get(p, end, m.arg) || !get(p, end, m.value) ||
        !get(p, end, count) || count > 4096) {
        return std::nullopt;
    }
    for (DWORD i = 0; i < count; ++i) {
        DWORD n = 0;
        // The length is compared with the bytes left before p moves: a field claiming 10 bytes
        // with 3 left is refused.
        if (!get(p, end, n) || DWORD(end - p) < n) {
            return std::nullopt;
        }
        m.fields.emplace_back(p, n);
        p += n;
    }
    // Bytes left over after the last field make the whole message invalid.
    if (p != end) {
        return std::nullopt;
    }
    return m;
}

// Reuses the four header words for id, status, position and size, so nothing in the bytes marks
// them as a job; the reader must know to call decodeJob.
std::string encodeJob(const JobWire& j) {
    Message m;
    m.op = j.id;
    m.job = j.status;
    m.arg = j.position;
    m.value = j.size;
    std::string numbers;
    for (DWORD v : {j.pages, j.pagesPrinted, j.sent, j.priority}) {
        put(numbers, v);
    }
    numbers.append(reinterpret_cast<const char*>(&j.submitted), sizeof j.submitted);
    m.fields = {numbers, j.printer, j.user, j.document, j.datatype, j.machine};
    return encode(m);
}

std::optional<JobWire> decodeJob(const std::string& data) {
    auto m = decode(data.data(), data.size());
    // Field 0 must hold exactly four DWORDs (16 bytes) and a SYSTEMTIME, which is why the get
    // results below need no check.
    if (!m || m->fields.size() != 6 || m->fields[0].size() != 16 + sizeof(SYSTEMTIME)) {
        return std::nullopt;
    }
    JobWire j;
    j.id = m->op;
    j.status = m->job;
    j.position = m->arg;
    j.size = m->value;
    const char* p = m->fields[0].data();
    const char* end = p + m->fields[0].size();
    get(p, end, j.pages);
    get(p, end, j.pagesPrinted);
    get(p, end, j.sent);
    get(p, end, j.priority);
    std::memcpy(&j.submitted, p, sizeof j.submitted);
    j.printer = m->fields[1];
    j.user = m->fields[2];
    j.document = m->fields[3];
    j.datatype = m->fields[4];
    j.machine = m->fields[5];
    return j;
}

std::filesystem::path socketPath() {
    return base::runDirectory() / "spooler";
}

bool sendMessage(int fd, const Message& m) {
    std::string data = encode(m);
    if (data.size() > kMaxMessage) {
        errno = EMSGSIZE;
        return false;
    }
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n == ssize_t(data.size())) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

std::optional<Message> receiveMessage(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    for (;;) {
        // An interrupted wait starts again with the full timeout, so signals can stretch it.
        int rc = poll(&pfd, 1, timeoutMs);
        if (rc < 0 && errno == EINTR) {
            continue;
        }
        if (rc <= 0) {
            return std::nullopt;
        }
        break;
    }
    std::string buffer(kMaxMessage, '\0');
    ssize_t n;
    do {
        // MSG_TRUNC makes recv report the message's real length, so one larger than the buffer is
        // caught below instead of being decoded cut short.
        n = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
    } while (n < 0 && errno == EINTR);
    if (n <= 0 || size_t(n) > buffer.size()) {
        return std::nullopt;
    }
    return decode(buffer.data(), size_t(n));
}

} // namespace orvia::spool::wire
