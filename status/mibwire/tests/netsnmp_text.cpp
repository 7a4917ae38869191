// Reads net-snmp's printed variables (see netsnmp_text.h).
#include "netsnmp_text.h"

#include <arpa/inet.h>
#include <cstring>
#include <sstream>

namespace orvia::mibwire::testing {

namespace {

// Turns the variables net-snmp prints back into typed bytes, in the layout the library uses for
// its own values, so that the two can be compared directly. parseNetSnmpVariables gathers the
// lines that belong to one variable, and parseOne picks the type from the printed prefix and
// converts the rest, using oidValue for OIDs. Input must have numeric OIDs with a leading dot;
// text before the first such line is dropped.
Bytes oidValue(const std::string& text) {
    DWORD arcs[128];
    std::string dotted = text[0] == '.' ? text.substr(1) : text;
    int count = oidFromText(dotted.c_str(), arcs, 128);
    // Four bytes per arc, so 1.3.6 gives 12; text that is no OID gives an empty value.
    return count < 0 ? Bytes{} : bytesOf(arcs, static_cast<std::size_t>(count) * 4);
}

Binding parseOne(const std::string& oid, const std::string& rest) {
    Binding b;
    b.oid = oid[0] == '.' ? oid.substr(1) : oid;
    auto after = [&](const char* prefix) { return rest.substr(std::strlen(prefix)); };
    if (rest.starts_with("INTEGER: ")) {
        b.type = SNMP_TYPE_INTEGER;
        // The cast keeps the 32-bit pattern: -5 becomes FFFFFFFB.
        b.value = bytesOfU32(static_cast<std::uint32_t>(std::stol(after("INTEGER: "))));
    } else if (rest.starts_with("Gauge32: ")) {
        b.type = SNMP_TYPE_GAUGE;
        b.value = bytesOfU32(static_cast<std::uint32_t>(std::stoul(after("Gauge32: "))));
    } else if (rest.starts_with("Counter32: ")) {
        b.type = SNMP_TYPE_COUNTER;
        b.value = bytesOfU32(static_cast<std::uint32_t>(std::stoul(after("Counter32: "))));
    } else if (rest.starts_with("Timeticks: (")) {
        b.type = SNMP_TYPE_TIMETICKS;
        // Conversion stops at the closing bracket, so (987654) 2:44:36.54 yields 987654.
        b.value = bytesOfU32(static_cast<std::uint32_t>(std::stoul(after("Timeticks: ("))));
    } else if (rest.starts_with("IpAddress: ")) {
        b.type = SNMP_TYPE_IPADDRESS;
        in_addr a{};
        inet_pton(AF_INET, after("IpAddress: ").c_str(), &a);
        b.value = bytesOf(&a, 4);
    } else if (rest.starts_with("OID: ")) {
        b.type = SNMP_TYPE_OID;
        b.value = oidValue(after("OID: "));
    } else if (rest.starts_with("Hex-STRING: ")) {
        b.type = SNMP_TYPE_OCTETS;
        std::istringstream hex(after("Hex-STRING: "));
        std::string byte;
        while (hex >> byte) {
            b.value.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        }
    } else if (rest.starts_with("STRING: \"")) {
        b.type = SNMP_TYPE_OCTETS;
        std::string text = after("STRING: \"");
        // The last quote ends the string, which keeps quotes inside it.
        b.value = bytesOfText(text.substr(0, text.rfind('"')));
    } else if (rest == "\"\"") {
        // An empty string is printed without a type name, as two bare quotes.
        b.type = SNMP_TYPE_OCTETS;
    } else if (rest == "NULL") {
        b.type = SNMP_TYPE_NULL;
    } else {
        b.type = 0xFF; // something this reader does not know: never equal to ours
        b.value = bytesOfText(rest);
    }
    return b;
}

} // namespace

std::vector<Binding> parseNetSnmpVariables(const std::string& text) {
    std::vector<Binding> out;
    std::istringstream lines(text);
    std::string line, oid, rest;
    auto flush = [&] {
        if (!oid.empty()) {
            // Trailing blanks would defeat the exact comparisons with NULL and the bare quotes in
            // parseOne.
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\n')) {
                rest.pop_back();
            }
            out.push_back(parseOne(oid, rest));
        }
        oid.clear();
        rest.clear();
    };
    while (std::getline(lines, line)) {
        auto eq = line.find(" = ");
        // A new variable ends the one before it; on the first, flush has nothing to store.
        if (!line.empty() && line[0] == '.' && eq != std::string::npos) {
            flush();
            oid = line.substr(0, eq);
            rest = line.substr(eq + 3);
        } else if (!oid.empty()) {
            rest += " " + line; // continued hex string
        }
    }
    // No further line follows the last variable, so it is stored here.
    flush();
    return out;
}

} // namespace orvia::mibwire::testing
