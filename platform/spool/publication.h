// A printer's directory publication. No directory service exists here, so the spooler keeps the
// publication with the printer itself: the object's id while published, the last action asked
// and the number of updates, changed only through SetPrinter level 7.
#pragma once

#include "platform/spool/model.h"

namespace orvia::spool {

// Applies one DSPRINT_ action to the record (not saved); false with ERROR_INVALID_PARAMETER for
// anything but exactly one of publish, update, unpublish and republish.
bool applyPublication(PrinterRecord& printer, DWORD action);
// A new object id in the directory's form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string newObjectGuid();

} // namespace orvia::spool
