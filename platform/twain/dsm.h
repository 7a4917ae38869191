// The source manager: applications call DSM_Entry with no destination for the manager's own
// triplets (open and close the manager, walk and open the installed sources) and with a source's
// identity for everything else, which goes to that source's DS_Entry. Sources call it back with
// DAT_NULL to announce a ready transfer or a close request; the manager keeps each notice until
// the application's next MSG_PROCESSEVENT for that source and hands it over in TWMessage.
#pragma once

#include "platform/twain/twain.h"

#include <filesystem>

extern "C" {
ORVIA_EXPORT TW_UINT16 DSM_Entry(pTW_IDENTITY origin, pTW_IDENTITY dest, TW_UINT32 dg,
                                 TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data);
}

namespace orvia::twain {

// The folder the installed sources live in (and below): the sysroot's Windows folder's
// "twain_32". A source is a shared library exporting DS_Entry.
std::filesystem::path sourceFolder();

} // namespace orvia::twain
