// The Profile page.
#include "driver/ui/panel/pages/profile_page.h"

#include "driver/ui/panel/core/data_file.h"
#include "driver/ui/panel/core/devmode_shapes.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/model_answers.h"
#include "driver/ui/panel/core/ui_revise.h"
#include "driver/ui/panel/pages/profile_apply.h"
#include "driver/ui/panel/pages/profile_name_dialog.h"
#include "driver/ui/panel/pages/settings_compare.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/text.h"
#include "platform/mfc/file_dialog.h"

#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace orvia::panel {

namespace {

constexpr int kPageProfileList = 563, kPageDifferenceList = 569, kPageProfileCommentBox = 571,
              kPageSaveAsButton = 564, kPageDeleteButton = 565, kPageExportButton = 566,
              kPageImportButton = 567;
constexpr UINT kPageProfilePageCaption = 3100, kPageDeleteQuestion = 3103,
               kPageWrongSettings = 3104, kPageImportTitle = 3111, kPageExportTitle = 3112,
               kPageProfileFilter = 3113, kPageImportSameFile = 3114, kPageReplaceQuestion = 3124,
               kPageNotAProfile = 3125, kPageCannotSave = 3126, kPageProfileExtension = 3127,
               kPageExportSameFile = 3129, kPageDefaultLine = 3150, kPageUntitledLine = 3151,
               kPageDefaultComment = 3152, kPageUntitledComment = 3153;
// The profile name lies inside the private part of the devmode, at bytes 776 to 839. It travels
// with the settings, which is how the page knows on its next activation which profile they came
// from.
constexpr std::size_t kPageProfileNameAt = 776, kPageProfileNameBytes = 64;
// Goes into settingsSize of the entries this page builds, for a save and for an import under a new
// name.
constexpr std::uint32_t kPageSettingsRecordSize = 208;
constexpr DWORD kPageOfnNoReadOnlyReturn = 0x00008000;

std::uint8_t* profilePrivate(DRVDEVMODEW& dm) {
    return reinterpret_cast<std::uint8_t*>(&dm.priv);
}
const std::uint8_t* profilePrivate(const DRVDEVMODEW& dm) {
    return reinterpret_cast<const std::uint8_t*>(&dm.priv);
}

// Plain substitution of the first "%s": percent signs in a profile name are copied as they are and
// not read as a format.
std::string profileMessage(std::string text, const std::string& value) {
    if (auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

void copyProfileField(char* field, std::size_t size, const std::string& text) {
    // Clearing the whole field keeps the tail of a longer earlier name out of the settings and the
    // store: "Draft" written over "Brochure" would otherwise leave old bytes behind its
    // terminator.
    std::memset(field, 0, size);
    base::copyTruncatedUtf8(field, size, text);
}

// weakly_canonical also accepts a path whose last part does not exist yet, as with a new export
// file. Dots and links are resolved before comparing, so two spellings of one file match; case is
// ignored.
bool sameProfileFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const auto x = std::filesystem::weakly_canonical(a, ec);
    const auto y = std::filesystem::weakly_canonical(b, ec);
    return strcasecmp(x.string().c_str(), y.string().c_str()) == 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CProfileMain, CProfilePropPage)
ON_WM_CTLCOLOR()
ON_BN_CLICKED(565, OnDelete)
ON_BN_CLICKED(567, OnImport)
ON_BN_CLICKED(566, OnExport)
ON_LBN_SELCHANGE(563, OnSelChange)
ON_BN_CLICKED(564, OnSaveAs)
END_MESSAGE_MAP()

CProfileMain::CProfileMain(UISESSION* session) : CProfilePropPage(550, session) {
    // Without a session no store is made, and the handlers that need either one return early.
    if (!m_session) {
        return;
    }
    m_storePath = UserProfileStorePath(*m_session);
    std::error_code ec;
    // The folder must exist before OnInitDialog copies a delivered store into it. The outcome is
    // not checked; `ec` merely keeps a failure from throwing.
    std::filesystem::create_directories(std::filesystem::path(m_storePath).parent_path(), ec);
    m_store = std::make_unique<CProfileStore>(&m_session->binding, m_storePath);
    m_store->SetFeatureContext(m_session->features.get());
}

CProfileMain::~CProfileMain() = default;

void CProfileMain::DoDataExchange(CDataExchange* dx) {
    CProfilePropPage::DoDataExchange(dx);
    DDX_Control(dx, kPageProfileList, m_list);
    DDX_Control(dx, kPageDifferenceList, m_differences);
    DDX_Control(dx, kPageProfileCommentBox, m_comment);
}

std::string CProfileMain::text(UINT id) const {
    std::string t;
    m_localize->LoadString(id, t);
    return t;
}

std::string CProfileMain::profileName(const DRVDEVMODEW& settings) const {
    const char* name = reinterpret_cast<const char*>(profilePrivate(settings) + kPageProfileNameAt);
    // The length is bounded, so a name filling all 64 bytes without a terminator is still read
    // correctly.
    return std::string(name, strnlen(name, kPageProfileNameBytes));
}

// Changes the settings passed in, not the page, which is why it can be const. An empty name marks
// settings that belong to no profile.
void CProfileMain::setProfileName(DRVDEVMODEW& settings, const std::string& name) const {
    copyProfileField(reinterpret_cast<char*>(profilePrivate(settings) + kPageProfileNameAt),
                     kPageProfileNameBytes, name);
}

bool CProfileMain::sameSettings(const DRVDEVMODEW& a, const DRVDEVMODEW& b) const {
    // With a null line list CompareSettings only answers whether the two are equal; refresh passes
    // a list to get the differing lines.
    return CompareSettings([this](unsigned id) { return text(id); }, a, b, nullptr, m_session);
}

// The name decides first: "Draft" means a profile, without a look at the store or the values. An
// empty name, or the Default line's own text, leads to a comparison with the session's defaults:
// equal is default, different is untitled. A caller that needs to know whether the profile still
// matches must check that itself, as OnSetActive does.
int CProfileMain::GetSettingsKind(const DRVDEVMODEW& settings) const {
    const std::string name = profileName(settings);
    if (!name.empty() && strcasecmp(name.c_str(), text(kPageDefaultLine).c_str()) != 0) {
        return kSettingsProfile;
    }
    return m_session && sameSettings(settings, m_session->defaults) ? kSettingsDefault
                                                                    : kSettingsUntitled;
}

void CProfileMain::reviseFromSession(DRVDEVMODEW& settings) {
    UISESSION& s = *m_session;
    ReviseContext context{s.printer,    &s.binding,    s.features.get(),
                          s.list.get(), s.users.get(), s.portName};
    // Input and output of the revision must be separate objects, so the settings are copied before
    // being written in place. The caller has to make sure that m_session is set.
    const DRVDEVMODEW source = settings;
    ReviseUiDevmode(context, &source, &settings, 2);
}

BOOL CProfileMain::OnInitDialog() {
    CProfilePropPage::OnInitDialog();
    if (!m_session) {
        return TRUE;
    }
    // The values start at 80 dialog units.
    RECT column{0, 0, 80, 0};
    ::MapDialogRect(m_hWnd, &column);
    m_differences.SetColumns({std::uint32_t(column.right)}, false);
    // When there is no documents folder, the file dialogs start in the folder of the user's store.
    if (!GetMyDocumentsFolder(m_folder) || m_folder.empty()) {
        m_folder = std::filesystem::path(m_storePath).parent_path().string();
    }
    // A user without a store starts from the one delivered with the driver, when there is one.
    std::error_code ec;
    if (!std::filesystem::exists(m_storePath, ec)) {
        std::string driverFolder;
        if (GetOwnModuleDir(&m_session->binding, driverFolder) && !driverFolder.empty()) {
            const auto seed =
                std::filesystem::path(driverFolder) / std::filesystem::path(m_storePath).filename();
            // skip_existing leaves a store that has appeared since the test alone. A failed copy
            // is ignored; the list then shows no profiles from it.
            std::filesystem::copy_file(seed, m_storePath,
                                       std::filesystem::copy_options::skip_existing, ec);
        }
    }
    return TRUE;
}

// Takes a fresh copy of the session's settings and decides which line they belong to. Selections
// change only m_working from here on; OnKillActive writes it back to the session.
BOOL CProfileMain::OnSetActive() {
    if (!m_session || !m_store) {
        return CPropPage::OnSetActive();
    }
    UISESSION& s = *m_session;
    m_working = s.working;
    m_working.dm.dmSize = sizeof(DEVMODEW);
    m_working.dm.dmDriverExtra = DRVPRIVATE_SIZE;
    reviseFromSession(m_working);
    m_preview.Attach(m_session, 1, &m_working);
    m_refreshing = true;
    int kind = GetSettingsKind(m_working);
    if (kind == kSettingsProfile) {
        // The name alone proves nothing, since another page may have changed a value since. The
        // profile is applied to a copy and the result compared: if "Draft" stores duplex and the
        // user has switched to simplex, the copy differs and the settings become untitled.
        DRVDEVMODEW applied = m_working;
        const PROFILEENTRY* entry = m_store->FindProfile(profileName(m_working));
        if (entry && ApplyProfile(*m_store, applied, *entry, s.features.get()) &&
            sameSettings(m_working, applied)) {
            m_untitledFlag = 0;
            refresh();
            m_refreshing = false;
            UpdateStatusButton();
            return CPropPage::OnSetActive();
        }
        kind = kSettingsUntitled;
        // With the name left in place, selectCurrent would classify the settings as a profile
        // again and select its line.
        setProfileName(m_working, "");
    }
    if (kind == kSettingsUntitled) {
        // This snapshot lets OnSelChange bring the unsaved settings back after the user has looked
        // at other lines.
        m_untitled = m_working;
        m_untitledFlag = 1;
    } else {
        m_untitledFlag = 0;
    }
    refresh();
    m_refreshing = false;
    UpdateStatusButton();
    return CPropPage::OnSetActive();
}

// Writes the page's choice to the session. It returns TRUE on every path, so a mismatch is
// reported but does not hold the user on the page.
BOOL CProfileMain::OnKillActive() {
    CPropPage::OnKillActive();
    if (!m_session) {
        return TRUE;
    }
    UISESSION& s = *m_session;
    // Default before and default now: nothing is written, and the session keeps its settings as
    // they are.
    if (GetSettingsKind(m_working) == kSettingsDefault &&
        GetSettingsKind(s.working) == kSettingsDefault) {
        return TRUE;
    }
    DRVDEVMODEW a = m_working, b = m_working;
    reviseFromSession(b);
    // Differences that the revision makes in these four fields are not to count as a mismatch, so
    // `a` takes them from the revised copy before the comparison. Other differences still raise
    // the message.
    a.priv.dwJobFlags = b.priv.dwJobFlags;
    a.priv.wMetafileSpooling = b.priv.wMetafileSpooling;
    a.priv.wCopyMode = b.priv.wCopyMode;
    a.priv.wDuplexType = b.priv.wDuplexType;
    if (!sameSettings(b, a)) {
        ::MessageBox(m_hWnd, text(kPageWrongSettings).c_str(),
                     text(kPageProfilePageCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
        // The revised values no longer equal the profile, so they must not carry its name. They
        // are still stored in the session below.
        setProfileName(b, "");
        SetChanged(TRUE);
    }
    // Must be worked out before s.working is overwritten, or the comparison would be of `b` with
    // itself.
    const bool deptChanged =
        b.priv.bDeptFlags != s.working.priv.bDeptFlags ||
        std::memcmp(b.priv.szDeptId, s.working.priv.szDeptId, sizeof b.priv.szDeptId) != 0;
    // The four bytes at offset 936 of the private part belong to the session and not to the chosen
    // settings: they are saved, the whole record is replaced, and they are put back.
    std::uint32_t kept = 0;
    std::memcpy(&kept, profilePrivate(s.working) + 936, sizeof kept);
    s.working = b;
    std::memcpy(profilePrivate(s.working) + 936, &kept, sizeof kept);
    if (deptChanged) {
        s.applied = 0;
    }
    if (s.tracker) {
        // Comes after the assignment, so the tracker loads the new settings with the kept bytes
        // already restored.
        s.tracker->Load(&s.working);
    }
    ApplyKinsoku(&s, &s.working, 1);
    return TRUE;
}

int CProfileMain::lineKind(int line) const {
    // A negative line, such as the -1 of GetCurSel with nothing selected, gives 0 instead of a
    // query for an invalid item.
    return line < 0 ? 0 : int(m_list.GetItemData(line));
}

std::string CProfileMain::lineText(int line) const {
    if (line < 0) {
        return {};
    }
    CString t;
    m_list.GetText(line, t);
    return std::string(t);
}

// Adds the Untitled line unless one is there, so both fillList and selectCurrent may call it.
void CProfileMain::addUntitled() {
    for (int i = 0; i < m_list.GetCount(); ++i) {
        if (lineKind(i) == kSettingsUntitled) {
            return;
        }
    }
    const int at = m_list.AddString(text(kPageUntitledLine).c_str());
    if (at >= 0) {
        // The kind is set at the index AddString returns, because a sorted list box need not put
        // the new line last. A negative index means the line was not added.
        m_list.SetItemData(at, kSettingsUntitled);
    }
}

// Each line carries its kind as item data, so later code tells a built-in line from a profile
// without comparing translated texts. Needs m_store; when its list cannot be read, only the
// built-in lines appear.
void CProfileMain::fillList() {
    m_list.ResetContent();
    const int first = m_list.AddString(text(kPageDefaultLine).c_str());
    if (first >= 0) {
        m_list.SetItemData(first, kSettingsDefault);
    }
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    if (m_store->GetProfileList(&list, &count)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            // Reads at most 63 bytes, so a name without a terminator does not run into the next
            // field.
            const std::string name(list[i].name, strnlen(list[i].name, 63));
            const int at = m_list.AddString(name.c_str());
            if (at >= 0) {
                m_list.SetItemData(at, kSettingsProfile);
            }
        }
    }
    if (m_untitledFlag) {
        addUntitled();
    }
}

// Finds the line for m_working: a profile by kind and name, ignoring case, the other kinds by kind
// alone.
void CProfileMain::selectCurrent() {
    const int kind = GetSettingsKind(m_working);
    int chosen = -1;
    if (kind == kSettingsDefault) {
        // GetSettingsKind treats this text like an empty name, so the settings still count as
        // default on the next call.
        setProfileName(m_working, text(kPageDefaultLine));
    }
    const std::string name = profileName(m_working);
    for (int i = 0; i < m_list.GetCount() && chosen < 0; ++i) {
        const int k = lineKind(i);
        if ((kind == kSettingsProfile && k == kSettingsProfile &&
             strcasecmp(lineText(i).c_str(), name.c_str()) == 0) ||
            (kind != kSettingsProfile && k == kind)) {
            chosen = i;
        }
    }
    // Reached for example when the named profile is no longer in the store. If the Untitled line
    // cannot be added either, `chosen` stays -1 and refresh handles the missing selection.
    if (chosen < 0) {
        addUntitled();
        for (int i = 0; i < m_list.GetCount(); ++i) {
            if (lineKind(i) == kSettingsUntitled) {
                chosen = i;
            }
        }
    }
    m_list.SetCurSel(chosen);
}

// Rebuilds the page from m_working. The order matters: fillList empties the list and with it the
// selection, selectCurrent sets it again, and the comment, differences and buttons follow from the
// selected line.
void CProfileMain::refresh() {
    m_preview.Redraw();
    fillList();
    selectCurrent();
    const int line = m_list.GetCurSel();
    m_differences.ResetContent();
    if (line < 0) {
        ::EnableWindow(::GetDlgItem(m_hWnd, kPageDeleteButton), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, kPageSaveAsButton), FALSE);
        m_comment.SetWindowText("");
        return;
    }
    const int kind = lineKind(line);
    std::string comment;
    if (kind == kSettingsUntitled) {
        comment = text(kPageUntitledComment);
    } else if (kind == kSettingsDefault) {
        comment = text(kPageDefaultComment);
    } else if (const PROFILEENTRY* e = m_store->FindProfile(profileName(m_working))) {
        // The comment is read within its field's size, so it need not be terminated.
        comment.assign(e->comment, strnlen(e->comment, sizeof e->comment));
    }
    m_comment.SetWindowText(comment.c_str());
    std::vector<DifferenceLine> lines;
    auto strings = [this](unsigned id) { return text(id); };
    // The first pass only tests for equality; lines are collected in a second pass when something
    // differs, so settings equal to the defaults show an empty list.
    if (!CompareSettings(strings, m_working, m_session->defaults, nullptr, m_session)) {
        CompareSettings(strings, m_working, m_session->defaults, &lines, m_session);
    }
    for (const DifferenceLine& l : lines) {
        m_differences.AddString(l.text.c_str());
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, kPageDeleteButton), kind == kSettingsProfile);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPageExportButton), kind == kSettingsProfile);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPageSaveAsButton), kind != kSettingsDefault);
    ::EnableWindow(::GetDlgItem(m_hWnd, kPageImportButton), TRUE);
}

// Loads the settings of the clicked line into m_working; the session's own settings stay unchanged
// until the page is left.
void CProfileMain::OnSelChange() {
    const int line = m_list.GetCurSel();
    if (line < 0 || !m_session) {
        return;
    }
    UISESSION& s = *m_session;
    switch (lineKind(line)) {
    case kSettingsUntitled:
        m_working = m_untitled;
        break;
    case kSettingsDefault:
        m_working = s.defaults;
        break;
    case kSettingsProfile: {
        // Paper, form name and rotation are first taken from the session again, because a Default
        // or Untitled line looked at before may have changed them. If the session uses A3 and
        // Default put A4 into m_working, a profile that leaves the paper alone must show A3.
        const DEVMODEW& current = s.working.dm;
        m_working.dm.dmOrientation = current.dmOrientation;
        m_working.dm.dmPaperSize = current.dmPaperSize;
        m_working.dm.dmPaperLength = current.dmPaperLength;
        m_working.dm.dmPaperWidth = current.dmPaperWidth;
        std::memcpy(m_working.dm.dmFormName, current.dmFormName, sizeof current.dmFormName);
        m_working.priv.wRotate180 = s.working.priv.wRotate180;
        if (const PROFILEENTRY* e = m_store->FindProfile(lineText(line))) {
            // The entry is copied first, since the pointer leads into the store that ApplyProfile
            // is about to load from. If that fails, m_working keeps its previous name and refresh
            // selects by it, not by the clicked line.
            const PROFILEENTRY entry = *e;
            ApplyProfile(*m_store, m_working, entry, s.features.get());
        }
        break;
    }
    default:
        return;
    }
    SetChanged(TRUE);
    ApplyKinsoku(&s, &m_working, 1);
    // Selects the line again from the settings, so the list shows what was really loaded.
    refresh();
}

// Saves m_working under a name from the dialog. A selected profile fills in its own name, comment
// and option, so confirming unchanged means replacing it, which the dialog asks about.
void CProfileMain::OnSaveAs() {
    if (!m_session) {
        return;
    }
    const int line = m_list.GetCurSel();
    const int kind = lineKind(line);
    CProfileSave dialog(m_session, this);
    if (kind == kSettingsProfile) {
        const std::string name = lineText(line);
        dialog.m_name = name.c_str();
        if (const PROFILEENTRY* e = m_store->FindProfile(name)) {
            dialog.m_comment = std::string(e->comment, strnlen(e->comment, 128)).c_str();
            dialog.m_option = (e->options & kProfileKeepsPaper) ? 1 : 0;
        }
    }
    // A custom paper size always stays out of a profile.
    if ((m_working.dm.dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) ||
        (m_working.priv.dwCaps1 & 0x40)) {
        // The box is checked and locked, whatever the selected profile had stored.
        dialog.m_option = 1;
        dialog.m_optionChangeable = 0;
    }
    if (dialog.DoModal() != IDOK) {
        return;
    }
    PROFILEENTRY entry{};
    copyProfileField(entry.name, sizeof entry.name, std::string(dialog.m_name));
    copyProfileField(entry.comment, sizeof entry.comment, std::string(dialog.m_comment));
    entry.options = dialog.m_option ? kProfileKeepsPaper : 0;
    entry.settingsSize = kPageSettingsRecordSize;
    // Kept so that a failed save can put the former name back.
    const std::string before = profileName(m_working);
    // The name has to be in the settings before they are narrowed, so that the stored record
    // carries its own name. It also makes refresh select the new line.
    setProfileName(m_working, entry.name);
    DRVDEVMODEA narrow{};
    NarrowDriverDevmode(m_working, narrow);
    const bool saved = m_store->SaveProfile(&narrow, &entry, false);
    if (!saved) {
        ::MessageBox(m_hWnd, text(kPageCannotSave).c_str(), text(kPageProfilePageCaption).c_str(),
                     MB_OK | MB_ICONERROR);
        setProfileName(m_working, before);
    }
    if (kind == kSettingsUntitled) {
        // Once saved, the settings are a profile and the Untitled line goes; after a failure it
        // stays. For a profile line the flag is not touched.
        m_untitledFlag = saved ? 0 : 1;
    }
    refresh();
}

// The kind is not tested here: refresh enables the Delete button for profile lines only.
void CProfileMain::OnDelete() {
    const int line = m_list.GetCurSel();
    if (line < 0) {
        return;
    }
    const std::string name = lineText(line);
    if (::MessageBox(m_hWnd, profileMessage(text(kPageDeleteQuestion), name).c_str(),
                     text(kPageProfilePageCaption).c_str(),
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) == IDYES) {
        PROFILEENTRY entry{};
        copyProfileField(entry.name, 64, name);
        if (m_store->DeleteProfile(&entry)) {
            // Only the stored profile goes; its values stay in m_working. Without a name they
            // count as untitled, or as default if they equal the defaults, and the snapshot keeps
            // them selectable.
            setProfileName(m_working, "");
            m_untitledFlag = 1;
            m_untitled = m_working;
        } else {
            ::MessageBox(m_hWnd, text(kPageCannotSave).c_str(),
                         text(kPageProfilePageCaption).c_str(), MB_OK | MB_ICONERROR);
        }
    }
    m_list.SetFocus();
    refresh();
}

// The caller sets m_fileName to the proposed name or pattern first. An empty result means
// cancelled; otherwise folder and name are remembered, and the next dialog opens in the same
// folder.
std::string CProfileMain::chooseFile(bool open, UINT title) {
    std::string filter = text(kPageProfileFilter);
    // The resource text separates the filter parts with line breaks, whereas CFileDialog expects
    // bars.
    for (char& c : filter) {
        if (c == '\n') {
            c = '|';
        }
    }
    const DWORD flags = open ? OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST
                             : OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | kPageOfnNoReadOnlyReturn;
    const std::string initial = (std::filesystem::path(m_folder) / m_fileName).string();
    CFileDialog dialog(open ? TRUE : FALSE, ".DAT", initial.c_str(), flags, filter.c_str(), this);
    dialog.m_ofn.lpstrTitle = text(title);
    if (dialog.DoModal() != IDOK) {
        return {};
    }
    const std::filesystem::path chosen(std::string(dialog.GetPathName()));
    m_folder = chosen.parent_path().string();
    m_fileName = chosen.filename().string();
    return chosen.string();
}

void CProfileMain::showStoreError(std::uint32_t kind, std::uint32_t systemError) {
    // Only kinds 1 to 11 have a message; 0 and larger values show nothing.
    if (kind == 0 || kind > 11) {
        return;
    }
    std::string message;
    // For kinds 6 to 9 the system's own text is shown when there is an error number. Kind 7 with
    // error 13 gives the system's message for 13; kind 7 with 0, or kind 3, gives the general
    // text.
    if (kind >= 6 && kind <= 9 && systemError != 0) {
        message = std::system_category().message(int(systemError));
    }
    if (message.empty()) {
        message = text(kPageNotAProfile);
    }
    ::MessageBox(m_hWnd, message.c_str(), text(kPageImportTitle).c_str(), MB_OK | MB_ICONERROR);
}

// Copies the profiles of a chosen file into the user's store one by one. An entry that is
// cancelled or fails does not stop those after it.
void CProfileMain::OnImport() {
    if (!m_session) {
        return;
    }
    m_fileName = "*" + text(kPageProfileExtension);
    const std::string path = chooseFile(true, kPageImportTitle);
    if (path.empty()) {
        return;
    }
    // Importing the store into itself would find every name already taken, so it is refused.
    if (sameProfileFile(path, m_storePath)) {
        ::MessageBox(m_hWnd, text(kPageImportSameFile).c_str(), text(kPageImportTitle).c_str(),
                     MB_OK | MB_ICONERROR);
        return;
    }
    CProfileStore file(&m_session->binding, path);
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    if (!file.GetProfileList(&list, &count)) {
        showStoreError(file.Error(), file.SystemError());
        refresh();
        return;
    }
    // The list belongs to `file`, which the loop goes on using, so the entries are copied before
    // the first CopyProfileFrom.
    const std::vector<PROFILEENTRY> entries(list, list + count);
    for (const PROFILEENTRY& e : entries) {
        const std::string name(e.name, strnlen(e.name, 63));
        bool copied = false;
        if (m_store->FindProfile(name)) {
            if (::MessageBox(m_hWnd, profileMessage(text(kPageReplaceQuestion), name).c_str(),
                             text(kPageImportTitle).c_str(),
                             MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) == IDYES) {
                copied = m_store->CopyProfileFrom(file, name, nullptr, false);
            } else {
                // No does not skip the profile but offers to import it under another name. The
                // dialog itself asks again if the new name is also taken.
                CProfileSave dialog(m_session, this);
                dialog.m_name = name.c_str();
                dialog.m_comment = std::string(e.comment, strnlen(e.comment, 128)).c_str();
                dialog.m_option = (e.options & kProfileKeepsPaper) ? 1 : 0;
                // The option is shown as the file has it and cannot be changed during an import.
                dialog.m_optionChangeable = 0;
                if (dialog.DoModal() != IDOK) {
                    // Cancelling skips this one profile without an error message.
                    continue;
                }
                PROFILEENTRY renamed{};
                copyProfileField(renamed.name, sizeof renamed.name, std::string(dialog.m_name));
                copyProfileField(renamed.comment, sizeof renamed.comment,
                                 std::string(dialog.m_comment));
                renamed.options = dialog.m_option ? kProfileKeepsPaper : 0;
                renamed.settingsSize = kPageSettingsRecordSize;
                copied = m_store->CopyProfileFrom(file, name, &renamed, false);
            }
        } else {
            copied = m_store->CopyProfileFrom(file, name, nullptr, false);
        }
        if (!copied) {
            showStoreError(m_store->Error(), m_store->SystemError());
        }
    }
    refresh();
}

// Writes the selected profile to a file of its own, which may already exist and hold other
// profiles.
void CProfileMain::OnExport() {
    if (!m_session) {
        return;
    }
    const std::string name = lineText(m_list.GetCurSel());
    // A name with characters not allowed in file names cannot be proposed as one, so the dialog
    // opens with the pattern instead.
    m_fileName = CheckFileNameChars(name) ? "*" + text(kPageProfileExtension)
                                          : name + text(kPageProfileExtension);
    const std::string path = chooseFile(false, kPageExportTitle);
    if (path.empty()) {
        return;
    }
    // The steps below delete the target's entries, which in the user's own store would destroy the
    // profiles, including the one to be exported.
    if (sameProfileFile(path, m_storePath)) {
        ::MessageBox(m_hWnd, text(kPageExportSameFile).c_str(), text(kPageExportTitle).c_str(),
                     MB_OK | MB_ICONERROR);
        return;
    }
    CProfileStore file(&m_session->binding, path);
    // Asks only when the target already holds a profile of this name; nothing has been changed in
    // the file if the user declines.
    if (m_store->FindProfile(name) && file.FindProfile(name) &&
        ::MessageBox(m_hWnd, profileMessage(text(kPageReplaceQuestion), name).c_str(),
                     text(kPageExportTitle).c_str(),
                     MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION) != IDYES) {
        return;
    }
    // The exported file holds exactly the selected profile.
    const PROFILEENTRY* list = nullptr;
    std::uint32_t count = 0;
    if (file.GetProfileList(&list, &count)) {
        // Deleting changes the store's own list, so the loop runs over a copy.
        const std::vector<PROFILEENTRY> entries(list, list + count);
        for (const PROFILEENTRY& e : entries) {
            if (!file.DeleteProfile(&e)) {
                break;
            }
        }
    }
    file.MarkDirty();
    file.CopyProfileFrom(*m_store, name, nullptr, false);
}

HBRUSH CProfileMain::OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
    // Edits for which ReadOnlyEditColour returns a brush use that; a null result leaves the
    // colouring to the base page.
    if (HBRUSH face = ReadOnlyEditColour(dc, control)) {
        return face;
    }
    return CProfilePropPage::OnCtlColor(dc, control, kind);
}

} // namespace orvia::panel
