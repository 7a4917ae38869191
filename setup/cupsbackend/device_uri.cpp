// Reading the suite's device URI.
#include "setup/cupsbackend/device_uri.h"

namespace orvia::cupsbackend {

namespace {

// Gives up on the first bad escape or control character, so a half-decoded text never gets out.
std::optional<std::string> decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must be there: in "a%4" the % is at 1, and 1 + 2 reaches the size 3.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') {
                    return h - '0';
                }
                if (h >= 'A' && h <= 'F') {
                    return h - 'A' + 10;
                }
                if (h >= 'a' && h <= 'f') {
                    return h - 'a' + 10;
                }
                return -1;
            };
            int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            // "%2F" gives 2 * 16 + 15 = 47, a slash.
            c = char(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so "%0A" is refused like a raw line break. The cast keeps bytes
        // from 0x80 up from counting as negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        out += c;
    }
    return out;
}

} // namespace

std::optional<SuiteQueue> parseDeviceUri(const std::string& uri) {
    const std::string scheme = "orvia:/";
    if (uri.compare(0, scheme.size(), scheme) != 0) {
        return std::nullopt;
    }
    std::string rest = uri.substr(scheme.size());
    auto query = rest.find('?');
    if (query == std::string::npos) {
        return std::nullopt;
    }
    const std::string key = "sysroot=";
    std::string q = rest.substr(query + 1);
    if (q.compare(0, key.size(), key) != 0) {
        return std::nullopt;
    }
    // Split first, decoded after: a "%3F" in the printer's name stays part of it instead of
    // starting the query.
    auto printer = decoded(rest.substr(0, query));
    auto sysroot = decoded(q.substr(key.size()));
    if (!printer || !sysroot || printer->empty() || sysroot->empty() || sysroot->front() != '/') {
        return std::nullopt;
    }
    return SuiteQueue{*printer, *sysroot};
}

} // namespace orvia::cupsbackend
