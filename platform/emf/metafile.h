// The layer's side of a metafile handle: the checked bytes it stands for.
#pragma once

#include "platform/emf/emf.h"

#include <memory>
#include <vector>

namespace orvia::emf {

struct Metafile {
    std::vector<BYTE> bytes; // checked by checkMetafile
    std::size_t headerSize{0};
    ENHMETAHEADER header{}; // the header, fields a short header lacks are 0
};

// A handle for bytes that pass the check, else null.
HENHMETAFILE addMetafile(std::vector<BYTE> bytes);
// Null for a handle that is not (or no longer) a metafile. The pointer stays valid until the
// handle is deleted.
std::shared_ptr<const Metafile> metafileOf(HENHMETAFILE emf);

} // namespace orvia::emf
