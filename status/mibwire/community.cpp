// The default community is a setting: key "Community" of section "SNMP" in mibwire.ini in
// the Windows folder, so that an installation can replace the built-in text.
#include "status/mibwire/community.h"

#include "platform/base/profile.h"

namespace orvia::mibwire {

std::string defaultCommunity() {
    char value[128] = {};
    GetPrivateProfileString("SNMP", "Community", kBuiltInCommunity, value, sizeof value,
                            "mibwire.ini");
    return value[0] != 0 ? value : kBuiltInCommunity;
}

} // namespace orvia::mibwire
