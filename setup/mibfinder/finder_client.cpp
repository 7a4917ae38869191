/*
 * Turns C++ calls into the library's C interface and its fixed buffers back into strings and
 * vectors. load finds both functions before an object exists, and that object then owns the module
 * handle until it is destroyed or moved from. Queries pass a fresh SNMPTARGET made by target; text
 * and mac build on bytes, which hands over a value only on result 0.
 */
#include "setup/mibfinder/finder_client.h"

#include "platform/base/module.h"
#include "platform/base/profile.h"

#include <cstdio>
#include <utility>

namespace orvia::setup {

namespace {
constexpr int kWaitSeconds = 3;
}

std::string readCommunity() {
    char value[128] = {};
    GetPrivateProfileString("SNMP", "Community", "xulxwr", value, sizeof value, "mibfinder.ini");
    // A key that is present but empty falls back too, so the community is not an empty string.
    return value[0] ? value : "xulxwr";
}

std::string macText(const BYTE* b) {
    // Six digit pairs, five colons and the final NUL: 12 + 5 + 1 = 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return text;
}

std::optional<MibFinder> MibFinder::load() {
    HMODULE module = LoadLibrary("mibfinder.dll");
    if (!module) {
        return std::nullopt;
    }
    auto search = base::procAs<SearchFn>(module, "PRECHECK_SearchDevice");
    auto get = base::procAs<GetFn>(module, "PRECHECK_GetMibData");
    if (!search || !get) {
        FreeLibrary(module);
        return std::nullopt;
    }
    return MibFinder(module, search, get);
}

MibFinder::~MibFinder() {
    if (m_module) {
        FreeLibrary(m_module);
    }
}

// Clearing the other handle makes its destructor skip FreeLibrary, so the library is released
// once.
MibFinder::MibFinder(MibFinder&& other) noexcept
    : m_module(std::exchange(other.m_module, nullptr)), m_search(other.m_search),
      m_get(other.m_get), m_community(std::move(other.m_community)) {}

// The result points into address and m_community, so both must outlive it; search therefore keeps
// the broadcast address in a named string.
SNMPTARGET MibFinder::target(const std::string& address) const {
    return SNMPTARGET{address.c_str(), m_community.c_str(), kWaitSeconds};
}

std::vector<FoundDevice> MibFinder::search() const {
    std::vector<DEVICEFOUND> found(kSearchCapacity);
    int count = 0;
    const std::string broadcast = "255.255.255.255";
    const SNMPTARGET t = target(broadcast);
    m_search(&t, found.data(), kSearchCapacity, &count);
    std::vector<FoundDevice> devices;
    for (int i = 0; i < count && i < kSearchCapacity; ++i) {
        char address[16];
        const BYTE* a = found[std::size_t(i)].address;
        std::snprintf(address, sizeof address, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
        found[std::size_t(i)].description[255] = 0;
        devices.push_back({address, found[std::size_t(i)].description});
    }
    return devices;
}

int MibFinder::bytes(const std::string& address, const char* oid, std::vector<BYTE>& value) const {
    std::vector<BYTE> buffer(kMibBufferSize);
    const SNMPTARGET t = target(address);
    const int result = m_get(&t, oid, kMibBytes, buffer.data());
    if (result == 0) {
        value = std::move(buffer);
    }
    return result;
}

int MibFinder::text(const std::string& address, const char* oid, std::string& value) const {
    std::vector<BYTE> buffer;
    const int result = bytes(address, oid, buffer);
    if (result == 0) {
        // Ends the string inside the 512 bytes even when the value fills them, at the cost of its
        // last byte.
        buffer.back() = 0;
        value = reinterpret_cast<const char*>(buffer.data());
    }
    return result;
}

int MibFinder::integer(const std::string& address, const char* oid, LONG& value) const {
    LONG v = 0;
    const SNMPTARGET t = target(address);
    const int result = m_get(&t, oid, kMibInteger, &v);
    if (result == 0) {
        value = v;
    }
    return result;
}

bool MibFinder::present(const std::string& address, const char* oid) const {
    const SNMPTARGET t = target(address);
    return m_get(&t, oid, kMibPresence, nullptr) == 0;
}

std::string MibFinder::mac(const std::string& address) const {
    std::vector<BYTE> value;
    // The buffer has 512 bytes, so macText can read six whatever the value's length.
    return bytes(address, kOidPhysAddress, value) == 0 ? macText(value.data()) : std::string();
}

} // namespace orvia::setup
