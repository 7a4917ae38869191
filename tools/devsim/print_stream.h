// What the device makes of the raw jobs on its printer interface: a PC fax (its destinations
// and pages) and a settings job (the remote-control data). The stream comes in pieces of any
// size; bytes outside a job (ordinary print data) are passed over.
//
// A fax job: ESC&&0A, ESC&&1C and the 32-bit image size, ESC&&0B (21 bytes: destination bytes,
// count, group and copy flags) and 90 bytes a destination (number at 0, name at 74,
// byte-substituted), then per page ESC&&0C (37 bytes: strip size at 5, vertical resolution code
// at 9, coding at 13, lines at 15) and its strip; ESC&&1A ends it, ESC&&2A aborts it.
// A settings job: ESC&&0E, ESC&&0F (21 bytes, payload size at 5) and the byte-substituted
// payload, ESC&&1E. Service blocks (ESC&&1G, ESC&&2G) inside it are passed over.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvia::devsim {

struct FaxDestination {
    std::vector<BYTE> name; // the device's character code, NULs cut
    std::string number;
};

struct FaxPage {
    DWORD lines{0};
    WORD resolutionCode{0}; // 0 standard, 1 fine, 2 superfine
    WORD coding{0};         // 18 + the TIFF compression
    std::vector<BYTE> strip;
};

struct FaxJob {
    DWORD imageBytes{0};
    BYTE group{0};
    BYTE copy{0};
    std::vector<FaxDestination> destinations;
    std::vector<FaxPage> pages;
    bool complete{false}; // ended by ESC&&1A
};

class PrintStreamReader {
public:
    std::function<void(const FaxJob&)> onFax;
    // The payload of a settings job, substitution undone.
    std::function<void(const std::vector<BYTE>&)> onSettings;
    std::function<void(const std::string&)> onProblem;

    void feed(const BYTE* data, size_t size);

private:
    enum class State { Idle, Fax, Settings };
    // Takes one unit from the front of the buffer; false when more bytes are needed.
    bool step();
    void problem(const std::string& text);

    std::vector<BYTE> m_buffer;
    State m_state{State::Idle};
    FaxJob m_job;
};

} // namespace orvia::devsim
