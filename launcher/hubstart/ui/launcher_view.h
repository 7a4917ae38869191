// CLauncherView: the launcher's whole content: bitmap strips (skin mode) or button-face bands
// (classic mode), one row per launch item with its button, label and child button, the device
// name and the system buttons; the main and utilities pages; the owner-drawn popup menus. It is
// destroyed and built again for each page, mode and device change.
#pragma once

#include "launcher/hubstart/launch_items.h"
#include "launcher/hubstart/ui/launcher_context.h"
#include "launcher/hubstart/ui/skin_controls.h"
#include "launcher/hubstart/ui/system_buttons.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/menu.h"
#include "platform/mfc/tooltip.h"

#include <memory>
#include <string>
#include <vector>

namespace orvia::launcher {

class CLauncherView : public CWnd {
public:
    CLauncherView(LauncherContext& context, CWnd* frame);
    ~CLauncherView() override;

    // Creates the window (class "LAUNCHERVIEW", id 0xE900) in the frame; building it lays out
    // the frame too.
    BOOL CreateView();

    int trayState() const { return m_trayState; }
    void SetTrayState(int state) { m_trayState = state; }
    int page() const { return m_page; }
    void SetPage(int page) { m_page = page; }
    int uiMode() const { return m_uiMode; }
    void ReadUIMode();
    const std::string& deviceName() const { return m_device; }
    void SetDeviceName(const std::string& name);
    CItemLauncher& items() { return m_items; }
    LauncherContext& context() { return m_context; }
    std::string text(UINT id) const;
    // The launcher is the active application (hover moves the focus only then).
    bool launcherActive() const;

    // Layout, as the controls and tests read it.
    int contentWidth() const { return m_width; }
    int totalHeight() const { return m_totalHeight; }
    int rowHeight() const { return m_rowHeight; }
    int rowsTop() const { return m_titleHeight + m_headerHeight; }
    bool IsSysButtonShown(int row) const;
    POINT GetSysButtonPosition(int row, int cx, int cy) const;

    // The popup menus (kind 2 task tray, 3 system menu, 4 help) at a screen point; the choice
    // is posted to the view as its command.
    void ShowPopupMenu(int kind, POINT at);
    // The last popup's top menu, kept until the next popup.
    HMENU popupMenu() const { return m_topMenu; }
    // The operating-instruction documents of HKLM "Software\Arventa\OrviaOI": their names, in
    // the key's order, without empty names.
    static std::vector<std::string> OperatingInstructions();
    void OpenOperatingInstruction(int index);
    // The command a menu mnemonic stands for (Move, tray, Minimize, About, Close, Restore), 0 none.
    UINT MenuCharCommand(char typed) const;

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    struct MenuEntry {
        UINT command;
        std::string text;
        int image;   // menu image, -1 none
        UINT bitmap; // an icon bitmap, 0 none
        bool grey;
    };

    int build();
    void loadFonts();
    void loadStrips();
    void CreateLaunchControls(HDC dc);
    POINT GetItemPosition(int kind, int cx, int cy);
    void createSystemButtons();
    void AddButtonToolTip(CWnd* control, UINT stringId);
    void AddButtonToolTip(CWnd* control, const std::string& text);
    void SetSkinRegion();
    void UpdateFrameStyle();
    void placeFrame();
    void paint();
    void paintStrips(HDC dc, int dx, int dy);
    void drawLabel(DRAWITEMSTRUCT* draw);
    void drawMenuEntry(DRAWITEMSTRUCT* draw);
    void measureMenuEntry(MEASUREITEMSTRUCT* measure);
    void onDestroy();
    HFONT itemFont(int item) const;

    // Popup menus.
    HMENU newMenu();
    void appendEntry(HMENU menu, UINT flags, UINT_PTR idOrPopup, MenuEntry entry);
    MenuEntry itemEntry(const LAUNCH_ITEM& item);
    void appendOperatingInstructions(HMENU menu);
    void destroyMenus();

    LauncherContext& m_context;
    CWnd* m_frame;
    CItemLauncher m_items;
    int m_trayState{0};
    int m_page{0};
    int m_uiMode{0};
    std::string m_device;

    std::vector<const BITMAPINFOHEADER*> m_strips;
    UINT m_titleActive{0};
    UINT m_titleInactive{0};
    bool m_activeTitle{true};
    int m_width{0};
    int m_totalHeight{0};
    int m_titleHeight{0};
    int m_headerHeight{0};
    int m_rowHeight{0};
    int m_bottomHeight{0};
    int m_rowsBottom{0};

    std::vector<std::unique_ptr<CSkinButton>> m_buttons;
    std::vector<std::unique_ptr<CColorLabel>> m_labels;
    std::unique_ptr<CColorLabel> m_deviceLabel;
    std::unique_ptr<CPictureStatic> m_utilitiesPicture;
    std::vector<std::unique_ptr<CToolTipCtrl>> m_tooltips;
    CFont m_itemFonts[10];
    CFont m_deviceFont;
    HACCEL m_accelerators{};
    HWND m_lastFocus{};
    CImageList m_menuImages;

    HMENU m_topMenu{};
    std::vector<MenuEntry> m_menuEntries;
};

} // namespace orvia::launcher
