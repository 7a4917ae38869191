// The Quality page.
#include "driver/ui/panel/pages/quality_page.h"

#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/pages/font_dialogs.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/module.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace orvia::panel {

namespace {

// Keys under which the session's value list files each setting. The same key serves qualityValues,
// which fetches the choices, and prohibited, which asks about one value.
constexpr std::uint16_t kQualityFeatureHalftone = 32, kQualityFeatureGraphics = 33,
                        kQualityFeatureQuality = 34, kQualityFeatureToner = 35,
                        kQualityFeatureBlack = 41, kQualityFeatureContrast = 42,
                        kQualityFeatureFine = 44, kQualityFeatureFonts = 36;
// Values of wColorMode. The third mode, 2, has no constant here and appears as a plain number in
// the mode list and in OnColorDetail.
constexpr std::int16_t kGrayscale = 1, kPhotoColour = 3;
constexpr const char* kColourLibrary = "tintlab64.DLL";
constexpr int kClosedComboHeight = 24;

// Null comes back both when the session has no list and when the list lacks the feature, so
// callers must accept null as "no values".
const KINSOKUVALUE* qualityValues(const UISESSION& s, std::uint16_t feature) {
    CKinsokuItem* item = s.list ? s.list->LookupItem(feature) : nullptr;
    return item ? item->GetValueList() : nullptr;
}

// The index counts 16-bit words, not bytes: word 6 ends at byte 14, which is why callers check the
// size of the answer first. The cast keeps the sign, so 0xFFFD reads as -3.
std::int16_t qualityI16(const std::vector<std::uint8_t>& v, std::size_t index) {
    return std::int16_t(ItemWord(v, index));
}

// A file of the driver's folder; libraries as the loader would find them.
bool qualityFileExists(const std::string& folder, const std::string& name, bool library) {
    if (library) {
        return !base::findModule(folder + name, folder).empty();
    }
    // The overload with an error code does not throw. A path that cannot be examined simply counts
    // as a missing file.
    std::error_code error;
    return std::filesystem::is_regular_file(folder + name, error);
}

} // namespace

BEGIN_MESSAGE_MAP(CQuality, CProfilePropPage)
ON_CBN_SELCHANGE(217, OnResolutionChange)
ON_CBN_SELCHANGE(212, OnColorModeChange)
ON_CBN_SELCHANGE(214, OnColorManagementChange)
ON_CBN_SELCHANGE(236, OnQualityChange)
ON_CBN_SELCHANGE(223, OnGraphicsModeChange)
ON_CBN_SELCHANGE(225, OnHalftoneChange)
ON_BN_CLICKED(215, OnColorDetail)
ON_BN_CLICKED(220, OnImageReduction)
ON_BN_CLICKED(218, OnTonerSave)
ON_BN_CLICKED(219, OnTextAsBlack)
ON_BN_CLICKED(237, OnFinePatterns)
ON_BN_CLICKED(221, OnFont)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CQuality::CQuality(UISESSION* session) : CProfilePropPage(200, session) {
    // Seeds the mode that OnColorModeChange compares against, so that even the first change can
    // tell whether the user is leaving grayscale.
    if (m_session) {
        m_lastColourMode = std::int16_t(m_session->working.priv.wColorMode);
    }
}

// MFC runs this while the base OnInitDialog executes. The control members can therefore be used
// only after that call.
void CQuality::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
    DDX_Control(dx, 212, m_colourMode);
    DDX_Control(dx, 214, m_management);
    DDX_Control(dx, 217, m_resolution);
    DDX_Control(dx, 236, m_quality);
    DDX_Control(dx, 223, m_graphics);
    DDX_Control(dx, 225, m_halftone);
    DDX_Control(dx, 231, m_contrast);
    DDX_Control(dx, 227, m_density);
}

// Without a session or a value list nothing counts as prohibited, so the controls stay enabled.
bool CQuality::prohibited(std::uint16_t feature, std::uint32_t value) const {
    return m_session && m_session->list && m_session->list->IsValueProhibited(feature, value);
}

// Decides once, from the capability words and the model's items, which rows exist. The other
// methods rely on these flags, and arrangeRows reads them too, so it has to come last.
BOOL CQuality::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    UISESSION& s = *m_session;
    const SpecBinding* b = &s.binding;
    const DWORD c1 = s.working.priv.dwCaps1, c2 = s.working.priv.dwCaps2;
    const std::vector<std::uint8_t> graphics = ModelItem(b, 77, 0, 1);
    // Both low bits are needed: 0x3 shows the row, 0x1 or 0x2 alone does not. The empty test must
    // stand before the access to the first byte.
    m_graphicsShown = (c2 & (1u << 16)) && !graphics.empty() && (graphics[0] & 0x3) == 0x3;
    m_halftoneShown = c2 & (1u << 17);
    const bool qualities = !ModelItem(b, 42, 0, 1).empty();
    const std::vector<std::uint8_t> rows = ModelItem(b, 79, 0, 1);
    const std::uint8_t rowBits = rows.empty() ? 0 : rows[0];
    // Resolution and quality are two views of the same wQuality. Either row needs entries in item
    // 42, because qualityChosen looks the dots per inch up there; bits 0x40 and 0x80 then choose
    // the rows.
    m_resolutionShown = qualities && (rowBits & 0x40);
    m_qualityShown = qualities && (rowBits & 0x80);
    m_tonerShown = c2 & (1u << 14);
    m_blackShown = c2 & (1u << 10);
    m_reductionShown = c1 & (1u << 3);
    m_fineShown = c2 & (1u << 29);
    m_colourShown = c2 & (1u << 5);
    m_managementShown = c2 & (1u << 7);
    m_contrastShown = c2 & (1u << 28);
    m_densityShown = c2 & (1u << 9);
    // The line is drawn only when there is a colour row above it and at least one of the rows
    // named here below it.
    m_separatorShown =
        (m_colourShown || m_managementShown) &&
        (m_graphicsShown || m_halftoneShown || m_tonerShown || m_blackShown || m_reductionShown ||
         m_resolutionShown || m_contrastShown || m_densityShown || m_fineShown);
    m_fontShown = c2 & (1u << 12);

    if (m_contrastShown) {
        const std::vector<std::uint8_t> c = ModelItem(b, 78, 0, 1);
        // Fourteen bytes hold words 0 to 6, and word 6, the start position, is the last one read.
        // After a shorter answer the slider keeps its own range.
        if (c.size() >= 14) {
            const int low = qualityI16(c, 2), high = qualityI16(c, 3);
            m_contrast.SetRangeMin(low);
            m_contrast.SetRangeMax(high);
            m_contrast.SetPageSize(qualityI16(c, 5));
            m_contrast.SetPos(qualityI16(c, 6));
            // Puts a tick at the middle: a range of 0 to 6 gives a tick every 3. When low and high
            // are equal the half is 0, and max raises it to 1.
            m_contrast.SetTicFreq(std::max(1, (high - low) / 2));
        }
    }
    if (m_densityShown) {
        const std::vector<std::uint8_t> d = ModelItem(b, 45, 0, 2);
        // Words 0 to 3 are read here, hence eight bytes; the start position is word 3, unlike in
        // the contrast record.
        if (d.size() >= 8) {
            const int low = qualityI16(d, 0), high = qualityI16(d, 1);
            m_density.SetRangeMin(low);
            m_density.SetRangeMax(high);
            m_density.SetPos(qualityI16(d, 3));
            m_density.SetTicFreq(std::max(1, (high - low) / 2));
        }
    }
    for (CPMIconCombo* c : {&m_colourMode, &m_resolution, &m_quality, &m_graphics, &m_halftone}) {
        c->SetResources(s.resources, m_localize.get());
    }
    if (m_colourShown) {
        // The third member is the value written to wColorMode, so the list shows 2, 3 and 1 in
        // that order, and the line's index must not be taken for the mode.
        const ICONCOMBOITEM modes[3] = {{5100, 2160, 2, 0}, {5101, 2161, 3, 0}, {5102, 2162, 1, 0}};
        m_colourMode.SetItems(modes, 3);
    }
    arrangeRows();
    return TRUE;
}

// Stacks the visible rows from the top down so that hidden ones leave no gap. For each row it
// first switches the controls and measures their common extent, then moves them, keeping each
// control's left edge and size.
void CQuality::arrangeRows() {
    struct Row {
        // Rows with fewer than five controls are filled up with zeros by the initializer, and the
        // loops skip id 0.
        int ids[5];
        bool shown;
        int height; // 0: from its controls
    };
    // The order here is the order down the page. In a row with a fixed height all controls get the
    // same top; with height 0 they keep their offsets to one another.
    const Row rows[] = {
        {{211, 212}, m_colourShown, 36},
        {{213, 214}, m_managementShown, 0},
        {{215}, m_managementShown, 0},
        {{234}, m_separatorShown, 0},
        {{216, 217}, m_resolutionShown, 36},
        {{235, 236}, m_qualityShown, 36},
        {{222, 223}, m_graphicsShown, 36},
        {{224, 225}, m_halftoneShown, 36},
        {{230, 231, 239, 240, 238}, m_contrastShown, 0},
        {{226, 227, 228, 229}, m_densityShown, 0},
        {{218}, m_tonerShown, 0},
        {{219}, m_blackShown, 0},
        {{220}, m_reductionShown, 0},
        {{237}, m_fineShown, 0},
    };
    // A drop-down list counts with its closed height, not with its list's.
    const auto clientRect = [this](HWND control) {
        RECT r{};
        ::GetWindowRect(control, &r);
        // GetWindowRect answers in screen coordinates, but SetWindowPos places a child window in
        // its parent's client coordinates.
        ScreenToClient(&r);
        char name[16] = {};
        ::GetClassName(control, name, sizeof name);
        if (std::strcmp(name, WC_COMBOBOX) == 0) {
            r.bottom = std::min<LONG>(r.bottom, r.top + kClosedComboHeight);
        }
        return r;
    };
    // The stack begins where the colour mode list stands in the dialog, even if that row is
    // hidden. The position must be read before the loop moves the control.
    int y = clientRect(::GetDlgItem(m_hWnd, 212)).top;
    for (const Row& row : rows) {
        // Starting with top above every real value and bottom below it leaves top > bottom when
        // none of the row's controls exists, and such a row is skipped.
        int top = 1 << 30, bottom = -(1 << 30);
        for (int id : row.ids) {
            if (HWND c = id ? ::GetDlgItem(m_hWnd, id) : nullptr) {
                ::ShowWindow(c, row.shown ? SW_SHOW : SW_HIDE);
                ::EnableWindow(c, row.shown ? TRUE : FALSE);
                const RECT r = clientRect(c);
                top = std::min<int>(top, r.top);
                bottom = std::max<int>(bottom, r.bottom);
            }
        }
        if (!row.shown || top > bottom) {
            continue;
        }
        for (int id : row.ids) {
            if (HWND c = id ? ::GetDlgItem(m_hWnd, id) : nullptr) {
                const RECT r = clientRect(c);
                // Example for height 0: with y at 50 and the row's top at 96, a control at 100
                // moves to 54.
                const int to = row.height ? y : y + int(r.top - top);
                ::SetWindowPos(c, nullptr, r.left, to, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        // A fixed row advances y by 36 + 10 = 46; another row by its measured extent plus the same
        // gap of 10.
        y += (row.height ? row.height : bottom - top) + 10;
    }
    // The font button is not part of the stack and keeps its place; only its visibility changes.
    if (CWnd* font = GetDlgItem(221)) {
        font->ShowWindow(m_fontShown ? SW_SHOW : SW_HIDE);
    }
}

// Refills the lists on each activation, because which values are prohibited depends on the current
// settings. The lists must be filled before UpdateControls can select anything in them.
BOOL CQuality::OnSetActive() {
    UISESSION& s = *m_session;
    if (m_resolutionShown) {
        m_resolution.FillFromValueList(qualityValues(s, kQualityFeatureQuality));
    }
    if (m_qualityShown) {
        m_quality.FillFromValueList(qualityValues(s, kQualityFeatureQuality));
    }
    m_graphics.FillFromValueList(qualityValues(s, kQualityFeatureGraphics));
    // A halftone value without its own text takes the model's name for it.
    std::vector<ICONCOMBOITEM> halftones;
    for (const KINSOKUVALUE* v = qualityValues(s, kQualityFeatureHalftone); v; v = v->next) {
        if (!v->prohibited) {
            const std::uint32_t text =
                v->param1 ? v->param1 : GetHalftoneStringId(&s.binding, v->value);
            halftones.push_back({text, v->param2, std::uint32_t(std::int16_t(v->value)), 0});
        }
    }
    // If the feature has values but all are prohibited, the list keeps its previous lines. It is
    // emptied only when the feature has no values at all.
    if (!halftones.empty() || !qualityValues(s, kQualityFeatureHalftone)) {
        m_halftone.SetItems(halftones.data(), int(halftones.size()));
    }
    m_refreshing = true;
    UpdateControls();
    m_refreshing = false;
    return UpdateStatusButton();
}

// Only the value 1 sets the check mark. A hidden box is left alone, so it stays disabled as
// arrangeRows left it.
void CQuality::checkBox(int id, bool shown, std::uint16_t value, bool enabled) {
    if (!shown) {
        return;
    }
    HWND box = ::GetDlgItem(m_hWnd, id);
    ::SendMessage(box, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    ::EnableWindow(box, enabled ? TRUE : FALSE);
}

// Carries the working settings into the controls and writes nothing back. It runs after each
// change, so it must be able to show a state that the constraints have altered.
void CQuality::UpdateControls() {
    UISESSION& s = *m_session;
    DRVPRIVATE& p = s.working.priv;
    m_preview.Redraw();
    if (m_graphicsShown) {
        m_graphics.SelectValue(long(p.wGraphicsMode));
    }
    if (m_halftoneShown) {
        m_halftone.SelectValue(long(p.wHalftone));
    }
    const auto mode = std::int16_t(p.wColorMode);
    m_colourMode.SelectValue(mode);

    // The choices depend on the colour mode, so the list is rebuilt each time: mode 2 offers the
    // values 0 and 3, photo colour only 0, and grayscale the single value 1.
    COMBOTABLEENTRY management[2] = {};
    int count = 0;
    if (mode != kGrayscale) {
        management[count++] = {5112, 0, 0, 0};
        if (mode != kPhotoColour) {
            management[count++] = {5111, 0, 3, 0};
        }
        FillComboFromTable(s.resources, &m_management, management, count);
        SelectComboByData(&m_management, std::int16_t(p.wColorMatching));
    } else {
        management[count++] = {5110, 0, 1, 0};
        FillComboFromTable(s.resources, &m_management, management, count);
        // Grayscale keeps its choice in a field of its own, so wColorMatching survives while the
        // list shows the grayscale line.
        SelectComboByData(&m_management, std::int16_t(p.wColor302));
    }

    if (m_densityShown) {
        m_density.SetPos(p.wDensity);
    }
    m_contrast.SetPos(p.wContrast);
    const bool contrastFree = !prohibited(kQualityFeatureContrast, 1);
    for (int id : {230, 231, 238, 239, 240}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), contrastFree && m_contrastShown ? TRUE : FALSE);
    }
    if (m_resolutionShown) {
        m_resolution.SelectValue(std::int16_t(p.wQuality));
    }
    if (m_qualityShown) {
        m_quality.SelectValue(std::int16_t(p.wQuality));
    }
    checkBox(218, m_tonerShown, p.wTonerSave, !prohibited(kQualityFeatureToner, 1));
    // This box is locked as soon as either state is prohibited, since no choice is left then. For
    // toner save only the checked state is asked about.
    checkBox(219, m_blackShown, p.wTextAsBlack,
             !prohibited(kQualityFeatureBlack, 1) && !prohibited(kQualityFeatureBlack, 0));
    checkBox(220, m_reductionShown, p.wImageReduction, true);
    checkBox(237, m_fineShown, p.wFinePatterns,
             !prohibited(kQualityFeatureFine, 1) && !prohibited(kQualityFeatureFine, 0));
    ::EnableWindow(::GetDlgItem(m_hWnd, 221),
                   m_fontShown && !prohibited(kQualityFeatureFonts, 1) ? TRUE : FALSE);
}

// Choices from the lists pass true, so the constraints run over the whole session; check boxes and
// sliders pass false. UpdateControls has to follow, to show the settings as ApplyKinsoku leaves
// them.
void CQuality::changed(bool constraints) {
    SetChanged(TRUE);
    if (constraints) {
        ApplyKinsoku(m_session, nullptr, 0);
    }
    UpdateControls();
}

void CQuality::OnColorModeChange() {
    if (m_colourMode.GetCurSel() < 0) {
        return;
    }
    DRVDEVMODEW& dm = m_session->working;
    const auto mode = std::int16_t(m_colourMode.GetSelectedValue());
    dm.priv.wColorMode = WORD(mode);
    if (mode == kGrayscale) {
        // Grayscale has one management value, 1, and goes with dmICMMethod 1, which Windows
        // defines as no colour matching.
        dm.priv.wColor302 = 1;
        dm.dm.dmICMMethod = 1;
    } else {
        dm.priv.wColor302 = 0;
        // Photo colour does not offer value 3, so a kept 3 would match no line. Going from mode 2
        // with matching 3 to photo colour gives matching 0 and therefore method 1.
        if (m_lastColourMode == kGrayscale || mode == kPhotoColour) {
            dm.priv.wColorMatching = 0;
        }
        dm.dm.dmICMMethod = dm.priv.wColorMatching == 3 ? 2 : 1;
    }
    // Must come after the test above, which still needs the previous mode.
    m_lastColourMode = mode;
    changed(true);
}

void CQuality::OnColorManagementChange() {
    if (m_management.GetCurSel() < 0) {
        return;
    }
    DRVDEVMODEW& dm = m_session->working;
    const long value = GetComboSelData(&m_management);
    // The same list edits two fields. The choice between them must agree with the one in
    // UpdateControls, or the new value would not be shown.
    const bool colour = std::int16_t(dm.priv.wColorMode) != kGrayscale;
    (colour ? dm.priv.wColorMatching : dm.priv.wColor302) = WORD(value);
    dm.dm.dmICMMethod = colour && dm.priv.wColorMatching == 3 ? 2 : 1;
    changed(true);
}

// Shared by the resolution and the quality list. Stores the choice in wQuality, then finds the
// matching model entry and takes both public resolutions from it.
void CQuality::qualityChosen(const CPMIconCombo& combo) {
    DRVDEVMODEW& dm = m_session->working;
    if (combo.GetCurSel() >= 0) {
        dm.priv.wQuality = WORD(combo.GetSelectedValue());
    }
    // A stored quality outside 1 to 4 is looked up as 2, while wQuality itself keeps its value.
    const int wanted = dm.priv.wQuality >= 1 && dm.priv.wQuality <= 4 ? dm.priv.wQuality : 2;
    const std::vector<std::uint8_t> entries = ModelItem(&m_session->binding, 42, 0, 1);
    // Entries are 32 bytes long, and an incomplete one at the end is ignored: 80 bytes give two
    // entries.
    for (std::size_t at = 0; at + 32 <= entries.size(); at += 32) {
        const auto word = [&](std::size_t offset) {
            // Low byte first: 0x58 followed by 0x02 is 600.
            return std::uint16_t(entries[at + offset] | (entries[at + offset + 1] << 8));
        };
        // The first match wins. Without a match the public resolutions stay as they were.
        if (word(0) == wanted) {
            dm.dm.dmPrintQuality = short(word(4));
            dm.dm.dmYResolution = short(word(8));
            break;
        }
    }
    changed(true);
}

void CQuality::OnResolutionChange() {
    qualityChosen(m_resolution);
}

void CQuality::OnQualityChange() {
    qualityChosen(m_quality);
}

void CQuality::OnGraphicsModeChange() {
    if (m_graphics.GetCurSel() >= 0) {
        m_session->working.priv.wGraphicsMode = WORD(m_graphics.GetSelectedValue());
        changed(true);
    }
}

void CQuality::OnHalftoneChange() {
    if (m_halftone.GetCurSel() >= 0) {
        m_session->working.priv.wHalftone = WORD(m_halftone.GetSelectedValue());
        changed(true);
    }
}

void CQuality::OnTonerSave() {
    m_session->working.priv.wTonerSave = IsDlgButtonChecked(218) == BST_CHECKED ? 1 : 0;
    changed(false);
}

void CQuality::OnTextAsBlack() {
    m_session->working.priv.wTextAsBlack = IsDlgButtonChecked(219) == BST_CHECKED ? 1 : 0;
    changed(false);
}

void CQuality::OnImageReduction() {
    m_session->working.priv.wImageReduction = IsDlgButtonChecked(220) == BST_CHECKED ? 1 : 0;
    changed(false);
}

void CQuality::OnFinePatterns() {
    m_session->working.priv.wFinePatterns = IsDlgButtonChecked(237) == BST_CHECKED ? 1 : 0;
    changed(false);
}

void CQuality::OnFont() {
    // The dialog works on its own copy of the font flags, so cancelling leaves the settings
    // unchanged.
    CFontDlg dialog(m_session, this);
    dialog.m_flags = m_session->working.priv.wFontMode;
    if (dialog.DoModal() == IDOK) {
        m_session->working.priv.wFontMode = dialog.m_flags;
        SetChanged(TRUE);
    }
    UpdateControls();
    // UpdateControls enables controls again by capability and prohibition, so the read-only state
    // has to be put back afterwards.
    if (IsReadOnlySession(*m_session)) {
        ApplyReadOnly();
    }
}

// Both sliders send the same message and are told apart by window handle. The position is read
// from the slider because Windows passes a valid one only with the thumb codes.
void CQuality::OnHScroll(UINT code, UINT position, CWnd* bar) {
    if (bar && bar->m_hWnd == m_contrast.m_hWnd) {
        m_session->working.priv.wContrast = WORD(m_contrast.GetPos());
    } else if (bar && bar->m_hWnd == m_density.m_hWnd) {
        m_session->working.priv.wDensity = WORD(m_density.GetPos());
    }
    (void)code;
    (void)position;
    changed(false);
}

void CQuality::OnColorDetail() {
    UISESSION& s = *m_session;
    std::string folder;
    if (!GetOwnModuleDir(&s.binding, folder)) {
        return;
    }
    const struct {
        const char* name;
        bool library;
    } files[] = {{kColourLibrary, true},
                 {"tintlabres64.DLL", true},
                 {"tintlabc.BMP", false},
                 {"tintlabg.BMP", false}};
    // All four files are checked before anything is loaded. Whichever is absent, the message names
    // the library.
    for (const auto& f : files) {
        if (!qualityFileExists(folder, f.name, f.library)) {
            ReportMissingFile(m_hWnd, kColourLibrary, m_localize.get());
            return;
        }
    }
    HMODULE library = LoadModuleFromOwnDir(static_cast<HMODULE>(s.binding.module), kColourLibrary);
    if (!library) {
        return;
    }
    auto adjust = reinterpret_cast<ColorAdjustFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "caColorAdjust")));
    DRVDEVMODEW& dm = s.working;
    const auto mode = std::int16_t(dm.priv.wColorMode);
    // When the export is not found or the mode is none of the three, the call is skipped, but
    // control still reaches FreeLibrary below.
    if (adjust && (mode == kGrayscale || mode == 2 || mode == kPhotoColour)) {
        COLORADJUSTREQUEST r;
        // The adjustment block starts at byte 304 of the private part. The defaults are taken from
        // the same offset, so both copies must share one layout.
        auto* block = reinterpret_cast<std::uint8_t*>(&dm.priv) + 304;
        const auto* defaults = reinterpret_cast<const std::uint8_t*>(&s.defaults.priv) + 304;
        // Example: photo colour in a read-only session gives 0x4 | 0x8 = 0xC.
        r.flags = (dm.priv.wReserved298 == 1 ? 0x2u : 0u) | (mode == kPhotoColour ? 0x4u : 0u) |
                  (IsReadOnlySession(s) ? 0x8u : 0u);
        std::memcpy(r.current, block, sizeof r.current);
        std::memcpy(r.defaults, defaults, sizeof r.defaults);
        r.icmMethod = dm.dm.dmICMMethod;
        r.icmIntent = dm.dm.dmICMIntent;
        r.defaultIcmMethod = s.defaults.dm.dmICMMethod;
        r.defaultIcmIntent = s.defaults.dm.dmICMIntent;
        base::copyTruncatedUtf8(r.resourceFile, sizeof r.resourceFile, "tintlabres64.DLL");
        base::copyTruncatedUtf8(r.colourPicture, sizeof r.colourPicture, "tintlabc.BMP");
        base::copyTruncatedUtf8(r.grayPicture, sizeof r.grayPicture, "tintlabg.BMP");
        base::copyTruncatedUtf8(r.helpFile, sizeof r.helpFile, s.helpFile);
        r.module = library;
        // Grayscale asks for call 2, matching 3 for call 1 and the other colour settings for call
        // 3.
        const int call = mode == kGrayscale ? 2 : dm.priv.wColorMatching == 3 ? 1 : 3;
        if (adjust(m_hWnd, &r, call) == 1) {
            // The library edits the request, and the settings change only when it answers 1.
            // Method and intent are taken back for call 1 alone; otherwise the devmode keeps its
            // own.
            if (call == 1) {
                dm.dm.dmICMMethod = r.icmMethod;
                dm.dm.dmICMIntent = r.icmIntent;
            }
            std::memcpy(block, r.current, sizeof r.current);
            SetChanged(TRUE);
        }
    }
    FreeLibrary(library);
    if (IsReadOnlySession(s)) {
        ApplyReadOnly();
    }
}

} // namespace orvia::panel
