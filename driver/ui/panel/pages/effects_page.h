// The Effects page of the document sheet: switches the watermark and the page overlay on and
// off and names the chosen ones; their Detail buttons open the Watermark and Overlay dialogs.
// It edits the session's devmode directly.
#pragma once

#include "driver/ui/panel/pages/page_bases.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

class CStationary : public CProfilePropPage {
public:
    explicit CStationary(UISESSION* session);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void UpdateControls();

    // What the name statics show.
    std::string WatermarkLabel() const;
    std::string OverlayLabel() const;

protected:
    afx_msg void OnWatermark();
    afx_msg void OnWatermarkDetail();
    afx_msg void OnOverlay();
    afx_msg void OnOverlayDetail();
    DECLARE_MESSAGE_MAP()

private:
    void checkWatermark();

    std::uint32_t m_lastOverlayMode = 2;
    bool m_watermarkNotStored = false;
};

} // namespace orvia::panel
