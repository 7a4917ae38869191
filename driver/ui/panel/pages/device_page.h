// The Device page of the device sheet: the printer's optional equipment (trays, large-capacity
// unit, duplex unit, disk, memory, outer unit with punch and stapler, inner tray, department
// counter, change-paper-tray behaviour) edited in the session's options list, with the device
// picture following the choices. Auto Configuration asks the device; the options reach the
// printer data when the sheet applies.
#pragma once

#include "driver/ui/panel/pages/device_options.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

using DrawDeviceImageFn = int (*)(HDC hdc, const RECT* area, const void* info);

// The device picture: the record, and the drawing module loaded on the first paint (and again
// while it is missing), freed with the control.
class CDeviceBmp : public CStatic {
public:
    ~CDeviceBmp() override;
    // Lets the control draw itself: call once it is bound.
    void Attach(UISESSION* session, const DeviceFacts* facts);

    DEVICEIMAGEINFO m_info{};

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    bool loadModule();

    UISESSION* m_session = nullptr;
    const DeviceFacts* m_facts = nullptr;
    HMODULE m_module = nullptr;
    DrawDeviceImageFn m_draw = nullptr;
};

class CDevice : public CPropPage {
public:
    explicit CDevice(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void OnOK() override;

    const DeviceFacts& Facts() const { return m_facts; }
    const DEVICEIMAGEINFO& PictureRecord() const { return m_picture.m_info; }
    // The choices of the visible lists and the tray count, as the picture is drawn with them.
    void RefreshPictureRecord();

protected:
    afx_msg void OnTrayCountChange();
    afx_msg void OnTrayCountKillFocus();
    afx_msg void OnLargeCapacityChange();
    afx_msg void OnDuplexChange();
    afx_msg void OnHddChange();
    afx_msg void OnMemoryChange();
    afx_msg void OnOuterChange();
    afx_msg void OnPunchChange();
    afx_msg void OnStapleChange();
    afx_msg void OnInnerTrayChange();
    afx_msg void OnDeptCounterChange();
    afx_msg void OnChangeTrayChange();
    afx_msg void OnAutoConfig();
    afx_msg void OnRestoreDefaults();
    afx_msg void OnSupportContacts();
    DECLARE_MESSAGE_MAP()

private:
    void fillLists();
    void fillChoice(CComboBox& list, UINT firstText, long firstData, UINT secondText,
                    long secondData);
    void refreshControls();
    void redraw();
    void modified();
    std::string text(UINT id) const;
    std::string outerUnitName(const OPTIONENTRY& e) const;
    CInstalledOptions& options() const;
    void installFirst(std::uint16_t kind, bool installed);

    CIntEdit m_trayCount;
    CSpinButtonCtrl m_traySpin;
    CComboBox m_large, m_duplex, m_hdd, m_memory, m_outer, m_punch, m_staple, m_inner, m_dept,
        m_changeTray;
    CDeviceBmp m_picture;
    DeviceFacts m_facts;
    std::uint32_t m_hddAtOpen = 0, m_duplexAtOpen = 0;
    bool m_filling = false;
};

} // namespace orvia::panel
