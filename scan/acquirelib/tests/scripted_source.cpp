// A TWAIN data source for the scan library's tests. What it does is read from the environment
// at each MSG_ENABLEDS (ORVIA_ACQ_SCRIPT, comma-separated):
//   images=N      pages it offers in one batch (default 3)
//   close=first   asks to be closed instead of offering pages
//   close=after   asks to be closed after the last page of the batch
//   cancel=K      the K-th transfer (from 1) is cancelled
//   broken=K      the K-th page comes with a block too short for its header
//   refuse=open   will not be opened (read at MSG_OPENDS too)
//   refuse=enable will not show its dialog
// AcqTestSourceClose asks to be closed, as a person closing its dialog; AcqTestSourceOffer
// offers another batch, as a person pressing Scan again.
#include "platform/base/memory.h"
#include "platform/base/module.h"
#include "platform/twain/twain.h"
#include "scan/acquirelib/tests/scripted_pages.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TW_IDENTITY g_self{};
TW_IDENTITY g_app{};
int g_images = 3;
int g_pending = 0;
int g_transfers = 0;
int g_cancelAt = 0;
int g_brokenAt = 0;
bool g_closeFirst = false;
bool g_closeAfter = false;
bool g_refuseOpen = false;
bool g_refuseEnable = false;
TW_BOOL g_shownUI = 0;
int g_xferCount = 0;

TW_UINT16 notifyApp(TW_UINT16 msg) {
    HMODULE dsm = LoadLibrary("TWAIN_32.DLL");
    auto entry = dsm ? orvia::base::procAs<DSMENTRYPROC>(dsm, "DSM_Entry") : nullptr;
    TW_UINT16 rc =
        entry ? entry(&g_self, &g_app, DG_CONTROL, DAT_NULL, msg, nullptr) : TWRC_FAILURE;
    if (dsm)
        FreeLibrary(dsm);
    return rc;
}

void readScript() {
    g_images = 3;
    g_cancelAt = g_brokenAt = 0;
    g_closeFirst = g_closeAfter = false;
    g_refuseOpen = g_refuseEnable = false;
    const char* text = std::getenv("ORVIA_ACQ_SCRIPT");
    std::string script = text ? text : "";
    std::size_t start = 0;
    while (start < script.size()) {
        std::size_t end = script.find(',', start);
        std::string item = script.substr(start, end == std::string::npos ? end : end - start);
        start = end == std::string::npos ? script.size() : end + 1;
        std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = item.substr(0, eq), value = item.substr(eq + 1);
        if (key == "images")
            g_images = std::atoi(value.c_str());
        else if (key == "cancel")
            g_cancelAt = std::atoi(value.c_str());
        else if (key == "broken")
            g_brokenAt = std::atoi(value.c_str());
        else if (key == "close")
            (value == "first" ? g_closeFirst : g_closeAfter) = true;
        else if (key == "refuse")
            (value == "open" ? g_refuseOpen : g_refuseEnable) = true;
    }
}

TW_UINT16 offerBatch() {
    g_pending = g_images;
    return notifyApp(g_pending > 0 ? MSG_XFERREADY : MSG_CLOSEDSREQ);
}

TW_UINT16 transfer(TW_MEMREF data) {
    if (g_pending <= 0)
        return TWRC_FAILURE;
    ++g_transfers;
    auto* handle = static_cast<TW_HANDLE*>(data);
    if (g_transfers == g_cancelAt) {
        *handle = nullptr;
        return TWRC_CANCEL;
    }
    std::vector<std::uint8_t> page = orvia::acquire::testing::scriptedPage(g_transfers);
    std::size_t size = g_transfers == g_brokenAt ? sizeof(BITMAPINFOHEADER) + 16 : page.size();
    TW_HANDLE h = GlobalAlloc(GHND, size);
    if (h == nullptr)
        return TWRC_FAILURE;
    std::memcpy(GlobalLock(h), page.data(), size);
    GlobalUnlock(h);
    *handle = h;
    return TWRC_XFERDONE;
}

} // namespace

// Called through int (*)() as the others are.
extern "C" ORVIA_EXPORT int AcqTestSourceClose() {
    notifyApp(MSG_CLOSEDSREQ);
    return 0;
}

extern "C" ORVIA_EXPORT int AcqTestSourceOffer() {
    offerBatch();
    return 0;
}

// What the application asked: whether the dialog was to be shown and the transfer count set.
extern "C" ORVIA_EXPORT int AcqTestSourceShownUI() {
    return g_shownUI;
}
extern "C" ORVIA_EXPORT int AcqTestSourceXferCount() {
    return g_xferCount;
}

extern "C" ORVIA_EXPORT TW_UINT16 DS_Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat,
                                           TW_UINT16 msg, TW_MEMREF data) {
    if (dg == DG_IMAGE) {
        if (dat == DAT_IMAGEINFO && msg == MSG_GET) {
            auto* info = static_cast<TW_IMAGEINFO*>(data);
            *info = TW_IMAGEINFO{};
            info->XResolution.Whole = orvia::acquire::testing::kPageDpi;
            info->YResolution.Whole = orvia::acquire::testing::kPageDpi;
            info->ImageWidth = orvia::acquire::testing::kPageWidth;
            info->ImageLength = orvia::acquire::testing::kPageHeight;
            info->SamplesPerPixel = 1;
            info->BitsPerPixel = 8;
            info->PixelType = TWPT_GRAY;
            return TWRC_SUCCESS;
        }
        if (dat == DAT_IMAGELAYOUT && msg == MSG_GET)
            return TWRC_SUCCESS;
        if (dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
            return transfer(data);
        return TWRC_FAILURE;
    }
    switch (dat) {
    case DAT_IDENTITY:
        if (msg == MSG_GET) {
            TW_IDENTITY id{};
            std::strcpy(id.Manufacturer, "Tests");
            std::strcpy(id.ProductFamily, "Test sources");
            std::strcpy(id.ProductName, "Acquire Test Source");
            std::memcpy(data, &id, sizeof id);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_OPENDS) {
            readScript();
            if (g_refuseOpen)
                return TWRC_FAILURE;
            g_self = *static_cast<TW_IDENTITY*>(data);
            g_app = *origin;
            g_transfers = 0;
            return TWRC_SUCCESS;
        }
        return msg == MSG_CLOSEDS ? TWRC_SUCCESS : TWRC_FAILURE;
    case DAT_CAPABILITY:
        if (msg == MSG_SET) {
            auto* cap = static_cast<TW_CAPABILITY*>(data);
            if (cap->Cap == CAP_XFERCOUNT && cap->hContainer) {
                auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
                g_xferCount = TW_INT16(TW_UINT16(one->Item));
                GlobalUnlock(cap->hContainer);
            }
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    case DAT_USERINTERFACE:
        if (msg == MSG_ENABLEDS) {
            g_shownUI = static_cast<TW_USERINTERFACE*>(data)->ShowUI;
            readScript();
            if (g_refuseEnable)
                return TWRC_FAILURE;
            if (g_closeFirst)
                notifyApp(MSG_CLOSEDSREQ);
            else
                offerBatch();
            return TWRC_SUCCESS;
        }
        return msg == MSG_DISABLEDS ? TWRC_SUCCESS : TWRC_FAILURE;
    case DAT_EVENT:
        return TWRC_NOTDSEVENT;
    case DAT_PENDINGXFERS: {
        auto* pending = static_cast<TW_PENDINGXFERS*>(data);
        if (msg == MSG_ENDXFER) {
            g_pending = g_pending > 0 ? g_pending - 1 : 0;
            pending->Count = TW_UINT16(g_pending);
            if (g_pending == 0 && g_closeAfter)
                notifyApp(MSG_CLOSEDSREQ);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            g_pending = 0;
            pending->Count = 0;
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    case DAT_STATUS:
        *static_cast<TW_STATUS*>(data) = {TWCC_SUCCESS, 0};
        return TWRC_SUCCESS;
    default:
        return TWRC_FAILURE;
    }
}
