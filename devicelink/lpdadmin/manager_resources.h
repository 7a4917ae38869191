// lpdadmin's resources: the message dialog's template and the texts its language INI may
// replace, in the program's resource bundle.
#pragma once

#include "platform/mfc/resources.h"

namespace orvia::lpdadmin {

// The module whose bundle holds them.
HINSTANCE managerResources();
// The template "OLMMSGDLG".
const DialogTemplate& messageDialogTemplate();

} // namespace orvia::lpdadmin
