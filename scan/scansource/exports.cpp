// The module's face: its application object is made when the module is loaded and ended when
// it is unloaded; DS_Entry hands each triplet to the source object.
#include "scan/scansource/scansource.h"

#include "platform/base/export_guard.h"
#include "platform/base/module_face.h"
#include "scan/scansource/app.h"
#include "scan/scansource/twain_ds.h"

using namespace orvia::scan;

namespace {

BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        auto* app = new CMRTR5QSDApp;
        SetTheApp(app);
        return app->InitInstance();
    }
    if (reason == DLL_PROCESS_DETACH) {
        if (CMRTR5QSDApp* app = TheApp()) {
            app->ExitInstance();
            SetTheApp(nullptr);
            delete app;
        }
    }
    return TRUE;
}

TW_UINT16 failure(orvia::base::ExportFault fault) {
    if (CMRTR5QSDApp* app = TheApp(); app && app->Source()) {
        app->Source()->SetConditionCode(
            fault == orvia::base::ExportFault::OutOfMemory ? TWCC_LOWMEMORY : TWCC_BUMMER);
    }
    return TWRC_FAILURE;
}

} // namespace

extern "C" TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                              TW_MEMREF data) {
    return orvia::base::exportGuard(failure, [&]() -> TW_UINT16 {
        CMRTR5QSDApp* app = TheApp();
        if (app == nullptr || app->Source() == nullptr) {
            return TWRC_FAILURE;
        }
        return app->Source()->Dispatch(TWTRIPLET{origin, dg, dat, msg, data});
    });
}

ORVIA_MODULE(DllMain, {0, "DS_Entry", DS_Entry});
