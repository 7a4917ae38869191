// A minimal data source for the source manager's tests: it answers its identity, opens and
// closes, and on MSG_ENABLEDS announces a ready transfer through the manager, as a source does.
#include "platform/base/module.h"
#include "platform/twain/twain.h"

#include <cstring>

namespace {

// Both are copied at MSG_OPENDS and sent back by notify(): the manager refuses a notice unless the
// first carries an open source's Id and the second the Id of the application that opened it.
TW_IDENTITY g_self{};
TW_IDENTITY g_app{};

// Runs while the manager is still inside the MSG_ENABLEDS call that led here, so it relies on the
// manager not holding its lock.
TW_UINT16 notify(TW_UINT16 msg) {
    HMODULE dsm = LoadLibrary("TWAIN_32.DLL");
    auto entry = dsm ? orvia::base::procAs<DSMENTRYPROC>(dsm, "DSM_Entry") : nullptr;
    TW_UINT16 rc =
        entry ? entry(&g_self, &g_app, DG_CONTROL, DAT_NULL, msg, nullptr) : TWRC_FAILURE;
    if (dsm) {
        FreeLibrary(dsm);
    }
    return rc;
}

} // namespace

extern "C" ORVIA_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                           TW_UINT16 msg, TW_MEMREF data) {
    if (dg != DG_CONTROL) {
        return TWRC_FAILURE;
    }
    if (dat == DAT_IDENTITY && msg == MSG_GET) {
        TW_IDENTITY id{};
        std::strcpy(id.Manufacturer, "Tests");
        std::strcpy(id.ProductFamily, "Test sources");
        std::strcpy(id.ProductName, TEST_SOURCE_NAME);
        std::memcpy(data, &id, sizeof(id));
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY && msg == MSG_OPENDS) {
        // The manager has already put the new Id into this record.
        g_self = *static_cast<TW_IDENTITY*>(data);
        g_app = *origin;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY && msg == MSG_CLOSEDS) {
        return TWRC_SUCCESS;
    }
    if (dat == DAT_USERINTERFACE && msg == MSG_ENABLEDS) {
        // Passing on the manager's answer lets the test see whether the notice was accepted.
        return notify(MSG_XFERREADY);
    }
    if (dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        // No event is ever claimed here, so a TWRC_DSEVENT that the application sees was decided
        // by the manager.
        return TWRC_NOTDSEVENT;
    }
    if (dat == DAT_STATUS && msg == MSG_GET) {
        *static_cast<TW_STATUS*>(data) = {TWCC_SUCCESS, 0};
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}
