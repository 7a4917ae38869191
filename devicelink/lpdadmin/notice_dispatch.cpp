/*
 * Sorts a device's datagram by the application and command bytes of its header. Address notices
 * are acted on through the hooks; fax and push-scan notices are repacked into a fixed-size record
 * for linkhost. Anything else is dropped silently, and a hook that is not set skips the steps that
 * need it.
 */
#include "devicelink/lpdadmin/notice_dispatch.h"

#include "devicelink/include/mfpp_records.h"
#include "devicelink/include/push_records.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace orvia::lpdadmin {

using namespace devlink;

void dispatchUdpNotice(const NoticeHooks& hooks, const char* sender, const BYTE* datagram,
                       std::size_t length) {
    if (length < sizeof(MFPP_HEADER)) {
        return;
    }
    const BYTE application = datagram[14];
    const BYTE command = datagram[15];
    // The address text may fill all 16 bytes without a terminator.
    const std::string address(sender, strnlen(sender, 16));
    if (application == MFPP_APP_ADDRESS_NOTICE) {
        if (command != MFPP_CMD_ADDRESS_NOTICE) {
            return;
        }
        if (hooks.addressCheck) {
            hooks.addressCheck();
        }
        if (!hooks.registrationEnabled || !hooks.registrationEnabled()) {
            return;
        }
        if (hooks.isPrinterAddress && hooks.isPrinterAddress(address)) {
            // Spreads the registrations of the many PCs that hear the same announcement.
            static thread_local std::minstd_rand random{std::random_device{}()};
            if (hooks.wait) {
                hooks.wait(DWORD(random() % 2000));
            }
            // Only a registration that returned 0 is remembered.
            if (hooks.registerAt && hooks.registerAt(address) == 0 && hooks.addRegistered) {
                hooks.addRegistered(address);
            }
        }
        return;
    }
    WORD id = 0;
    if (application == MFPP_APP_FAX_RECEIVE) {
        // Other fax commands leave id at 0 and are dropped; a push-scan notice passes whatever its
        // command.
        id = command == 1 ? PUSHNOTICE_FAX_RECEPTION : command == 2 ? PUSHNOTICE_FAX_WAITING : 0;
    } else if (application == MFPP_APP_PUSH_SCAN) {
        id = PUSHNOTICE_PUSH_SCAN;
    }
    if (id == 0 || !hooks.notifyLinkhost) {
        return;
    }
    BYTE record[kForwardNoticeSize] = {};
    std::memcpy(record, sender, strnlen(sender, 16));
    // The record is the address in 16 bytes, then the datagram after its header. A longer body is
    // cut, a shorter one leaves zeros, and the full record is sent either way.
    std::size_t n = std::min<std::size_t>(length - sizeof(MFPP_HEADER), kForwardNoticeSize - 16);
    std::memcpy(record + 16, datagram + sizeof(MFPP_HEADER), n);
    hooks.notifyLinkhost(kPushNoticeMarker + id, record, kForwardNoticeSize);
}

} // namespace orvia::lpdadmin
