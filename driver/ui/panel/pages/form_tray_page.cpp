// The Form / Tray page.
#include "driver/ui/panel/pages/form_tray_page.h"

#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/registry.h"

#include <cmath>

namespace orvia::panel {

namespace {

// String resource whose text stands for the value 0, both in the tray list and as the first line
// of the two combo boxes.
constexpr UINT kUnspecified = 6400;
constexpr std::uint16_t kAutomaticSource = 7;
// The feature numbers go to LookupItem and into CheckRule as the thing being chosen; the condition
// numbers name the other side of a rule. Paper is therefore 1 when its values are listed but 205
// when another feature is tested against it.
constexpr std::uint16_t kFeaturePaper = 1, kFeatureMedia = 2, kFeatureSource = 3;
constexpr std::uint16_t kConditionPaper = 205, kConditionMedia = 208;

// Id 0 loads nothing and gives an empty string.
std::string resourceText(const UISESSION& s, UINT id) {
    std::string t;
    if (id) {
        CLocalize(s.resources).LoadString(id, t);
    }
    return t;
}

// Null covers both a missing list and a feature the list lacks, so the loops over the result
// simply do not run.
const KINSOKUVALUE* trayValues(const UISESSION& s, std::uint16_t feature) {
    CKinsokuItem* item = s.list ? s.list->LookupItem(feature) : nullptr;
    return item ? item->GetValueList() : nullptr;
}

// The value under which the paper rules of a paper are kept: a user paper counts as 456, or as
// 457 when it is longer than the model allows; one the list does not know under its own id.
std::uint32_t paperCondition(const UISESSION& s, int paper) {
    if (paper < kFirstUserPaperId) {
        return std::uint32_t(paper);
    }
    const USERPAPERENTRY* e = s.users ? s.users->FindById(std::uint16_t(paper)) : nullptr;
    if (!e) {
        return std::uint32_t(paper);
    }
    // The sizes are kept in tenths of a millimetre and cut to whole ones before the test: 2105
    // becomes 210, not 211.
    const double width = std::floor(e->widthMm10 / 10.0), length = std::floor(e->lengthMm10 / 10.0);
    return ExceedsMaxPaperLength(&s.binding, width, length, true) ? 457u : 456u;
}

// Without a constraint list nothing is prohibited.
bool prohibits(const UISESSION& s, std::uint16_t feature, std::uint32_t value,
               std::uint16_t condition, std::uint32_t conditionValue) {
    return s.list && s.list->CheckRule(feature, value, condition, conditionValue) != 0;
}

} // namespace

std::vector<std::uint16_t> FormTrayTrays(const UISESSION& s) {
    std::vector<std::uint16_t> trays;
    CKinsokuItem* item = s.list ? s.list->LookupItem(kFeatureSource) : nullptr;
    for (const KINSOKUVALUE* v = item ? item->GetValueList() : nullptr; v; v = v->next) {
        // The value list is walked only when item was found, so item is not null inside this loop.
        const auto tray = std::uint16_t(v->value);
        if (tray != kAutomaticSource && !item->IsBlockedByOptions(tray)) {
            trays.push_back(tray);
        }
    }
    return trays;
}

// The list starts with 0 and so is never empty. A paper is added only if it passes two separate
// tests: the tray's rule under that paper, and the model's size limit.
std::vector<int> FormTrayPapers(const UISESSION& s, std::uint16_t tray) {
    std::vector<int> papers{0};
    for (const KINSOKUVALUE* v = trayValues(s, kFeaturePaper); v; v = v->next) {
        // Narrowing to 16 signed bits matches how the handlers store an entry's paper and media,
        // so that equal ids compare equal: 0xFFFF reads as -1 in both places.
        const int paper = std::int16_t(v->value);
        if (!prohibits(s, kFeatureSource, tray, kConditionPaper, paperCondition(s, paper)) &&
            !IsPaperSizeOverLimit(&s.binding, paper)) {
            papers.push_back(paper);
        }
    }
    return papers;
}

std::vector<int> FormTrayMedia(const UISESSION& s, std::uint16_t tray, int paper) {
    std::vector<int> media{0};
    for (const KINSOKUVALUE* v = trayValues(s, kFeatureMedia); v; v = v->next) {
        const int m = std::int16_t(v->value);
        if (prohibits(s, kFeatureSource, tray, kConditionMedia, std::uint32_t(m))) {
            continue;
        }
        // An unspecified paper (0) rules out no media type; only the tray's own rule above applies
        // then.
        if (paper && prohibits(s, kFeatureMedia, std::uint32_t(m), kConditionPaper,
                               paperCondition(s, paper))) {
            continue;
        }
        media.push_back(m);
    }
    return media;
}

bool UpdateMetricCountry(UISESSION& s) {
    if (!s.printerData) {
        return false;
    }
    const DWORD metric = IsMetricCountry() ? 1 : 0;
    DWORD stored = 0, type = 0, needed = 0;
    const DWORD read = s.printerData->get("MetricCountry", &type, &stored, sizeof stored, &needed);
    // The stored flag counts as current only if the read succeeded, gave exactly four bytes and
    // equals the system's value. A missing value or one of another size is therefore written anew.
    if (read == 0 && needed == sizeof stored && stored == metric) {
        return false;
    }
    UpdatePrinterPublication(s.printer);
    // Written as the four raw bytes of a DWORD, the size the check above expects at the next read.
    s.printerData->set("MetricCountry", REG_BINARY, &metric, sizeof metric);
    return true;
}

BEGIN_MESSAGE_MAP(CFormTray, CPropPage)
ON_LBN_SELCHANGE(1215, OnTraySelected)
ON_CBN_SELCHANGE(1217, OnPaperSelected)
ON_CBN_SELCHANGE(1219, OnMediaSelected)
END_MESSAGE_MAP()

CFormTray::CFormTray(UISESSION* session) : CPropPage(1200, session) {
    // Creating the page is enough to bring the flag up to date, even if the page is never shown. A
    // null session is accepted here and tested again in the other methods.
    if (m_session) {
        UpdateMetricCountry(*m_session);
    }
}

void CFormTray::DoDataExchange(CDataExchange* dx) {
    CPropPage::DoDataExchange(dx);
    // refresh returns early while m_trays has no window, so it has no effect before these controls
    // are attached.
    DDX_Control(dx, 1215, m_trays);
    DDX_Control(dx, 1217, m_paper);
    DDX_Control(dx, 1219, m_media);
}

// Sets only what stays fixed while the page is open: the columns, the first tray and whether media
// is shown. The list and combo boxes are filled later, when OnSetActive calls refresh.
BOOL CFormTray::OnInitDialog() {
    CPropPage::OnInitDialog();
    if (!m_session) {
        return TRUE;
    }
    // The list's columns start under the paper and media headers.
    const int stops[2] = {TabStopBetween(m_hWnd, 1212, 1213), TabStopBetween(m_hWnd, 1212, 1214)};
    SetListTabStops(::GetDlgItem(m_hWnd, 1215), stops, 2);
    const std::vector<std::uint16_t> trays = FormTrayTrays(*m_session);
    // With no tray to list the current tray is 0, and refresh disables both combo boxes unless an
    // entry for tray 0 exists.
    m_tray = trays.empty() ? 0 : trays.front();
    const std::vector<std::uint8_t> item22 = ModelItem(&m_session->binding, 22, 0, 8);
    // Bit 0 of the first byte hides the media column and its controls: 0x01 hides them, 0x02 does
    // not. A model without an answer shows them.
    m_mediaShown = item22.empty() || !(item22[0] & 1);
    for (int id : {1214, 1218, 1219}) {
        if (HWND w = ::GetDlgItem(m_hWnd, id)) {
            ::ShowWindow(w, m_mediaShown ? SW_SHOW : SW_HIDE);
        }
    }
    return TRUE;
}

// RemoveUninstalled comes before refresh because refresh builds the list from the entries that are
// left and adds blank ones for listed trays without an entry.
BOOL CFormTray::OnSetActive() {
    if (m_session && m_session->formTray && m_session->options) {
        m_session->formTray->RemoveUninstalled(*m_session->options);
    }
    refresh();
    return CPropPage::OnSetActive();
}

// The handlers change only the entries in memory; this is where they are saved. Entries are pruned
// before Save, and the publication is updated after it.
void CFormTray::OnOK() {
    if (m_session && m_session->formTray) {
        if (m_session->options) {
            m_session->formTray->RemoveUninstalled(*m_session->options);
        }
        m_session->formTray->Save();
    }
    if (m_session) {
        UpdatePrinterPublication(m_session->printer);
    }
    CPropPage::OnOK();
}

// The list is searched because the name lookup also needs the value's param1. A media type the
// list does not hold gives an empty name, not the unspecified text. The caller must have checked
// m_session.
std::string CFormTray::mediaName(int media) const {
    for (const KINSOKUVALUE* v = trayValues(*m_session, kFeatureMedia); v; v = v->next) {
        if (std::int16_t(v->value) == media) {
            return ModelValueName(m_session->resources, &m_session->binding, 22, media, v->param1);
        }
    }
    return {};
}

// Redraws the whole page from the session's entries, on activation and after each choice. It also
// writes: a listed tray without an entry gets a blank one, so the selection handlers can find and
// change it.
void CFormTray::refresh() {
    if (!m_session || !m_session->formTray || !m_trays.m_hWnd) {
        return;
    }
    UISESSION& s = *m_session;
    CFormTrayEx& entries = *s.formTray;
    const std::string unspecified = resourceText(s, kUnspecified);
    m_trays.ResetContent();
    const CKinsokuItem* sources = s.list ? s.list->LookupItem(kFeatureSource) : nullptr;
    for (std::uint16_t tray : FormTrayTrays(s)) {
        if (!entries.Find(tray)) {
            FORMTRAYENTRY blank{};
            blank.tray = tray;
            entries.SetEntry(blank);
        }
        // Looked up after the insertion above, so that a newly added entry is found too.
        const FORMTRAYENTRY* e = entries.Find(tray);
        std::string source;
        // The scan is needed for param1, which the tray's name depends on.
        for (const KINSOKUVALUE* v = sources ? const_cast<CKinsokuItem*>(sources)->GetValueList()
                                             : nullptr;
             v; v = v->next) {
            if (std::uint16_t(v->value) == tray) {
                source = ModelValueName(s.resources, &s.binding, 24, tray, v->param1);
            }
        }
        std::string paper = unspecified, media = unspecified;
        if (e && e->paper) {
            LoadPaperSizeName(paper, s.resources, &s.binding, e->paper, s.users.get());
        }
        if (e && e->media) {
            media = mediaName(e->media);
        }
        // The tabs line up with the stops set in OnInitDialog.
        std::string line = source + "\t" + paper;
        if (m_mediaShown) {
            line += "\t" + media;
        }
        const int at = m_trays.AddString(line.c_str());
        if (at >= 0) {
            // The row carries its tray number, which OnTraySelected reads back and
            // SelectListByData searches for; the row's position means nothing.
            m_trays.SetItemData(at, tray);
        }
    }
    // ResetContent dropped the selection, so it is restored by tray number.
    SelectListByData(&m_trays, m_tray);

    // The pointer is used to the end of the method, so no entry may be set or removed below this
    // line.
    const FORMTRAYENTRY* current = entries.Find(m_tray);
    m_paper.EnableWindow(current ? TRUE : FALSE);
    m_media.EnableWindow(current ? TRUE : FALSE);
    if (!current) {
        return;
    }
    m_paper.ResetContent();
    for (int paper : FormTrayPapers(s, m_tray)) {
        std::string name = unspecified;
        if (paper) {
            LoadPaperSizeName(name, s.resources, &s.binding, paper, s.users.get());
        }
        const int at = m_paper.AddString(name.c_str());
        if (at >= 0) {
            m_paper.SetItemData(at, DWORD_PTR(paper));
        }
    }
    // A stored paper that is no longer offered leaves the box without a selection; the entry keeps
    // its value until the user picks another.
    if (!SelectComboByData(&m_paper, current->paper)) {
        m_paper.SetCurSel(-1);
    }
    m_media.ResetContent();
    // The media list depends on the paper as well as the tray, which is why a new paper needs a
    // full refresh.
    for (int media : FormTrayMedia(s, m_tray, current->paper)) {
        const std::string name = media ? mediaName(media) : unspecified;
        const int at = m_media.AddString(name.c_str());
        if (at >= 0) {
            m_media.SetItemData(at, DWORD_PTR(media));
        }
    }
    if (!SelectComboByData(&m_media, current->media)) {
        m_media.SetCurSel(-1);
    }
}

void CFormTray::OnTraySelected() {
    // The index is -1 when no row is selected; the current tray then stays.
    if (m_trays.GetCurSel() >= 0) {
        m_tray = std::uint16_t(GetListSelData(&m_trays));
        refresh();
    }
}

void CFormTray::OnPaperSelected() {
    const FORMTRAYENTRY* e =
        m_session && m_session->formTray ? m_session->formTray->Find(m_tray) : nullptr;
    if (!e) {
        return;
    }
    // The change is made on a copy and handed back through SetEntry, as Find gives read-only
    // access.
    FORMTRAYENTRY changed = *e;
    changed.paper = std::int16_t(GetComboSelData(&m_paper));
    // A media type that the new paper prohibits falls back to unspecified, so the pair stays
    // within the rules. If either is 0 there is nothing to test.
    if (changed.media && changed.paper &&
        prohibits(*m_session, kFeatureMedia, std::uint32_t(changed.media), kConditionPaper,
                  paperCondition(*m_session, changed.paper))) {
        changed.media = 0;
    }
    m_session->formTray->SetEntry(changed);
    SetModified(TRUE, FALSE);
    refresh();
}

void CFormTray::OnMediaSelected() {
    const FORMTRAYENTRY* e =
        m_session && m_session->formTray ? m_session->formTray->Find(m_tray) : nullptr;
    if (!e) {
        return;
    }
    FORMTRAYENTRY changed = *e;
    // No rule is tested here because refresh offered only media types that suit the tray and its
    // current paper.
    changed.media = std::int16_t(GetComboSelData(&m_media));
    m_session->formTray->SetEntry(changed);
    SetModified(TRUE, FALSE);
    refresh();
}

} // namespace orvia::panel
