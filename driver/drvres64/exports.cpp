// The resource module of the driver's user interface: no code and no exports; its strings,
// dialog templates, bitmaps, icons and cursor are found by id.
#include "driver/drvres64/resource_tables.h"

namespace {

const ResourceBundle kBundle{orvia::drvres::stringTable(),
                             orvia::drvres::dialogTable(),
                             {},
                             {},
                             orvia::drvres::pictureTable(),
                             {},
                             orvia::drvres::iconTable(),
                             orvia::drvres::cursorTable()};

} // namespace

ORVIA_RESOURCE_BUNDLE(kBundle)
