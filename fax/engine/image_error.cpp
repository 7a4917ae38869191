// Error cells of the image routines. The routines behind them are the image library's, which
// store every code in a cell of the storing thread as well; the engine's cells are those thread
// cells, so it keeps no copy of its own and never takes a code another thread stored.
#include "fax/engine/image_error.h"

#include "imaging/pictlib/last_error.h"
#include "imaging/pictlib/pcx.h"

namespace orvia::faxengine {

void ClearImageError() {
    pictlib::setThreadImageError(kImageErrorNone);
}
DWORD GetImageError() {
    return pictlib::threadImageError();
}
void SetImageError(DWORD code) {
    pictlib::setThreadImageError(code);
}

void PcxClearError() {
    pictlib::PcxSetThreadError(kImageErrorNone);
}
DWORD PcxGetError() {
    return pictlib::PcxThreadError();
}
void PcxSetError(DWORD code) {
    pictlib::PcxSetThreadError(code);
}

} // namespace orvia::faxengine
