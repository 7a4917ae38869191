// Port names and addresses as text: trimming the script's port names, making a network port
// name a valid port name, and checking an address.
#include "setup/setupkit/port_text.h"

#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/library.h"
#include "setup/setupkit/setupkit.h"

#include <cstring>

namespace orvia::setupkit {

// Checks address text and tidies port names inside the caller's buffer. IsValidIpAddress walks
// from dot to dot and judges a finished address, while IsIpAddressText looks only at length and
// characters, so a half-typed "10.0." or an empty text passes it. The two exported functions never
// lengthen the text, and for a null, empty or all-space one they return 0 and change nothing.
bool IsValidIpAddress(std::string_view text) {
    int parts = 0;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // A part of three digits at most keeps value at or below 999, so the sum cannot overflow.
        // A trailing dot leaves an empty last part and fails here.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) {
            return false;
        }
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        // A fifth part fails here; "1.2.3" ends the loop with parts at 3 and is refused below.
        if (value > 255 || ++parts > 4) {
            return false;
        }
        if (dot == std::string_view::npos) {
            return parts == 4;
        }
        start = dot + 1;
    }
}

bool IsIpAddressText(std::string_view text) {
    if (text.size() > 15) {
        return false;
    }
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '.') {
            return false;
        }
    }
    return true;
}

} // namespace orvia::setupkit

using namespace orvia::setupkit;

extern "C" {

int Orv_RemoveLastSpace(char* text) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_RemoveLastSpace() start.", 0);
        if (!text) {
            return 0;
        }
        size_t length = std::strlen(text);
        while (length > 0 && text[length - 1] == ' ') {
            --length;
        }
        if (length == 0) {
            return 0;
        }
        text[length] = '\0';
        return 1;
    });
}

int Orv_CheckNWPortName(char* name) {
    return guarded([&]() -> int {
        SetupLog(0, "Orv_CheckNWPortName() start.", 0);
        if (!name) {
            return 0;
        }
        size_t lead = std::strspn(name, " ");
        if (name[lead] == '\0') {
            return 0;
        }
        // Source and target overlap, hence memmove; the + 1 brings the ending zero along.
        std::memmove(name, name + lead, std::strlen(name + lead) + 1);
        for (char* c = name; *c; ++c) {
            if (*c == '/' || *c == '\\') {
                *c = '_';
            }
        }
        return 1;
    });
}

} // extern "C"
