// The window type a help topic opens in next to what the user asked about: the help file's own
// type of that name, or a new framed tool window of 500 by 500; centred under a point and a
// little below it, kept above the bottom of the work area. The driver's pages place it at the
// control, the older components at the point their caller names.
#pragma once

#include "platform/mfc/html_help.h"

namespace orvia::panel {

// `known`: the file's type (null: a new one, captioned `caption`, named `typeName`; both must
// outlive the call that sets the type). The rectangle keeps the type's size.
HH_WINTYPE HelpWindowTypeUnder(const HH_WINTYPE* known, const char* typeName, const char* caption,
                               POINT at);

} // namespace orvia::panel
