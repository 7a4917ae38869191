/*
 * Reads the push settings from the registry over the defaults of PushSettings. A number that is
 * missing, of another type or zero leaves the value set before it, so the caller gets complete
 * settings even when the key cannot be opened. The listening port first follows the push port and
 * then its own value, so those two reads must keep their order.
 */
#include "devicelink/pushserve/push_settings.h"

#include "platform/base/errors.h"
#include "platform/base/registry.h"

#include <arpa/inet.h>
#include <cstring>
#include <string>

namespace orvia::push {

namespace {

bool readDword(HKEY key, const char* name, DWORD& value) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof data) {
        return false;
    }
    value = data;
    return true;
}

} // namespace

std::vector<std::uint32_t> parseAddressList(const char* text) {
    std::vector<std::uint32_t> addresses;
    std::string word;
    for (const char* p = text;; ++p) {
        char c = *p;
        if (c == 0 || c == ' ' || c == ',' || c == ';' || c == '\t') {
            in_addr address{};
            if (!word.empty() && inet_pton(AF_INET, word.c_str(), &address) == 1) {
                addresses.push_back(address.s_addr);
            }
            word.clear();
            if (c == 0) {
                break;
            }
        } else if (word.size() < 16) {
            // A dotted address has at most 15 characters, so a word cut off at 16 is still refused
            // and cannot pass as a shorter valid address.
            word += c;
        }
    }
    return addresses;
}

PushSettings readPushSettings() {
    PushSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Arventa\\Orvalis", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return settings;
    }
    DWORD value = 0;
    // The mask comes before the zero test: 0x10F34 gives port 3892, while 0x10000 counts as not
    // set.
    if (readDword(key, "PUSHSERVE PORT", value) && (value & 0xFFFF) != 0) {
        settings.port = std::uint16_t(value & 0xFFFF);
    }
    settings.listenPort = settings.port;
    if (readDword(key, "PUSHSERVE LISTEN PORT", value) && (value & 0xFFFF) != 0) {
        settings.listenPort = std::uint16_t(value & 0xFFFF);
    }
    if (readDword(key, "PUSHSERVE MAX DATA", value) && value != 0) {
        settings.maxData = value;
    }
    if (readDword(key, "PUSHSERVE IDLE TIME", value) && value != 0) {
        settings.idleSeconds = value;
    }
    if (readDword(key, "PUSHSERVE CONNECTIONS", value) && value != 0) {
        settings.maxConnections = value;
    }
    char peers[1024] = {};
    DWORD type = 0;
    // One byte is held back because REG_SZ data may come without a terminator. A longer text makes
    // the query fail, which leaves the list empty.
    DWORD size = sizeof peers - 1;
    if (RegQueryValueEx(key, "PUSHSERVE PEERS", nullptr, &type, reinterpret_cast<BYTE*>(peers),
                        &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        peers[sizeof peers - 1] = 0;
        settings.extraPeers = parseAddressList(peers);
    }
    RegCloseKey(key);
    return settings;
}

} // namespace orvia::push
