// One property sheet's session: the working devmode the pages edit, the driver defaults, the
// printer, its model binding and the shared objects (constraint list, installed options, user
// papers, tracker, form-to-tray data, resource layer). Pages hold references; the last release
// frees it.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/include/proppage_request.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/form_tray.h"
#include "driver/ui/panel/core/installed_options.h"
#include "driver/ui/panel/core/kinsoku.h"
#include "driver/ui/panel/core/spool_printer_data.h"
#include "driver/ui/panel/core/track_dm.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/localize.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvia::panel {

struct UISESSION {
    std::uint32_t size = 4952;
    DWORD mode = 0;       // document sheets: no permission with 0x20; device sheets with 0x01
    DWORD standalone = 0; // 1 without a sheet function: pages do not release the session
    std::string printerName;
    std::string specFilePath;
    std::string helpFile;
    std::string userFolder;
    std::string portName;
    char ipAddress[64] = {};
    std::uint16_t references = 0;
    DEVMODEW* destination = nullptr;
    const DEVMODEW* source = nullptr;
    DWORD outputSize = 0;
    DRVDEVMODEW working{};
    DRVDEVMODEW defaults{};
    PFNCOMPROPSHEET sheetFunction = nullptr;
    HANDLE sheetHandle = nullptr;
    HANDLE printer = nullptr; // not owned
    WORD wordA = 0, wordB = 0;
    DWORD kind = 0;
    HMODULE resources = nullptr;
    HMODULE helper = nullptr;
    std::vector<std::uint8_t> dataFile;
    SpecBinding binding;
    KINSOKUVALUE* valueLists[5] = {}; // features 1, 2, 3, 22 and 9
    std::unique_ptr<SpoolPrinterData> printerData;
    std::unique_ptr<CInstalledOptions> options;
    std::unique_ptr<CUserPaper> users;
    std::unique_ptr<CKinsokuList> list;
    std::unique_ptr<FeatureContext> features;
    std::unique_ptr<CTrackDM> tracker;
    std::unique_ptr<CFormTrayEx> formTray;
    DWORD applied = 0;
    DWORD ruleFlag = 1;
    DWORD longPaper = 0;
    DWORD deviceFlag = 1;
    DWORD item48Flag = 0;
    std::unique_ptr<CLocalize> localize;

    UISESSION() = default;
    UISESSION(const UISESSION&) = delete;
    UISESSION& operator=(const UISESSION&) = delete;
    ~UISESSION();
};

inline constexpr std::uint16_t kSessionValueFeatures[5] = {1, 2, 3, 22, 9};

// A new session with no reference; null when it cannot be made.
UISESSION* CreateUiSession(const PROPPAGEREQUEST* request);
void AddSessionRef(UISESSION* session);
// Drops one reference; the last frees the session.
void ReleaseUiSession(UISESSION* session);
// The driver file that the model names (item 5), in the devmode helper's folder; its length.
std::size_t GetSpecDataFilePath(const SpecBinding* binding, std::string& path);
bool RefreshKinsokuItems(UISESSION* session);
// The constraints over the devmode (the session's working devmode when null), then the lists.
int ApplyKinsoku(UISESSION* session, DRVDEVMODEW* devmode, int force);
// Tells the user that a helper file is missing (system-modal without an owner).
void ReportMissingFile(HWND owner, const char* fileName, const CLocalize* localize);

} // namespace orvia::panel
