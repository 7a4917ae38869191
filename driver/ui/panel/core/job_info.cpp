/*
 * Moves job information between a driver devmode and the user's own default devmode in the
 * spooler, and keeps the printer's installation time in the registry. Loading and saving both
 * fetch the user's devmode through one check that it has this driver's layout, and both use the
 * same mask to pick fields. Saving rewrites the whole devmode, so it first obtains a complete one,
 * from the user or else from the printer, and changes only the chosen fields. The registry path is
 * put together from model texts and the printer's name.
 */
#include "driver/ui/panel/core/job_info.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/base/timing.h"
#include "platform/spool/winspool.h"

#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

constexpr std::uint8_t kDeptFlagBit = 0x04;

std::string specText(const SpecBinding* b, int item) {
    std::vector<std::uint8_t> text;
    if (querySpec(b, item, 0, 1, text) != 0 || text.empty())
        return {};
    // The length is bounded by the buffer, so a text without a terminating zero is still read
    // correctly.
    return std::string(reinterpret_cast<const char*>(text.data()),
                       strnlen(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string printerName(HANDLE printer) {
    DWORD needed = 0;
    // This call is meant to fail: it only reports the size the buffer needs.
    GetPrinter(printer, 1, nullptr, 0, &needed);
    if (!needed)
        return {};
    std::vector<BYTE> buf(needed);
    if (!GetPrinter(printer, 1, buf.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_1A*>(buf.data());
    std::string name = info->pName ? info->pName : "";
    // A network name such as \\server\printer loses its leading backslashes; the one left inside
    // then acts as a key separator in the registry path.
    if (name.rfind("\\\\", 0) == 0)
        name.erase(0, 2);
    return name;
}

// The user's own default devmode (level 9); false when the spooler keeps none for this user
// or it is not this driver's.
bool userDevmode(HANDLE printer, std::vector<BYTE>& buf, DEVMODEA*& dm) {
    DWORD needed = 0;
    GetPrinter(printer, 9, nullptr, 0, &needed);
    if (!needed)
        return false;
    buf.assign(needed, 0);
    if (!GetPrinter(printer, 9, buf.data(), needed, &needed))
        return false;
    // Level 9 data begins with a pointer to the devmode, which lies in the same buffer. `dm`
    // therefore points into `buf` and is valid only while `buf` is alive and unchanged.
    dm = *reinterpret_cast<DEVMODEA**>(buf.data());
    // Callers go on to treat this as a DRVDEVMODEA, so both sizes must match exactly and the whole
    // structure must end within the buffer.
    return dm && dm->dmSize == sizeof(DEVMODEA) && dm->dmDriverExtra == DRVPRIVATE_SIZE &&
           reinterpret_cast<const BYTE*>(dm) + sizeof(DRVDEVMODEA) <= buf.data() + buf.size();
}

} // namespace

bool BuildInstalledTimeKey(const PrinterContext& context, std::string& key) {
    const std::string maker = specText(context.binding, MDITEM_WORKFOLDER1);
    const std::string model = specText(context.binding, MDITEM_WORKFOLDER2);
    const std::string third = specText(context.binding, MDITEM_WORKFOLDER3);
    const std::string name = printerName(context.printer);
    // An empty part would leave a gap in the path and lead to another key, so no key is built at
    // all.
    if (maker.empty() || model.empty() || third.empty() || name.empty())
        return false;
    key = "SOFTWARE\\" + maker + "\\PrinterDriver\\" + model + "\\" + third + "\\" + name;
    return true;
}

// `time` is written only on success. With `create`, the first successful call fixes the time and
// later calls read the same value back.
bool GetInstalledTime(const PrinterContext& context, SYSTEMTIME* time, bool create) {
    std::string path;
    if (!time || !BuildInstalledTimeKey(context, path))
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        SYSTEMTIME stored{};
        DWORD type = 0, size = sizeof stored;
        const LONG r = RegQueryValueEx(key, "InstalledTime", nullptr, &type,
                                       reinterpret_cast<BYTE*>(&stored), &size);
        RegCloseKey(key);
        // A value of another type or length is treated as missing, and is overwritten when
        // `create` is set.
        if (r == ERROR_SUCCESS && type == REG_BINARY && size == sizeof stored) {
            *time = stored;
            return true;
        }
    }
    if (!create)
        return false;
    if (RegCreateKey(HKEY_LOCAL_MACHINE, path.c_str(), &key) != ERROR_SUCCESS)
        return false;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The time is returned only once it is stored; otherwise each call could report a different
    // installation time.
    const LONG r = RegSetValueEx(key, "InstalledTime", 0, REG_BINARY,
                                 reinterpret_cast<const BYTE*>(&now), sizeof now);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return false;
    *time = now;
    return true;
}

void CopyJobFields(const DRVPRIVATE& from, DRVPRIVATE& to, std::uint32_t mask) {
    if (mask & 0x01)
        to.wJobType = from.wJobType;
    if (mask & 0x02)
        std::memcpy(to.szJobId1, from.szJobId1, sizeof to.szJobId1);
    if (mask & 0x04)
        std::memcpy(to.szJobId2, from.szJobId2, sizeof to.szJobId2);
    if (mask & 0x08)
        std::memcpy(to.szJobId3, from.szJobId3, sizeof to.szJobId3);
    if (mask & 0x10)
        to.dwJobInfoFlags = from.dwJobInfoFlags;
    if (mask & 0x20)
        std::memcpy(to.szUserName, from.szUserName, sizeof to.szUserName);
    if (mask & 0x40)
        std::memcpy(to.szJobName, from.szJobName, sizeof to.szJobName);
    // The department flags share their byte with other settings, so only bit 2 is carried over:
    // 0x03 in the target with 0x04 in the source gives 0x07.
    if (mask & 0x80) {
        std::memcpy(to.szDeptId, from.szDeptId, sizeof to.szDeptId);
        to.bDeptFlags =
            std::uint8_t((to.bDeptFlags & ~kDeptFlagBit) | (from.bDeptFlags & kDeptFlagBit));
    }
}

void ClearJobFields(DRVPRIVATE& p, std::uint32_t what, std::uint32_t mask) {
    if (what & 1)
        std::memset(p.szOwnerUser, 0, sizeof p.szOwnerUser);
    if (what & 2)
        std::memset(p.szOwnerComputer, 0, sizeof p.szOwnerComputer);
    // `mask` matters only from here on; the two owner stamps above are cleared regardless of it.
    if (!(what & 4))
        return;
    if (mask & 0x01)
        p.wJobType = 0;
    if (mask & 0x02)
        std::memset(p.szJobId1, 0, sizeof p.szJobId1);
    if (mask & 0x04)
        std::memset(p.szJobId2, 0, sizeof p.szJobId2);
    if (mask & 0x08)
        std::memset(p.szJobId3, 0, sizeof p.szJobId3);
    // Clears bits 16 and 17 and keeps the rest: 0x30005 becomes 0x5.
    if (mask & 0x10)
        p.dwJobInfoFlags &= ~0x30000u;
    if (mask & 0x20)
        std::memset(p.szUserName, 0, sizeof p.szUserName);
    if (mask & 0x40)
        std::memset(p.szJobName, 0, sizeof p.szJobName);
    if (mask & 0x80) {
        std::memset(p.szDeptId, 0, sizeof p.szDeptId);
        // A mask of 0x10080 empties the department ID and sets the bit, while 0x80 empties it and
        // clears the bit.
        if (mask & kJobInfoDeptFlagSet)
            p.bDeptFlags |= kDeptFlagBit;
        else
            p.bDeptFlags &= std::uint8_t(~kDeptFlagBit);
    }
}

// Fields outside the mask keep their values in `priv`, and a false result leaves all of it
// untouched.
bool LoadJobInfoFromUserDevmode(const PrinterContext& context, DRVPRIVATE* priv,
                                std::uint32_t mask) {
    std::vector<BYTE> buf;
    DEVMODEA* dm = nullptr;
    if (!priv || !userDevmode(context.printer, buf, dm))
        return false;
    CopyJobFields(reinterpret_cast<const DRVDEVMODEA*>(dm)->priv, *priv, mask);
    return true;
}

bool SaveJobInfoToUserDevmode(const PrinterContext& context, const DRVPRIVATE* priv,
                              std::uint32_t mask) {
    if (!priv)
        return false;
    std::vector<BYTE> buf;
    DEVMODEA* dm = nullptr;
    DRVDEVMODEA own{};
    if (userDevmode(context.printer, buf, dm)) {
        // The user's devmode is copied whole, so its owner stamps and all settings outside the
        // mask are written back as they were.
        std::memcpy(&own, dm, sizeof own);
    } else {
        // No devmode of this user yet: start from the printer's, without anyone's job fields.
        DRVDEVMODEW printerDm{};
        // The private part is copied as a block below, so the printer's devmode must carry one of
        // exactly this driver's size.
        if (!GetPrinterDevmode(context.printer, &printerDm) ||
            printerDm.dm.dmDriverExtra != DRVPRIVATE_SIZE)
            return false;
        NarrowDriverDevmode(printerDm, own);
        // The size userDevmode checks for; without it the saved devmode would be rejected at the
        // next load.
        own.dm.dmDriverExtra = DRVPRIVATE_SIZE;
        own.priv = printerDm.priv;
        // Comes before the masked copy below, so job fields the caller did not choose end up empty
        // instead of holding the printer's values. The owner stamps then come from the caller,
        // since this devmode is new for the user.
        ClearJobFields(own.priv, 4, kJobInfoAll);
        std::memcpy(own.priv.szOwnerUser, priv->szOwnerUser, sizeof own.priv.szOwnerUser);
        std::memcpy(own.priv.szOwnerComputer, priv->szOwnerComputer,
                    sizeof own.priv.szOwnerComputer);
        own.priv.OwnerTime = priv->OwnerTime;
    }
    CopyJobFields(*priv, own.priv, mask);
    // Level 9 expects a structure whose only member is the devmode pointer, so the address of a
    // pointer is passed, not the devmode itself.
    DEVMODEA* pointer = &own.dm;
    return SetPrinter(context.printer, 9, reinterpret_cast<LPBYTE>(&pointer), 0);
}

} // namespace orvia::panel
