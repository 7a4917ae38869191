// The Effects page.
#include "driver/ui/panel/pages/effects_page.h"

#include "driver/ui/panel/pages/overlay_dialog.h"
#include "driver/ui/panel/pages/ui_session.h"
#include "driver/ui/panel/pages/watermark_dialog.h"

#include <cstring>

namespace orvia::panel {

namespace {

constexpr int kWatermarkGroup = 961, kWatermarkBox = 962, kWatermarkName = 963,
              kWatermarkDetail = 964, kOverlayGroup = 965, kOverlayBox = 966, kOverlayName = 967,
              kOverlayDetail = 968;
constexpr std::uint16_t kWatermarkFeature = 37, kOverlayFeature = 38;

// The devmode's text fields may be filled to the last byte without a terminator, so the length is
// bounded by the field size.
std::string effectsField(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

} // namespace

BEGIN_MESSAGE_MAP(CStationary, CProfilePropPage)
ON_BN_CLICKED(kOverlayBox, OnOverlay)
ON_BN_CLICKED(kOverlayDetail, OnOverlayDetail)
ON_BN_CLICKED(kWatermarkBox, OnWatermark)
ON_BN_CLICKED(kWatermarkDetail, OnWatermarkDetail)
END_MESSAGE_MAP()

CStationary::CStationary(UISESSION* session) : CProfilePropPage(950, session) {}

void CStationary::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
}

// Builds the Watermark dialog without running it, just to load its store and look up the devmode's
// record. The result decides whether WatermarkLabel adds string 5503 after the name.
void CStationary::checkWatermark() {
    CWaterMarkDlg check(m_session, this);
    check.LoadWatermarkFile();
    WATERMARKRECORD record{};
    std::memcpy(&record, m_session->working.priv.Watermark, sizeof record);
    m_watermarkNotStored = check.FindStoredRecord(record) == nullptr;
}

BOOL CStationary::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    checkWatermark();
    return TRUE;
}

BOOL CStationary::OnSetActive() {
    checkWatermark();
    m_refreshing = true;
    UpdateControls();
    m_refreshing = false;
    return UpdateStatusButton();
}

// A name wins over the text. A record without a name shows its text set into string 5502, and one
// with neither gives an empty label.
std::string CStationary::WatermarkLabel() const {
    WATERMARKRECORD r{};
    std::memcpy(&r, m_session->working.priv.Watermark, sizeof r);
    const std::string name = effectsField(r.name, sizeof r.name);
    const std::string text = effectsField(r.text, sizeof r.text);
    std::string label;
    if (!name.empty()) {
        label = name;
        if (m_watermarkNotStored) {
            std::string star;
            m_localize->LoadString(5503, star);
            label += star;
        }
    } else if (!text.empty()) {
        std::string format;
        m_localize->LoadString(5502, format);
        // The text is spliced in rather than passed through a printf call, so a percent sign in it
        // stays literal. A format without %s gives the bare text.
        const auto at = format.find("%s");
        label = at == std::string::npos ? text : format.replace(at, 2, text);
    }
    return label;
}

std::string CStationary::OverlayLabel() const {
    const DRVPRIVATE& p = m_session->working.priv;
    // While the overlay is off, the last mode keeps its name on show: flags 0 with last mode 2
    // gives szOverlayName. Bit 0 is tested first, so flags 3 gives the file.
    const std::uint32_t mode = (p.dwOverlayFlags & 3) ? p.dwOverlayFlags : m_lastOverlayMode;
    if (mode & 1) {
        return effectsField(p.szOverlayFile, sizeof p.szOverlayFile);
    }
    if (mode & 2) {
        return effectsField(p.szOverlayName, sizeof p.szOverlayName);
    }
    return {};
}

// Rewrites the page's controls from the devmode. The group and box need the capability bit and a
// value that is not prohibited; the name and Detail button also need the feature switched on.
void CStationary::UpdateControls() {
    m_preview.Redraw();
    const DRVPRIVATE& p = m_session->working.priv;
    const bool watermarkOn = p.dwWatermarkFlags & 2, overlayOn = p.dwOverlayFlags & 3;
    CheckDlgButton(kWatermarkBox, watermarkOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(kOverlayBox, overlayOn ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(kWatermarkName, WatermarkLabel().c_str());
    SetDlgItemText(kOverlayName, OverlayLabel().c_str());
    const auto prohibited = [this](std::uint16_t feature) {
        return m_session->list && m_session->list->IsValueProhibited(feature, 1);
    };
    const bool watermark = (p.dwCaps2 & (1u << 19)) && !prohibited(kWatermarkFeature);
    const bool overlay = (p.dwCaps2 & (1u << 18)) && !prohibited(kOverlayFeature);
    const auto enable = [this](int id, bool on) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE);
    };
    enable(kWatermarkGroup, watermark);
    enable(kWatermarkBox, watermark);
    enable(kWatermarkDetail, watermark && watermarkOn);
    enable(kWatermarkName, watermark && watermarkOn);
    enable(kOverlayGroup, overlay);
    enable(kOverlayBox, overlay);
    enable(kOverlayDetail, overlay && overlayOn);
    enable(kOverlayName, overlay && overlayOn);
}

// Ticking the box sets no flag here but opens the dialog. After a cancel, UpdateControls sets the
// box from the unchanged flags, so the tick goes away again. Clearing it drops bit 1 alone and
// keeps the record.
void CStationary::OnWatermark() {
    if (IsDlgButtonChecked(kWatermarkBox) == BST_CHECKED) {
        OnWatermarkDetail();
        return;
    }
    m_session->working.priv.dwWatermarkFlags &= ~2u;
    SetChanged(TRUE);
    UpdateControls();
}

void CStationary::OnWatermarkDetail() {
    CWaterMarkDlg dialog(m_session, this);
    if (dialog.DoModal() == IDOK) {
        dialog.ApplyToDevmode(m_session->working);
        SetChanged(TRUE);
    }
    // The same object, its store as the dialog left it.
    m_watermarkNotStored = dialog.FindStoredRecord(*reinterpret_cast<const WATERMARKRECORD*>(
                               m_session->working.priv.Watermark)) == nullptr;
    UpdateControls();
    // UpdateControls enables controls without looking at the read-only state, so ApplyReadOnly
    // must follow it.
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

void CStationary::OnOverlay() {
    if (IsDlgButtonChecked(kOverlayBox) == BST_CHECKED) {
        OnOverlayDetail();
        return;
    }
    DRVPRIVATE& p = m_session->working.priv;
    // Saved before the bits are cleared, so that the next opening of the dialog starts in the same
    // mode.
    m_lastOverlayMode = p.dwOverlayFlags & 3;
    p.dwOverlayFlags &= ~3u;
    SetChanged(TRUE);
    UpdateControls();
}

// The dialog works on copies of the overlay fields, and they return to the devmode on IDOK alone.
void CStationary::OnOverlayDetail() {
    DRVPRIVATE& p = m_session->working.priv;
    COverlay dialog(400, this);
    dialog.m_session = m_session;
    // With the overlay off, the remembered mode is added to the other bits: flags 0x10 and last
    // mode 2 start the dialog with 0x12.
    dialog.m_flags =
        (p.dwOverlayFlags & 3) ? p.dwOverlayFlags : (p.dwOverlayFlags | (m_lastOverlayMode & 3));
    dialog.m_pages = p.wOverlay388;
    dialog.m_layer = p.wOverlay390;
    // The copies in are sized by the dialog's arrays and the copies back by the devmode's, so each
    // pair must keep equal lengths.
    std::memcpy(dialog.m_makeName, p.szOverlayFile, sizeof dialog.m_makeName);
    std::memcpy(dialog.m_printName, p.szOverlayName, sizeof dialog.m_printName);
    dialog.m_reportBroken = 1;
    if (dialog.DoModal() == IDOK) {
        p.dwOverlayFlags = dialog.m_flags;
        p.wOverlay388 = dialog.m_pages;
        p.wOverlay390 = dialog.m_layer;
        std::memcpy(p.szOverlayName, dialog.m_printName, sizeof p.szOverlayName);
        std::memcpy(p.szOverlayFile, dialog.m_makeName, sizeof p.szOverlayFile);
        SetChanged(TRUE);
    }
    UpdateControls();
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

} // namespace orvia::panel
