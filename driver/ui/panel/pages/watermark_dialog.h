// The Watermark dialog: edits the watermark of the session's settings (text, font, size,
// angle, colour, position, style, border, pages and layer) with a live preview, and keeps the
// user's named watermarks in the store. The Effects page also uses it without showing it, to
// tell whether the settings' watermark is a stored one.
#pragma once

#include "driver/ui/panel/core/watermark_store.h"
#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/input_edits.h"
#include "driver/ui/panel/pages/page_bases.h"
#include "driver/ui/panel/pages/watermark_preview.h"

#include <cstdint>
#include <vector>

namespace orvia::panel {

struct UISESSION;

// The model's watermark capabilities (item 58) and what a new record starts with.
inline constexpr std::uint32_t kWatermarkOutlineAllowed = 0x10, kWatermarkPagesAllowed = 0x04,
                               kWatermarkLayerAllowed = 0x08, kWatermarkNewOpaque = 0x100,
                               kWatermarkNewInFront = 0x400;

class CWaterMarkDlg : public CLocalDlg {
public:
    CWaterMarkDlg(UISESSION* session, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The store read again into the dialog's records; always 1.
    int LoadWatermarkFile();
    // 1 when the records were written.
    int SaveWatermarkFile();
    // The stored record equal to `record` once the halftone flags mask it; null without one.
    const WATERMARKRECORD* FindStoredRecord(const WATERMARKRECORD& record) const;
    // The switches and the edit record into a devmode.
    void ApplyToDevmode(DRVDEVMODEW& dm) const;
    WATERMARKRECORD SetDefaults() const;
    void UpdateControls();

    UISESSION* Session() const { return m_session; }
    WATERMARKRECORD& EditRecord() { return m_edit; }
    const std::vector<WATERMARKRECORD>& Stored() const { return m_stored; }
    bool HalftoneUsable() const { return m_masks.outline; }
    // The position set by dragging the preview.
    void SetPosition(int x, int y);

protected:
    afx_msg void OnNameChange();
    afx_msg void OnTextChange();
    afx_msg void OnSizeChange();
    afx_msg void OnSizeKillFocus();
    afx_msg void OnAngleChange();
    afx_msg void OnAngleKillFocus();
    afx_msg void OnFont();
    afx_msg void OnColour();
    afx_msg void OnTransparent();
    afx_msg void OnOutline();
    afx_msg void OnBorder(UINT id);
    afx_msg void OnPages();
    afx_msg void OnLayer();
    afx_msg void OnCenter();
    afx_msg void OnListChange();
    afx_msg void OnSave();
    afx_msg void OnDelete();
    afx_msg void OnHelpButton();
    afx_msg LRESULT OnHelpMessage(WPARAM, LPARAM lParam);
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* bar);
    afx_msg void OnVScroll(UINT code, UINT position, CWnd* bar);
    DECLARE_MESSAGE_MAP()

private:
    void readCapabilities();
    void fillList();
    void selectMatching();
    void edited();
    void storeChanged(bool written);
    std::string text(UINT id) const;
    void takeEditText(int id, char (&field)[64]);
    int scrolled(UINT code, UINT position, int current);

    UISESSION* m_session;
    std::uint32_t m_switches = 0;
    WATERMARKRECORD m_edit{};
    std::vector<WATERMARKRECORD> m_stored;
    std::uint32_t m_caps =
        kWatermarkOutlineAllowed | kWatermarkPagesAllowed | kWatermarkLayerAllowed;
    std::uint16_t m_newStyle = 0, m_newLayer = 0;
    WatermarkMasks m_masks;
    bool m_modified = false, m_updating = false;
    int m_selected = -1;

    CListBox m_list;
    CMultiByteLimitEdit m_name, m_text;
    CIntEdit m_size, m_angle;
    CSpinButtonCtrl m_sizeSpin, m_angleSpin;
    CBKStatic m_colour;
    CWMBmp m_preview;
    CComboBox m_pages, m_layer;
    CScrollBar m_vertical, m_horizontal;
    CToolTipCtrl m_tips;
};

} // namespace orvia::panel
