// A second language module for the frame test: its own title and menu under the same numbers,
// and string 136 "0", which leaves the OCR button off the main toolbar.
#include "platform/mfc/resources.h"

namespace {

const StringResource kStrings[] = {{3000, "Dokumentbetrachter"}, {101, "Seite"}, {136, "0"}};

const MenuResource kMenus[] = {
    {210, {{"&Datei", 0, 0, {{"Ö&ffnen...", 57601}, {"&Beenden", 57665}}}}}};

const ResourceBundle kBundle{kStrings, {}, kMenus, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
