// A second language module for the frame test: its own title and menu under the same numbers.
#include "platform/mfc/resources.h"

namespace {

const StringResource kStrings[] = {{3000, "Dokumentbetrachter"}, {101, "Seite"}};

const MenuResource kMenus[] = {
    {210, {{"&Datei", 0, 0, {{"Ö&ffnen...", 57601}, {"&Beenden", 57665}}}}}};

const ResourceBundle kBundle{kStrings, {}, kMenus, {}, {}};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
