// Cutting the printer interface's stream into the device's jobs.
#include "tools/devsim/print_stream.h"

#include "devicelink/packet/mfpp_packet.h"

#include <algorithm>
#include <cstring>

namespace orvia::devsim {
namespace {

constexpr BYTE kEsc = 0x1B;
// The largest block the device takes (a strip, a settings payload): more is a broken stream.
constexpr DWORD kMaxBlock = 64u << 20;

// Reads the low byte first whatever the host's order: 00 01 00 00 gives 256.
DWORD get32(const BYTE* p) {
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
WORD get16(const BYTE* p) {
    return WORD(p[0] | p[1] << 8);
}

bool isEscape(const std::vector<BYTE>& b) {
    return b.size() >= 3 && b[0] == kEsc && b[1] == '&' && b[2] == '&';
}

} // namespace

// Drops the half-built job but takes no bytes. The change to Idle is what lets step() go on: its
// next call searches the same bytes for an escape.
void PrintStreamReader::problem(const std::string& text) {
    if (onProblem) {
        onProblem(text);
    }
    m_state = State::Idle;
    m_job = {};
}

// A true result from step() must mean that it took bytes or changed state, otherwise this loop
// would never end. An unfinished block stays in m_buffer for the next call.
void PrintStreamReader::feed(const BYTE* data, size_t size) {
    m_buffer.insert(m_buffer.end(), data, data + size);
    while (!m_buffer.empty() && step()) {
    }
}

bool PrintStreamReader::step() {
    auto take = [&](size_t n) { m_buffer.erase(m_buffer.begin(), m_buffer.begin() + long(n)); };
    if (m_state == State::Idle) {
        // Look for the start of a job; everything before it is ordinary print data.
        auto at = std::find(m_buffer.begin(), m_buffer.end(), kEsc);
        m_buffer.erase(m_buffer.begin(), at);
        // A job's start is five bytes long (ESC, two ampersands, digit, letter) and may be split
        // between two feeds, so a shorter rest is kept.
        if (m_buffer.size() < 5) {
            return false;
        }
        if (isEscape(m_buffer) && m_buffer[3] == '0' &&
            (m_buffer[4] == 'A' || m_buffer[4] == 'E')) {
            m_state = m_buffer[4] == 'A' ? State::Fax : State::Settings;
            m_job = {};
        }
        // If the escape starts no job, only that one byte goes, so a real start right behind it is
        // still found.
        take(m_state == State::Idle ? 1 : 5);
        return true;
    }
    // From here on a block is taken only once all of it has arrived; until then each call parses
    // it again from its first byte.
    if (m_buffer.size() < 5) {
        return false;
    }
    if (!isEscape(m_buffer)) {
        problem("a job's block does not start with an escape");
        return true;
    }
    const char digit = char(m_buffer[3]), letter = char(m_buffer[4]);
    if (m_state == State::Fax) {
        if (digit == '1' && letter == 'C') {
            if (m_buffer.size() < 9) {
                return false;
            }
            m_job.imageBytes = get32(&m_buffer[5]);
            take(9);
        } else if (digit == '0' && letter == 'B') {
            if (m_buffer.size() < 21) {
                return false;
            }
            // Two destinations need 21 + 2 * 90 = 201 bytes. The 16-bit count itself bounds the
            // block at just under 6 MB, so it is not checked against kMaxBlock.
            const size_t n = get16(&m_buffer[7]);
            if (m_buffer.size() < 21 + 90 * n) {
                return false;
            }
            m_job.group = m_buffer[9];
            m_job.copy = m_buffer[10];
            for (size_t i = 0; i < n; ++i) {
                BYTE entry[90];
                std::memcpy(entry, &m_buffer[21 + 90 * i], sizeof entry);
                orvia::mfpp::substituteBytes(entry, sizeof entry);
                FaxDestination d;
                // The limits matter when a field has no NUL: the number ends after 64 bytes and
                // the name after 16, which is exactly the entry's end (74 + 16 = 90).
                d.number.assign(reinterpret_cast<char*>(entry),
                                strnlen(reinterpret_cast<char*>(entry), 64));
                d.name.assign(entry + 74,
                              entry + 74 + strnlen(reinterpret_cast<char*>(entry + 74), 16));
                m_job.destinations.push_back(std::move(d));
            }
            take(21 + 90 * n);
        } else if (digit == '0' && letter == 'C') {
            if (m_buffer.size() < 37) {
                return false;
            }
            const DWORD bytes = get32(&m_buffer[5]);
            // Checked before waiting for the strip; otherwise a broken size would have the buffer
            // grow towards a block that never completes.
            if (bytes > kMaxBlock) {
                problem("a fax page larger than the device takes");
                return true;
            }
            if (m_buffer.size() < 37 + size_t(bytes)) {
                return false;
            }
            FaxPage page;
            page.resolutionCode = get16(&m_buffer[9]);
            page.coding = get16(&m_buffer[13]);
            page.lines = get16(&m_buffer[15]);
            page.strip.assign(m_buffer.begin() + 37, m_buffer.begin() + 37 + long(bytes));
            m_job.pages.push_back(std::move(page));
            take(37 + size_t(bytes));
        } else if ((digit == '1' || digit == '2') && letter == 'A') {
            // onFax is called for an aborted job too, so its receiver must look at `complete`. The
            // job is cleared only after the call, as the receiver gets a reference to it.
            m_job.complete = digit == '1';
            take(5);
            m_state = State::Idle;
            if (onFax) {
                onFax(m_job);
            }
            m_job = {};
        } else {
            problem("an unknown block in a fax job");
        }
        return true;
    }
    // A settings job.
    if (letter == 'F' || letter == 'G') {
        // Both letters have the same 21-byte head with the payload size at 5. An F block's payload
        // is handed on at once, not at the job's end; a G block is only measured, so that all of
        // it can be skipped.
        if (m_buffer.size() < 21) {
            return false;
        }
        const DWORD length = get32(&m_buffer[5]);
        if (length > kMaxBlock) {
            problem("a settings block larger than the device takes");
            return true;
        }
        if (m_buffer.size() < 21 + size_t(length)) {
            return false;
        }
        if (letter == 'F') {
            std::vector<BYTE> payload(m_buffer.begin() + 21, m_buffer.begin() + 21 + long(length));
            orvia::mfpp::substituteBytes(payload.data(), payload.size());
            if (onSettings) {
                onSettings(payload);
            }
        }
        take(21 + size_t(length));
    } else if (digit == '1' && letter == 'E') {
        take(5);
        m_state = State::Idle;
    } else {
        problem("an unknown block in a settings job");
    }
    return true;
}

} // namespace orvia::devsim
