// The Quality page of the document sheet: colour mode and colour management, resolution or
// print quality, graphics mode and halftone, contrast and density, toner save, text as black,
// image reduction and fine patterns, each written into the session's devmode at once. Its
// Detail button hands the colour adjustment to the outside colour-adjustment library.
#pragma once

#include "driver/ui/panel/pages/display_controls.h"
#include "driver/ui/panel/pages/page_bases.h"
#include "platform/driverhelpers/tintlab64/colour_request.h"

#include <cstddef>
#include <cstdint>

namespace orvia::panel {

// The colour modes in their list order: colour, photo colour, grayscale.
inline constexpr std::int16_t kColourModes[3] = {2, 3, 1};

class CQuality : public CProfilePropPage {
public:
    explicit CQuality(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void UpdateControls();

protected:
    afx_msg void OnResolutionChange();
    afx_msg void OnQualityChange();
    afx_msg void OnColorModeChange();
    afx_msg void OnColorManagementChange();
    afx_msg void OnGraphicsModeChange();
    afx_msg void OnHalftoneChange();
    afx_msg void OnColorDetail();
    afx_msg void OnTonerSave();
    afx_msg void OnTextAsBlack();
    afx_msg void OnImageReduction();
    afx_msg void OnFinePatterns();
    afx_msg void OnFont();
    afx_msg void OnHScroll(UINT code, UINT position, CWnd* bar);
    DECLARE_MESSAGE_MAP()

private:
    bool prohibited(std::uint16_t feature, std::uint32_t value) const;
    void changed(bool constraints);
    void qualityChosen(const CPMIconCombo& combo);
    void arrangeRows();
    void checkBox(int id, bool shown, std::uint16_t value, bool enabled);

    CPMIconCombo m_colourMode, m_resolution, m_quality, m_graphics, m_halftone;
    CComboBox m_management;
    CSliderCtrl m_contrast, m_density;
    std::int16_t m_lastColourMode = 0;
    bool m_graphicsShown = false, m_halftoneShown = false, m_resolutionShown = false;
    bool m_qualityShown = false, m_tonerShown = false, m_blackShown = false;
    bool m_reductionShown = false, m_fineShown = false, m_colourShown = false;
    bool m_managementShown = false, m_contrastShown = false, m_densityShown = false;
    bool m_separatorShown = false, m_fontShown = false;
};

} // namespace orvia::panel
