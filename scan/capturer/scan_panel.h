// The client area of the scan application: five picture buttons, one per destination, with
// their names below, and above them the current device's name with a button for choosing
// another when more than one is installed. Clicks and Enter become the frame's commands; each
// destination button's tool tip tells its scan settings and its context menu opens them.
#pragma once

#include "platform/mfc/controls.h"
#include "platform/mfc/font.h"
#include "platform/mfc/tooltip.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// What the panel asks of the application.
class ScanPanelHost {
public:
    virtual ~ScanPanelHost() = default;
    virtual std::string DeviceName() = 0;
    virtual void StoreDeviceName(const std::string& name) = 0;
    virtual int DeviceCount() = 0;
    virtual std::string SummaryText(int destination) = 0;
    virtual CString Text(UINT id) = 0;
    // The frame's place for a size (x, y in, moved into the work area out).
    virtual void PlaceWindow(int width, int height, int& x, int& y) = 0;
};

struct PanelDestination {
    UINT nameId;
    int buttonId;
    int labelId;
    UINT bitmapId;
    int destination;
    UINT settingsCommand;
};
inline constexpr std::array<PanelDestination, 5> kPanelDestinations{{
    {1000, 10000, 30000, 150, 2, 40000},
    {1001, 10001, 30001, 155, 1, 40001},
    {1002, 10002, 30002, 156, 4, 40002},
    {1003, 10003, 30003, 154, 3, 40003},
    {1004, 10004, 30004, 157, 99, 32783},
}};
inline constexpr int kDeviceLabelId = 30010;
inline constexpr int kDeviceButtonId = 10010;
inline constexpr UINT kDeviceBitmapId = 160;
inline constexpr UINT kSelectDeviceCommand = 20010;
inline constexpr UINT kScanToFirstCommand = 20000;
inline constexpr int kMaxToolTips = 7;

class ScanPanelHost;

class CPanelButton : public CButton {
public:
    void SetHost(ScanPanelHost* host) { m_host = host; }
    void SetBitmapId(UINT id) { m_bitmapId = id; }
    UINT BitmapId() const { return m_bitmapId; }
    bool Hovering() const { return m_hover != 0; }
    void ClearHover() { m_hover = 0; }
    const std::string& Text() const { return m_text; }
    void DrawItem(LPDRAWITEMSTRUCT draw) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowContextMenu(POINT at);

    int m_hover{0};
    RECT m_client{};
    RECT m_image{};
    UINT m_bitmapId{0};
    std::string m_text;
    ScanPanelHost* m_host{};
};

class CScanPanel : public CWnd {
public:
    explicit CScanPanel(ScanPanelHost& host);
    ~CScanPanel() override;

    // The child window of the frame (id 0xE900); it sizes and places the frame.
    bool CreatePanel(CWnd* frame);
    void SetDeviceName(const std::string& text);
    std::string GetDeviceName() const;
    void RefreshToolTips();

    int ToolTipCount() const { return m_toolTipCount; }
    int PanelWidth() const { return m_width; }
    int PanelHeight() const { return m_height; }
    CPanelButton& Button(int i) { return m_buttons[std::size_t(i)]; }
    CPanelButton* DeviceButton() { return m_deviceButton.m_hWnd ? &m_deviceButton : nullptr; }
    std::string ToolTipText(int i) const { return m_toolTexts[std::size_t(i)]; }
    // The button positions for a widest name of `textWidth` pixels: x of the first and the step.
    static void ButtonPlaces(int textWidth, int& x0, int& step, int& panelWidth);

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnCreate();
    void OnPaint();
    void CreateToolTip(CWnd* control, const std::string& text);
    void DeleteToolTips();
    void SendCommandOf(int controlId);

    ScanPanelHost& m_host;
    int m_toolTipCount{0};
    std::array<std::unique_ptr<CToolTipCtrl>, kMaxToolTips> m_toolTips;
    std::array<std::string, kMaxToolTips> m_toolTexts;
    int m_height{0}, m_width{0};
    int m_textHeight{0}, m_textWidth{0};
    int m_margin{10};
    std::array<CPanelButton, 5> m_buttons;
    CPanelButton m_deviceButton;
    std::array<CStatic, 5> m_labels;
    CStatic m_deviceLabel;
    CFont m_font;
};
