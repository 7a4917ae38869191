// Name checks and the registry keys of the spooler's model.
#include "platform/spool/names.h"

namespace orvia::spool {

namespace {

// Refuses names that could not stand as a single registry key, and joins accepted ones onto fixed
// key prefixes. The public checks share plainText and add their own forbidden characters. The key
// builders check nothing, so a name has to pass its check before it reaches them.
constexpr size_t kMaxName = 220;

bool plainText(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) {
        return false;
    }
    // Bytes are read as unsigned, so 0x80 and above, as in UTF-8 text, pass; as signed chars they
    // would be negative and fail the test against 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/') {
            return false;
        }
    }
    return true;
}

} // namespace

bool validPrinterName(std::string_view name) {
    return plainText(name) && name.find_first_of("\\,") == std::string_view::npos && name != "." &&
           name != "..";
}

bool validPortName(std::string_view name) {
    return plainText(name) && name.find_first_of("\\,") == std::string_view::npos && name != "." &&
           name != "..";
}

bool validModelName(std::string_view name) {
    return plainText(name) && name.find('\\') == std::string_view::npos && name != "." &&
           name != "..";
}

std::string printerKey(std::string_view printer) {
    return std::string(kPrintersKey) + "\\" + std::string(printer);
}

std::string driverKey(std::string_view driver) {
    return std::string(kDriversKey) + "\\" + std::string(driver);
}

std::string monitorKey(std::string_view monitor) {
    return std::string(kMonitorsKey) + "\\" + std::string(monitor);
}

std::string portKey(std::string_view monitor, std::string_view port) {
    return monitorKey(monitor) + "\\Ports\\" + std::string(port);
}

} // namespace orvia::spool
