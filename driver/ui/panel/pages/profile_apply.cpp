/*
 * Loads one profile from the store in the narrow devmode form, widens it, revises it and merges it
 * into the caller's working settings, which are passed on only in that last step.
 */
#include "driver/ui/panel/pages/profile_apply.h"

#include "driver/include/drvdata.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/settings_compare.h"

namespace orvia::panel {

bool ApplyProfile(CProfileStore& store, DRVDEVMODEW& working, const PROFILEENTRY& entry,
                  const FeatureContext* context) {
    // The store gets a modifiable copy because the caller's entry is const; the same copy then
    // goes to the merge.
    PROFILEENTRY e = entry;
    DRVDEVMODEA stored{};
    stored.dm.dmSize = sizeof(DEVMODEA);
    stored.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    // Stands for the current revision unless LoadSettings writes another.
    std::uint32_t revision = kProfileRevision;
    if (!store.LoadSettings(&stored, &e, &revision))
        return false;
    DRVDEVMODEW settings{};
    WidenDriverDevmode(&stored.dm, sizeof stored, settings);
    settings.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    ReviseProfileSettings(settings, revision, context);
    return ApplyProfileSettings(&e, settings, &working);
}

} // namespace orvia::panel
