// The colour adjustment dialog: one of three templates of the resource module (device colour,
// ICM, grayscale) over a copy of the request's values, with a preview of the sample picture.
// The request is written only on OK, and never while the sheet is read-only.
#pragma once

#include "platform/driverhelpers/tintlab64/adjust_values.h"
#include "platform/driverhelpers/tintlab64/sample_picture.h"
#include "platform/mfc/controls.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/owner_draw.h"

#include <optional>

namespace orvia::tintlab {

class CColourAdjustDlg : public CDialog {
public:
    CColourAdjustDlg(const DialogTemplate* dialog, CWnd* parent, HINSTANCE resources,
                     COLORADJUSTREQUEST& request, int mode, std::optional<SamplePicture> picture);

    BOOL OnInitDialog() override;
    void OnOK() override;
    const AdjustValues& Values() const { return m_values; }

protected:
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* bar);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnDefaults();
    afx_msg void OnIntentChange();
    DECLARE_MESSAGE_MAP()

private:
    void showValues();
    void setSlider(int id, int value);
    int sliderValue(int id) const;
    void previewChanged();

    HINSTANCE m_resources;
    COLORADJUSTREQUEST& m_request;
    int m_mode;
    bool m_readOnly;
    AdjustValues m_values;
    std::optional<SamplePicture> m_picture, m_preview;
};

} // namespace orvia::tintlab
