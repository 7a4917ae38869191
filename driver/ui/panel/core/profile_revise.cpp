/*
 * Brings profile settings into line with their revision and the current model. Bits of a differing
 * revision select fixed resets, then the duplex and collate choices are matched to what the
 * context reports. Without a context or binding only the revision steps apply.
 */
#include "driver/ui/panel/core/profile_revise.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/model_binding.h"
#include "driver/ui/panel/core/profile_store.h"
#include "driver/ui/panel/core/ui_revise.h"

#include <vector>

namespace orvia::panel {

namespace {

bool profileDuplexUnitInstalled(const FeatureContext& c) {
    if (!c.options)
        return false;
    for (const auto& e : c.options->Entries())
        if (e.kind == kOptDuplex && e.installed)
            return true;
    return false;
}

} // namespace

void ReviseProfileSettings(DRVDEVMODEW& s, std::uint32_t revision, const FeatureContext* c) {
    DRVPRIVATE& p = s.priv;
    const bool older = revision != kProfileRevision;
    // Any revision other than the current one counts as older. The bits add up: an older 0xA0000
    // has both 0x20000 and 0x80000 and gets both resets.
    if (older) {
        if (revision & 0x20000)
            p.wNupMode = p.wBookletMode = 0;
        if (revision & 0x80000) {
            s.dm.dmICMMethod = p.wColorMatching == 3 ? 2 : 1;
            s.dm.dmICMIntent = 2;
        }
    }
    if (c && c->binding) {
        if (p.dwCaps1 & 0x200) {
            const bool available = IsDuplexAvailable(*c);
            const bool installed = profileDuplexUnitInstalled(*c);
            // Availability and the installed unit must agree before the type moves: neither
            // present gives 1, both present give 0, and a mixed result leaves it alone.
            if (p.wDuplexType == 0 && !available && p.wAutoDuplex > 0 && !installed)
                p.wDuplexType = 1;
            else if (p.wDuplexType != 0 && available && p.wAutoDuplex == 0 && installed)
                p.wDuplexType = 0;
        }
        std::vector<std::uint8_t> collate;
        if ((p.dwCaps1 & 0x8000) && (querySpec(c->binding, MDITEM_COLLATE, 0, 1, collate) != 0 ||
                                     collate.empty() || !(collate[0] & 4)))
            p.wCopyMode = IsCollateAvailable(*c) ? 0 : 1;
    }
    if (older) {
        ReviseEmfFlag(s);
        p.wMetafileSpooling = 1;
    }
}

} // namespace orvia::panel
