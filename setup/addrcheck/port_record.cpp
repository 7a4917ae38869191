/*
 * Reads and writes the values of a port's registry key. The port functions work on a key the
 * caller opened with OpenPortKey and leave it open, while GetRegText opens and closes its own.
 * Reading goes through readText, which turns any failure into "no value"; writing returns the
 * registry's error code.
 */
#include "setup/addrcheck/port_record.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <vector>

namespace orvia::setup::addrcheck {

namespace {

std::optional<std::string> readText(HKEY key, const char* value, DWORD size) {
    std::vector<char> buffer(size + 1, 0);
    DWORD type = 0;
    DWORD length = size;
    // A value longer than size makes the query fail, so it is reported as missing instead of being
    // cut.
    if (RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                        &length) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    // Stops at the first zero byte, so the stored terminator does not become part of the string.
    return std::string(buffer.data(), strnlen(buffer.data(), size));
}

LONG writeText(HKEY key, const char* value, const std::string& text) {
    // The size written includes the terminating zero, as REG_SZ data expects.
    return RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         DWORD(text.size() + 1));
}

} // namespace

LONG OpenPortKey(HKEY root, const std::string& port, HKEY* key, bool write) {
    return RegOpenKeyEx(root, (std::string(kPortsKey) + "\\" + port).c_str(), 0,
                        write ? KEY_READ | KEY_WRITE : KEY_READ, key);
}

std::optional<std::string> ReadPortAddress(HKEY key) {
    if (auto host = readText(key, kHostName, 256); host && !host->empty()) {
        addrinfo hints{};
        // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (getaddrinfo(host->c_str(), nullptr, &hints, &found) == 0 && found) {
            char dotted[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, dotted,
                      sizeof dotted);
            freeaddrinfo(found);
            return std::string(dotted);
        }
        return host; // an unresolved name stays as it is
    }
    auto address = readText(key, kAddressValue, kTextSize);
    // An empty address value counts as a missing one.
    if (!address || address->empty()) {
        return std::nullopt;
    }
    return address;
}

LONG WritePortAddress(HKEY key, const std::string& address) {
    return writeText(key, kHostName, address);
}

LONG WritePortMac(HKEY key, const std::string& mac) {
    return writeText(key, kMacValue, mac);
}

std::string ReadPortMac(HKEY key) {
    return readText(key, kMacValue, kTextSize).value_or("");
}

bool unknownMac(const std::string& mac) {
    return mac.empty() || mac == kUnknownMac;
}

std::string GetRegText(HKEY root, const std::string& path, const char* value) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }
    auto text = readText(key, value, 1024);
    RegCloseKey(key);
    return text.value_or("");
}

} // namespace orvia::setup::addrcheck
