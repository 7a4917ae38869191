// Error cells of the image routines.
#include "fax/engine/image_error.h"

#include "imaging/pictlib/pcx.h"

namespace orvia::faxengine {
namespace {
thread_local DWORD t_imageError = kImageErrorNone;
}

void ClearImageError() {
    t_imageError = kImageErrorNone;
}
DWORD GetImageError() {
    return t_imageError;
}
void SetImageError(DWORD code) {
    t_imageError = code;
}

void PcxClearError() {
    pictlib::PcxClearError();
}
DWORD PcxGetError() {
    return pictlib::PcxGetError();
}
void PcxSetError(DWORD code) {
    pictlib::PcxSetError(code);
}

} // namespace orvia::faxengine
