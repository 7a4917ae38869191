// The colour adjustment dialog (see colour_dialog.h).
#include "platform/driverhelpers/tintlab64/colour_dialog.h"

#include "platform/driverhelpers/tintlab64/resource_ids.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/resources.h"

#include <string>

namespace orvia::tintlab {

// Runs the adjustment dialog for all three modes on one set of working values. The constructor
// reads them from the request, OnInitDialog prepares the controls and showValues fills them in.
// User input then goes through the handlers into m_values, and from there to the labels and the
// preview. The request stays as it was until OnOK writes the values back, so leaving the dialog
// any other way needs no undo. One class serves templates with different controls, which is why
// lookups by id are checked for null before use.
BEGIN_MESSAGE_MAP(CColourAdjustDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_DRAWITEM()
ON_BN_CLICKED(kDefaults, OnDefaults)
ON_CBN_SELCHANGE(kIntent, OnIntentChange)
END_MESSAGE_MAP()

CColourAdjustDlg::CColourAdjustDlg(const DialogTemplate* dialog, CWnd* parent, HINSTANCE resources,
                                   COLORADJUSTREQUEST& request, int mode,
                                   std::optional<SamplePicture> picture)
    : CDialog(dialog, parent), m_resources(resources), m_request(request), m_mode(mode),
      m_readOnly(request.flags & kColourAdjustReadOnly),
      m_values(readValues(request.current, request.icmIntent)), m_picture(std::move(picture)) {}

// The ranges have to be set before showValues places the sliders: a trackbar keeps its position
// within its current range, so a value such as -5 would be lost under the default range that
// starts at 0.
BOOL CColourAdjustDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : {kBrightness, kContrast}) {
        if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id))) {
            // Each bound on its own: the pair message carries them as unsigned words.
            slider->SetRangeMin(kLowest);
            slider->SetRangeMax(kHighest);
            slider->SetTicFreq(5);
            slider->SetPageSize(5);
        }
    }
    if (auto* intents = static_cast<CComboBox*>(GetDlgItem(kIntent))) {
        for (std::uint32_t i = kFirstIntent; i <= kLastIntent; ++i) {
            char text[128] = {};
            LoadString(m_resources, kIntentTexts + i, text, int(sizeof text));
            // The intent travels as item data, so later code never has to derive it from a list
            // position: the first entry is index 0 but intent 1.
            intents->SetItemData(intents->AddString(text), i);
        }
    }
    showValues();
    if (m_readOnly) {
        // What the sheet may not change is shown, not offered.
        for (int id : {kBrightness, kContrast, kIntent, kDefaults}) {
            if (CWnd* control = GetDlgItem(id)) {
                control->EnableWindow(FALSE);
            }
        }
    }
    return TRUE;
}

// Relies on the id layout in which a slider's value label has the next id: 1010 is labelled by
// 1011, 1020 by 1021. Positive values get a plus sign, so 4 shows as "+4", while 0 and -4 show as
// they are.
void CColourAdjustDlg::setSlider(int id, int value) {
    if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id))) {
        slider->SetPos(value);
    }
    if (CWnd* text = GetDlgItem(id + 1)) {
        text->SetWindowText(
            (value > 0 ? "+" + std::to_string(value) : std::to_string(value)).c_str());
    }
}

int CColourAdjustDlg::sliderValue(int id) const {
    auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(id));
    return slider ? slider->GetPos() : 0;
}

void CColourAdjustDlg::showValues() {
    // Gray mode shares the brightness slider's id with device colour but keeps its value in a
    // separate field, so the mode decides which one is shown.
    if (m_mode == kColourAdjustGray) {
        setSlider(kBrightness, m_values.grayBrightness);
    } else if (m_mode == kColourAdjustDevice) {
        setSlider(kBrightness, m_values.brightness);
        setSlider(kContrast, m_values.contrast);
    }
    if (auto* intents = static_cast<CComboBox*>(GetDlgItem(kIntent))) {
        for (int i = 0; i < intents->GetCount(); ++i) {
            if (intents->GetItemData(i) == m_values.intent) {
                intents->SetCurSel(i);
            }
        }
    }
    previewChanged();
}

// Starts from the untouched m_picture each time, so repeated slider moves do not add up and
// clipped samples come back. In ICM mode the picture is shown unadjusted, which is why
// OnIntentChange does not call this.
void CColourAdjustDlg::previewChanged() {
    if (m_picture) {
        m_preview = m_mode == kColourAdjustGray ? m_picture->adjusted(m_values.grayBrightness, 0)
                    : m_mode == kColourAdjustDevice
                        ? m_picture->adjusted(m_values.brightness, m_values.contrast)
                        : m_picture;
    }
    if (CWnd* picture = GetDlgItem(kPicture)) {
        picture->Invalidate();
    }
}

void CColourAdjustDlg::OnHScroll(UINT, UINT, CWnd* bar) {
    // A scroll message from a window's own scroll bar carries no control.
    if (!bar) {
        return;
    }
    const int id = bar->GetDlgCtrlID();
    const int value = sliderValue(id);
    if (id == kBrightness) {
        (m_mode == kColourAdjustGray ? m_values.grayBrightness : m_values.brightness) = value;
    } else if (id == kContrast) {
        m_values.contrast = value;
    } else {
        return;
    }
    setSlider(id, value);
    previewChanged();
}

void CColourAdjustDlg::OnIntentChange() {
    auto* intents = static_cast<CComboBox*>(GetDlgItem(kIntent));
    const int at = intents ? intents->GetCurSel() : -1;
    if (at >= 0) {
        m_values.intent = std::uint32_t(intents->GetItemData(at));
    }
}

void CColourAdjustDlg::OnDefaults() {
    // Replaces the working values only; Cancel still discards them.
    m_values = readValues(m_request.defaults, m_request.defaultIcmIntent);
    showValues();
}

void CColourAdjustDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
    if (id != kPicture || !item) {
        return;
    }
    const RECT& r = item->rcItem;
    ::FillRect(item->hDC, &r, HBRUSH(::GetStockObject(GRAY_BRUSH)));
    if (!m_preview) {
        return; // a missing or damaged picture leaves the frame empty
    }
    BITMAPINFO info{};
    info.bmiHeader = m_preview->header;
    ::StretchDIBits(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0,
                    m_preview->header.biWidth, m_preview->header.biHeight, m_preview->bits.data(),
                    &info, DIB_RGB_COLORS, SRCCOPY);
}

void CColourAdjustDlg::OnOK() {
    if (!m_readOnly) {
        writeValues(m_values, m_mode, m_request.current, &m_request.icmIntent);
        CDialog::OnOK();
    } else {
        // Read-only OK ends as a cancel, so adjust sees no IDOK and returns 0.
        CDialog::OnCancel();
    }
}

} // namespace orvia::tintlab
