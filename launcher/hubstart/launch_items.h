// The launch items of the launcher's two pages, which of them a device shows, where each
// program is and how it is started.
#pragma once

#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "common/ResIni.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::launcher {

struct LAUNCH_ITEM {
    int32_t item;             // the number LaunchItem and GetItemPath take
    int32_t textId;           // name, tooltip and menu text
    int32_t commandId;        // WM_COMMAND id of its button and menu entry
    int32_t labelId;          // label control id
    int32_t skinBitmap;       // 63 x 31 (26 x 26 for a child), 0 none
    int32_t classicBitmap;    // 59 x 27 (22 x 22 for a child), 0 none
    int32_t menuIcon;         // 0 none
    int32_t hasChild;         // 0/1
    const LAUNCH_ITEM* child; // the small extra button beside the item
};

inline constexpr int kMainItemCount = 5;
inline constexpr int kUtilityItemCount = 5;
const LAUNCH_ITEM* mainItemTable();    // items 0-4
const LAUNCH_ITEM* utilityItemTable(); // items 5-9

// What a device offers, as the Device List and devpicker tell it. Tests put their own in.
struct DeviceFeatures {
    bool fax{false};
    bool network{false};
    bool remote{false};
    bool scan{false};
    bool lanPort{false};
};
DeviceFeatures queryDeviceFeatures(const std::string& device);

// Shows the launcher's error messages; tests read them through the message box hook.
class CItemLauncher {
public:
    // `installFolder` ends in a backslash; `texts` may be null (the program's own texts).
    CItemLauncher(std::string installFolder, CResIni* texts);

    void BuildItemTables(const std::string& device);
    void BuildItemTables(const std::string& device, const DeviceFeatures& features);
    const std::vector<LAUNCH_ITEM>& mainItems() const { return m_main; }
    const std::vector<LAUNCH_ITEM>& utilityItems() const { return m_utilities; }
    int mainCount() const { return m_mainCount; }
    int utilityCount() const { return m_utilityCount; }

    // The program's file when one exists there, else empty.
    std::string GetItemPath(int item);
    // Starts the item's program (alternate 0) or its child's action (1) for `device`; tells
    // the user when nothing could be started. True when something started.
    bool LaunchItem(HWND owner, int item, int alternate, const std::string& device);
    void ReportLaunchError(HWND owner, int item);
    bool OpenFolder(const std::string& folder);

private:
    bool shellOpen(const std::string& path, const std::string& parameters);

    std::string m_installFolder;
    CResIni* m_texts;
    COrvInfo m_info;
    COrvCfgInfo m_cfg;
    std::vector<LAUNCH_ITEM> m_main;
    std::vector<LAUNCH_ITEM> m_utilities;
    int m_mainCount{0};
    int m_utilityCount{0};
};

// The parameters a started program reads its device from (" -D\"%s\"" or " -drv \"%s\"").
std::string launchParameters(int item, const std::string& device);

} // namespace orvia::launcher
