// The Device page and its device picture.
#include "driver/ui/panel/pages/device_page.h"

#include "driver/ui/panel/core/auto_config.h"
#include "driver/ui/panel/core/driver_modules.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku_build.h"
#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/printer_utils.h"
#include "driver/ui/panel/pages/dialog_layout.h"
#include "driver/ui/panel/pages/draw_helpers.h"
#include "driver/ui/panel/pages/model_item.h"
#include "driver/ui/panel/pages/paper_controls.h"
#include "driver/ui/panel/pages/ui_session.h"

#include "platform/base/module.h"
#include "platform/mfc/wait_cursor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orvia::panel {

namespace {

// Stands for "no output unit" as item data in the outer list; refreshControls selects it when no
// unit is installed.
constexpr std::uint16_t kDeviceNoOuterUnit = 99;
constexpr std::uint16_t kDevicePictureModule = 10; // item 7's sub-item naming the drawing module
constexpr UINT kDeviceAutoCaption = 6500, kDeviceRangeText = 6501, kDeviceInstalled = 6502,
               kDeviceNotInstalled = 6503, kDeviceSameConfig = 6504, kDeviceChangedConfig = 6505,
               kDeviceNoAnswer = 6506, kDeviceMemoryText = 6518, kDeviceOn = 4001,
               kDeviceOff = 4002, kDeviceNone = 4601, kDeviceAutoSelect = 20027,
               kDeviceSpecifiedTray = 20028;
constexpr UINT kDevicePictureSize = 2512;
constexpr DWORD kDeviceManualDuplexCap = 0x200;

// The item data of a list's selection, -1 without one.
long deviceChoiceOf(const CComboBox& list) {
    // The handlers compare this result with 1, so a list without a selection counts as "not
    // installed" there.
    return list.GetCurSel() < 0 ? -1 : GetComboSelData(&list);
}

} // namespace

// ---- CDeviceBmp

BEGIN_MESSAGE_MAP(CDeviceBmp, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CDeviceBmp::~CDeviceBmp() {
    // The module stays loaded as long as the control lives, because m_draw points into it.
    if (m_module) {
        FreeLibrary(m_module);
    }
}

// Keeps both pointers without owning them, so the session and the facts must outlive the control's
// painting. m_facts points at the page's own member, so facts gathered again there would be seen
// at the next paint. The control must already have its window, since m_hWnd is used here.
void CDeviceBmp::Attach(UISESSION* session, const DeviceFacts* facts) {
    m_session = session;
    m_facts = facts;
    PaintThroughWmPaint(m_hWnd);
}

// Loads on first use and then answers from m_draw. A module that failed to load is tried again at
// the next paint; one that loaded but lacks the function is kept, and only the function is looked
// up again.
bool CDeviceBmp::loadModule() {
    if (m_draw) {
        return true;
    }
    if (!m_session) {
        return false;
    }
    if (!m_module) {
        m_module = LoadSpecModule(&m_session->binding, kDevicePictureModule);
    }
    if (m_module) {
        m_draw = base::procAs<DrawDeviceImageFn>(m_module, "DrawDeviceImage");
    }
    return m_draw != nullptr;
}

void CDeviceBmp::OnPaint() {
    // Created before any early return: its constructor calls BeginPaint, which validates the
    // update region. Without that Windows would keep sending WM_PAINT to a control that has
    // nothing to draw.
    CPaintDC paint(this);
    if (!m_session || !m_facts || !loadModule()) {
        return; // no module: the area stays empty
    }
    // The record is brought up to date at every paint: first the model's part, then the page's
    // current choices, then the drawing call. The handlers of the page therefore only need to
    // invalidate the picture.
    FillDeviceImageBase(&m_session->binding, *m_facts, m_info);
    if (auto* page = dynamic_cast<CDevice*>(GetParent())) {
        page->RefreshPictureRecord();
    }
    RECT client{};
    GetClientRect(&client);
    m_draw(paint.m_hDC, &client, &m_info);
}

// ---- CDevice

BEGIN_MESSAGE_MAP(CDevice, CPropPage)
ON_EN_CHANGE(312, OnTrayCountChange)
ON_EN_KILLFOCUS(312, OnTrayCountKillFocus)
ON_CBN_SELCHANGE(316, OnLargeCapacityChange)
ON_CBN_SELCHANGE(318, OnDuplexChange)
ON_CBN_SELCHANGE(320, OnHddChange)
ON_CBN_SELCHANGE(322, OnMemoryChange)
ON_CBN_SELCHANGE(324, OnOuterChange)
ON_CBN_SELCHANGE(326, OnPunchChange)
ON_CBN_SELCHANGE(328, OnStapleChange)
ON_CBN_SELCHANGE(341, OnInnerTrayChange)
ON_CBN_SELCHANGE(330, OnDeptCounterChange)
ON_CBN_SELCHANGE(347, OnChangeTrayChange)
ON_BN_CLICKED(331, OnAutoConfig)
ON_BN_CLICKED(332, OnRestoreDefaults)
ON_BN_CLICKED(335, OnSupportContacts)
END_MESSAGE_MAP()

CDevice::CDevice(UISESSION* session) : CPropPage(300, session) {}

// Ties the members to their dialog controls. Until this has run they have no window, so filling
// the lists and setting the spin range must come later.
void CDevice::DoDataExchange(CDataExchange* dx) {
    CPropPage::DoDataExchange(dx);
    DDX_Control(dx, 312, m_trayCount);
    DDX_Control(dx, 313, m_traySpin);
    DDX_Control(dx, 316, m_large);
    DDX_Control(dx, 318, m_duplex);
    DDX_Control(dx, 320, m_hdd);
    DDX_Control(dx, 322, m_memory);
    DDX_Control(dx, 324, m_outer);
    DDX_Control(dx, 326, m_punch);
    DDX_Control(dx, 328, m_staple);
    DDX_Control(dx, 341, m_inner);
    DDX_Control(dx, 330, m_dept);
    DDX_Control(dx, 347, m_changeTray);
    DDX_Control(dx, 337, m_picture);
}

// Needs a session that has an option list. OnInitDialog, OnKillActive and OnOK test both before
// they come here.
CInstalledOptions& CDevice::options() const {
    return *m_session->options;
}

std::string CDevice::text(UINT id) const {
    std::string t;
    m_localize->LoadString(id, t);
    return t;
}

// An outer unit's name: the string its options entry names, else the model's own name of the
// unit (a model without display strings for its units would show blank lines otherwise).
std::string CDevice::outerUnitName(const OPTIONENTRY& e) const {
    std::string name = e.specValue ? text(e.specValue) : std::string();
    const std::vector<std::uint8_t> unit = ModelItem(&m_session->binding, kOptOutputUnit, e.id, 3);
    // The name field takes bytes 8 to 23, hence the 24 byte minimum. It may fill all 16 bytes
    // without a terminator, so strnlen bounds the length.
    if (name.empty() && unit.size() >= 24) {
        const char* at = reinterpret_cast<const char*>(unit.data() + 8);
        name.assign(at, strnlen(at, 16));
    }
    return name;
}

BOOL CDevice::OnInitDialog() {
    CPropPage::OnInitDialog();
    // Without a session or an option list there is nothing to show, so the lists stay unfilled.
    if (!m_session || !m_session->options) {
        return TRUE;
    }
    UISESSION& s = *m_session;
    const SpecBinding* b = &s.binding;
    ::ShowWindow(::GetDlgItem(m_hWnd, 334), SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, 333), SW_HIDE);
    // The facts come first, because the rows, the ranges and the picture set up below all read
    // them.
    m_facts = GatherDeviceFacts(b, &options());
    // The two counts are the baseline from which ReviseDevmodeForOptions tells newly installed
    // equipment. They are taken before the user can change anything, and OnOK renews them after
    // saving.
    m_hddAtOpen = CountInstalled(options(), kOptHdd);
    m_duplexAtOpen = CountInstalled(options(), kOptDuplex);
    const DeviceFacts& f = m_facts;

    char range[64];
    std::snprintf(range, sizeof range, text(kDeviceRangeText).c_str(), f.standardSources,
                  f.standardSources + f.inputTrays);
    SetDlgItemText(314, range);

    // The picture takes the place of 336, as large as the panel bitmap.
    HWND place = ::GetDlgItem(m_hWnd, 336);
    // A child window is placed in its parent's client coordinates, while GetWindowRect gives
    // screen coordinates. Only the upper left corner is converted, and only that corner is used.
    RECT at{};
    ::GetWindowRect(place, &at);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&at));
    ::ShowWindow(place, SW_HIDE);
    ::ShowWindow(::GetDlgItem(m_hWnd, 339), SW_HIDE);
    // Starts zeroed, so the picture gets no area when the bitmap cannot be loaded. The bitmap
    // serves only for its dimensions and is deleted at once.
    BITMAP size{};
    if (HBITMAP panel = ::LoadBitmap(s.resources, MAKEINTRESOURCE(kDevicePictureSize))) {
        GetObject(panel, sizeof size, &size);
        DeleteObject(panel);
    }
    m_picture.SetWindowPos(nullptr, at.left, at.top, size.bmWidth, size.bmHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    m_picture.Attach(m_session, &m_facts);

    const auto shown = [](bool on) { return on ? 1u : 0u; };
    // Each row lists the label and controls that belong together, followed by whether the model
    // offers it. The array length and the count passed to ArrangeControlRows must be kept equal
    // when a row is added.
    const CONTROLROW rows[11] = {
        {{311, 312, 313, 314}, shown(f.trayCountRow)},
        {{315, 316}, shown(f.largeCapacityUnit)},
        {{317, 318}, shown(f.duplexOffered)},
        {{319, 320}, shown(f.hddOffered)},
        {{321, 322}, shown(f.memoryOffered)},
        {{323, 324}, shown(f.outerOffered)},
        {{325, 326}, shown(f.punchRow)},
        {{327, 328}, shown(f.stapleRow)},
        {{340, 341}, shown(f.innerTray)},
        {{329, 330}, shown(f.deptCounterRow)},
        {{346, 347}, shown(f.changeTrayRow)},
    };
    ArrangeControlRows(m_hWnd, rows, 11, true);

    // Trays of large capacity units are left out, as they are chosen in list 316. With 2 standard
    // sources, 4 option trays and 1 large tray the range is 2 to 5.
    m_traySpin.SetRange32(f.standardSources, f.standardSources + f.optionTrays - f.largeTrays);
    // One character limits a typed count to a single digit.
    m_trayCount.SetLimitText(1);
    // The lists must be filled before refreshControls, which picks entries by their item data.
    fillLists();
    refreshControls();
    ::ShowWindow(::GetDlgItem(m_hWnd, 331), SW_SHOW);
    // The model decides whether the button is visible; using it also takes the session's device
    // flag.
    HWND contacts = ::GetDlgItem(m_hWnd, 335);
    ::ShowWindow(contacts, f.contactsButton ? SW_SHOW : SW_HIDE);
    ::EnableWindow(contacts, f.contactsButton && s.deviceFlag ? TRUE : FALSE);
    for (int id : {311, 312, 313, 314}) {
        ::ShowWindow(::GetDlgItem(m_hWnd, id), f.trayCountRow ? SW_SHOW : SW_HIDE);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, 314), f.trayCountRow ? TRUE : FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, 311), f.trayCountRow ? TRUE : FALSE);
    // Comes after refreshControls and the enabling above, whose EnableWindow calls would otherwise
    // have the last word in a read-only session.
    if (IsReadOnlySession(s)) {
        ApplyReadOnly();
    }
    return TRUE;
}

void CDevice::fillChoice(CComboBox& list, UINT firstText, long firstData, UINT secondText,
                         long secondData) {
    list.ResetContent();
    for (auto [id, data] : {std::pair{firstText, firstData}, std::pair{secondText, secondData}}) {
        // AddString returns the place the entry really got, which in a sorted list need not be the
        // end. The data goes to that index; a negative result is an error and gets none.
        const int at = list.AddString(text(id).c_str());
        if (at >= 0) {
            list.SetItemData(at, DWORD_PTR(data));
        }
    }
}

void CDevice::fillLists() {
    UISESSION& s = *m_session;
    m_filling = true;
    for (CComboBox* list : {&m_large, &m_duplex, &m_hdd, &m_punch, &m_staple, &m_inner}) {
        fillChoice(*list, kDeviceNotInstalled, 0, kDeviceInstalled, 1);
    }
    // Here and in the next list the entry with 1 is added first, unlike in the installed lists
    // above. Code must go by the item data and not by the position.
    fillChoice(m_dept, kDeviceOn, 1, kDeviceOff, 0);
    fillChoice(m_changeTray, kDeviceAutoSelect, 1, kDeviceSpecifiedTray, 0);

    m_memory.ResetContent();
    const std::string memoryFormat = text(kDeviceMemoryText);
    // The amount itself is the item data: refreshControls looks the installed memory up by it, and
    // OnMemoryChange passes it on.
    for (std::uint32_t total : DeviceMemoryChoices(&s.binding)) {
        char line[64];
        std::snprintf(line, sizeof line, memoryFormat.empty() ? "%ldMB" : memoryFormat.c_str(),
                      long(total));
        const int at = m_memory.AddString(line);
        if (at >= 0) {
            m_memory.SetItemData(at, total);
        }
    }

    m_outer.ResetContent();
    // The "none" entry is added only when the options hold no unit with that id. If they do, the
    // loop below lists it, and adding it here too would show it twice.
    if (!options().Lookup(kOptOutputUnit, kDeviceNoOuterUnit)) {
        const int at = m_outer.AddString(text(kDeviceNone).c_str());
        if (at >= 0) {
            m_outer.SetItemData(at, kDeviceNoOuterUnit);
        }
    }
    for (const OPTIONENTRY& e : options().Entries()) {
        if (e.kind != kOptOutputUnit) {
            continue;
        }
        const int at = m_outer.AddString(outerUnitName(e).c_str());
        if (at >= 0) {
            // The id goes with the line, so OnOuterChange and the punch and staple handlers can
            // find the option entry from the selection.
            m_outer.SetItemData(at, e.id);
        }
    }

    // A model may name the disk and outer rows itself; a two-line disk label grows to two lines.
    if (const std::uint16_t hddText = ItemWord(ModelItem(&s.binding, 70, 6, 1), 1)) {
        const std::string label = text(hddText);
        if (label.find('\n') != std::string::npos) {
            HWND w = ::GetDlgItem(m_hWnd, 319);
            RECT r{};
            ::GetWindowRect(w, &r);
            ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r));
            const int height = r.bottom - r.top;
            ::MoveWindow(w, r.left, r.top - height / 2, r.right - r.left, height * 2, FALSE);
        }
        SetDlgItemText(319, label.c_str());
    }
    // A zero word means the model names no text of its own, and the dialog's label stays.
    if (const std::uint16_t outerText = ItemWord(ModelItem(&s.binding, 70, 7, 1), 1)) {
        SetDlgItemText(323, text(outerText).c_str());
    }
    m_filling = false;
}

// Copies the option list into the controls and never the other way. Handlers that change several
// options at once call it so that the selections and the enabled states follow.
void CDevice::refreshControls() {
    UISESSION& s = *m_session;
    const SpecBinding* b = &s.binding;
    const DeviceFacts& f = m_facts;
    // Writing the tray count sends EN_CHANGE just as typing does. The flag makes OnTrayCountChange
    // ignore it, which would otherwise mark the page modified and rewrite the tray options while
    // they are being shown.
    m_filling = true;
    auto anyInstalled = [&](std::uint16_t kind) { return CountInstalled(options(), kind) > 0; };
    SelectComboByData(&m_duplex, anyInstalled(kOptDuplex) ? 1 : 0);
    m_duplex.EnableWindow(f.duplexOffered);
    SelectComboByData(&m_hdd, anyInstalled(kOptHdd) ? 1 : 0);
    m_hdd.EnableWindow(f.hddOffered);

    bool punchPossible = false, staplePossible = false, punch = false, staple = false;
    if (const OPTIONENTRY* outer = options().FindInstalledTray(1)) {
        SelectComboByData(&m_outer, outer->id);
        // For an output unit, installed is a set of bits, and punch and stapler each have their
        // own bit in it.
        punch = outer->installed & kPunchInstalled;
        staple = outer->installed & kStaplerInstalled;
        const std::vector<std::uint8_t> entry = ModelItem(b, kOptOutputUnit, outer->id, 3);
        // The test for 52 bytes covers both words, the second of which ends at byte 52. Zero is
        // the value that lets the user choose the part on this particular unit.
        punchPossible = entry.size() >= 52 && readAt<std::uint16_t>(entry, 48) == 0;
        staplePossible = entry.size() >= 52 && readAt<std::uint16_t>(entry, 50) == 0;
    } else {
        SelectComboByData(&m_outer, kDeviceNoOuterUnit);
    }
    m_outer.EnableWindow(f.outerOffered);
    SelectComboByData(&m_punch, punch ? 1 : 0);
    SelectComboByData(&m_staple, staple ? 1 : 0);
    // The installed unit must allow the part and the model must have the row. Without an installed
    // unit both lists are disabled.
    const bool punchOn = punchPossible && f.punchRow, stapleOn = staplePossible && f.stapleRow;
    m_punch.EnableWindow(punchOn);
    ::EnableWindow(::GetDlgItem(m_hWnd, 325), punchOn);
    m_staple.EnableWindow(stapleOn);
    ::EnableWindow(::GetDlgItem(m_hWnd, 327), stapleOn);

    if (s.features) {
        SelectComboByData(&m_memory, long(GetInstalledMemory(*s.features)));
    }
    m_memory.EnableWindow(f.memoryOffered);

    // The box shows the standard sources plus each installed input tray: 2 sources and 3 input
    // trays of which one is installed give 3. A tray without an option entry counts as absent.
    int trays = f.standardSources;
    for (int i = 0; i < f.inputTrays; ++i) {
        const OPTIONENTRY* e = options().Lookup(kOptTray, GetInputOptionTrayId(b, i));
        trays += e && e->installed ? 1 : 0;
    }
    BOOL number = FALSE;
    const int shown = int(GetDlgItemInt(312, &number, FALSE));
    // A box that already shows the right number is not written again. An empty or unreadable one
    // gives no number and is always written.
    if (!number || shown != trays) {
        SetDlgItemInt(312, UINT(trays), FALSE);
    }
    m_traySpin.SetPos32(trays);
    m_trayCount.EnableWindow(f.traysOffered);
    m_traySpin.EnableWindow(f.traysOffered);

    const OPTIONENTRY* large = options().Lookup(kOptTray, GetLargeCapacityTrayId(b));
    SelectComboByData(&m_large, large && large->installed ? 1 : 0);
    m_large.EnableWindow(f.largeCapacityUnit);
    const OPTIONENTRY* inner = options().Lookup(kOptOutputBin, GetDefaultItem34(b));
    SelectComboByData(&m_inner, inner && inner->installed ? 1 : 0);
    m_inner.EnableWindow(f.innerTray);

    SelectComboByData(&m_changeTray, options().ChangePaperTray());
    SelectComboByData(&m_dept, anyInstalled(kOptDeptCounter) ? 1 : 0);
    m_filling = false;
}

void CDevice::RefreshPictureRecord() {
    DEVICEIMAGEINFO& info = m_picture.m_info;
    const int most = m_facts.standardSources + m_facts.inputTrays;
    BOOL number = FALSE;
    const int typed = int(GetDlgItemInt(312, &number, FALSE));
    // The box may hold any digit while the user types, so the count is clamped for the drawing:
    // with 2 sources and 3 input trays, 9 becomes 5. An empty box counts as the standard sources.
    info.trays = std::uint32_t(std::clamp(number ? typed : m_facts.standardSources, 0, most));
    const std::pair<CComboBox*, std::int32_t*> fields[] = {
        {&m_large, &info.largeCapacity},
        {&m_duplex, &info.duplex},
        {&m_hdd, &info.hdd},
        {&m_memory, &info.memory},
        {&m_outer, &info.outer},
        {&m_punch, &info.punch},
        {&m_staple, &info.staple},
        {&m_inner, &info.innerTray},
        {&m_dept, &info.deptCounter},
        {&m_changeTray, &info.changeTray},
    };
    // A visible list without a selection stores -1. Rows the model does not offer are hidden, so
    // their fields keep the initial 0.
    for (auto [list, field] : fields) {
        if (list->m_hWnd && list->IsWindowVisible()) {
            *field = std::int32_t(deviceChoiceOf(*list)); // a hidden list keeps its last value
        }
    }
}

void CDevice::redraw() {
    // No background erase is asked for, which avoids flicker. The choices are read only when the
    // paint message arrives, so a control must have its new value by then.
    if (m_picture.m_hWnd) {
        m_picture.Invalidate(FALSE);
    }
}

void CDevice::modified() {
    SetModified(TRUE, FALSE);
}

// Touches a single entry of the kind and does nothing when there is none. Further entries of the
// kind keep their state, so CountInstalled may stay above 0 after a removal.
void CDevice::installFirst(std::uint16_t kind, bool installed) {
    if (OPTIONENTRY* e = options().FindNth(kind, 1)) {
        e->installed = installed ? 1 : 0;
    }
}

BOOL CDevice::OnSetActive() {
    if (m_session) {
        // Asked anew each time the page is shown, so the button follows the port name the session
        // holds at that moment.
        const bool askable = IsQueryablePort(&m_session->binding, m_session->portName) != 0;
        ::EnableWindow(::GetDlgItem(m_hWnd, 331), askable && !IsReadOnlySession(*m_session));
    }
    return CPropPage::OnSetActive();
}

// Leaving the page carries the equipment over to the session's devmodes and its restriction list,
// so other pages work with the new state. The baseline counts are not renewed here, because OnOK
// still needs them to revise the user's stored devmode.
BOOL CDevice::OnKillActive() {
    if (m_session && m_session->options && m_session->features) {
        UISESSION& s = *m_session;
        ReviseDevmodeForOptions(s.working, options(), m_hddAtOpen, m_duplexAtOpen);
        ApplyOptionsToKinsoku(*s.features, s.list.get());
        if (s.features->options) {
            MergeDevmodeByOptions(*s.features, &s.working);
        }
        ReviseDevmodeByOptions(*s.features, &s.defaults);
        ApplyKinsoku(&s, &s.working, 1);
    }
    return CPropPage::OnKillActive();
}

void CDevice::OnOK() {
    if (m_session && m_session->options) {
        UISESSION& s = *m_session;
        // The options are written before the steps that depend on them.
        options().Write(); // the list and the change-paper-tray setting
        DRVDEVMODEW user{};
        // The stored devmode is separate from the session's working one and needs the same
        // correction. It is written back only when it could be read and something in it changed.
        if (GetPrinterDevmode(s.printer, &user, 9) &&
            ReviseDevmodeForOptions(user, options(), m_hddAtOpen, m_duplexAtOpen)) {
            SetPrinterDevmode(s.printer, &user, 9);
        }
        if (s.formTray) {
            // Drops the assignments that belong to uninstalled equipment before the table is
            // saved.
            s.formTray->RemoveUninstalled(options());
            s.formTray->Save();
        }
        UpdatePrinterPublication(s.printer);
        // What is installed now becomes the new baseline, so if the page stays open, the next save
        // reacts only to later changes.
        m_hddAtOpen = CountInstalled(options(), kOptHdd);
        m_duplexAtOpen = CountInstalled(options(), kOptDuplex);
    }
    CPropPage::OnOK();
}

void CDevice::OnTrayCountChange() {
    if (m_filling || !m_session) {
        return;
    }
    const int low = m_facts.standardSources;
    BOOL number = FALSE;
    const int typed = int(GetDlgItemInt(312, &number, FALSE));
    int lower = low, upper = low;
    m_traySpin.GetRange32(lower, upper);
    // An empty box counts as the standard sources. The max keeps the upper bound from falling
    // below the lower one, for which std::clamp is undefined.
    const int position = std::clamp(number ? typed : low, lower, std::max(lower, upper));
    const int installed = position - low;
    // Trays are installed from the first upwards without gaps: with 2 standard sources and 4 in
    // the box, trays 0 and 1 become installed and the others not. The box's text is left alone
    // here, so the user can finish typing.
    for (int i = 0; i < m_facts.inputTrays; ++i) {
        if (OPTIONENTRY* e =
                options().Lookup(kOptTray, GetInputOptionTrayId(&m_session->binding, i))) {
            e->installed = i < installed ? 1 : 0;
        }
    }
    redraw();
    modified();
}

void CDevice::OnTrayCountKillFocus() {
    const int low = m_facts.standardSources, high = low + m_facts.inputTrays;
    BOOL number = FALSE;
    const int typed = int(GetDlgItemInt(312, &number, FALSE));
    // Puts a count outside the range back once typing is over: with a range of 2 to 5, 9 becomes
    // 5, and 1 or an empty box becomes 2. The new text sends EN_CHANGE, so OnTrayCountChange
    // brings the options into line.
    if (!number || typed < low || typed > high) {
        SetDlgItemInt(312, UINT(!number || typed < low ? low : high), FALSE);
    }
}

void CDevice::OnLargeCapacityChange() {
    if (OPTIONENTRY* e = options().Lookup(kOptTray, GetLargeCapacityTrayId(&m_session->binding))) {
        e->installed = deviceChoiceOf(m_large) == 1 ? 1 : 0;
    }
    redraw();
    modified();
}

void CDevice::OnInnerTrayChange() {
    if (OPTIONENTRY* e = options().Lookup(kOptOutputBin, GetDefaultItem34(&m_session->binding))) {
        e->installed = deviceChoiceOf(m_inner) == 1 ? 1 : 0;
    }
    redraw();
    modified();
}

void CDevice::OnDuplexChange() {
    installFirst(kOptDuplex, deviceChoiceOf(m_duplex) == 1);
    DRVDEVMODEW& defaults = m_session->defaults;
    // Models with this capability bit can duplex without the unit, so the defaults switch between
    // automatic (0) with the unit and 1 without it. Other models keep their setting.
    if (defaults.priv.dwCaps1 & kDeviceManualDuplexCap) {
        defaults.priv.wDuplexType = CountInstalled(options(), kOptDuplex) > 0 ? 0 : 1;
    }
    redraw();
    modified();
}

void CDevice::OnHddChange() {
    installFirst(kOptHdd, deviceChoiceOf(m_hdd) == 1);
    redraw();
    modified();
}

void CDevice::OnDeptCounterChange() {
    installFirst(kOptDeptCounter, deviceChoiceOf(m_dept) == 1);
    redraw();
    modified();
}

void CDevice::OnMemoryChange() {
    const long chosen = deviceChoiceOf(m_memory);
    // Skips the -1 of a list without a selection, which the cast would turn into a huge amount.
    if (chosen > 0) {
        ApplyDetectedMemory(&m_session->binding, &options(), std::uint32_t(chosen));
    }
    redraw();
    modified();
}

void CDevice::OnOuterChange() {
    const long chosen = deviceChoiceOf(m_outer);
    // All units are cleared first, so the old one does not stay installed beside the new one. The
    // new unit takes over the present punch and staple choices.
    options().ClearKind(kOptOutputUnit);
    if (m_session->features && chosen >= 0) {
        InstallTrayOption(*m_session->features, std::uint16_t(chosen), deviceChoiceOf(m_punch) == 1,
                          deviceChoiceOf(m_staple) == 1);
    }
    // Which of the punch and staple lists can be used depends on the unit, so both are set again.
    refreshControls();
    redraw();
    modified();
}

void CDevice::OnPunchChange() {
    if (OPTIONENTRY* e = options().Lookup(kOptOutputUnit, std::uint16_t(deviceChoiceOf(m_outer)))) {
        // Changes only the punch bit; the unit's other bits, such as the stapler's, stay as they
        // are.
        e->installed = deviceChoiceOf(m_punch) == 1 ? e->installed | kPunchInstalled
                                                    : e->installed & ~kPunchInstalled;
    }
    redraw();
    modified();
}

void CDevice::OnStapleChange() {
    if (OPTIONENTRY* e = options().Lookup(kOptOutputUnit, std::uint16_t(deviceChoiceOf(m_outer)))) {
        e->installed = deviceChoiceOf(m_staple) == 1 ? e->installed | kStaplerInstalled
                                                     : e->installed & ~kStaplerInstalled;
    }
    modified();
}

void CDevice::OnChangeTrayChange() {
    if (options().ChangePaperTrayEnabled()) {
        options().SetChangePaperTray(std::uint8_t(deviceChoiceOf(m_changeTray) == 1 ? 1 : 0));
    }
    refreshControls();
    modified();
}

void CDevice::OnRestoreDefaults() {
    options().RestoreDefaults();
    // The lists take the restored options before the picture is invalidated, since the picture's
    // record is read from the lists.
    refreshControls();
    redraw();
    modified();
}

void CDevice::OnAutoConfig() {
    UISESSION& s = *m_session;
    CWnd* sheet = GetParent();
    if (sheet) {
        // The whole sheet is disabled while the printer is asked, so the user cannot change or
        // close it meanwhile.
        sheet->EnableWindow(FALSE);
    }
    int result = 0;
    bool changed = false;
    {
        // The inner block ends the wait cursor before a message box appears.
        CWaitCursor wait;
        // A copy and not a reference, because AutoConfigureOptions works on this same list and the
        // old state would be lost.
        const std::vector<OPTIONENTRY> before = options().Entries();
        result = int(AutoConfigureOptions(&s.binding, &options(), s.portName));
        const auto& after = options().Entries();
        // The sizes are compared first because this form of std::equal needs a second range at
        // least as long as the first. Entries are matched by position on kind, id and installed
        // state.
        changed = result == 0 && (before.size() != after.size() ||
                                  !std::equal(before.begin(), before.end(), after.begin(),
                                              [](const OPTIONENTRY& x, const OPTIONENTRY& y) {
                                                  return x.kind == y.kind && x.id == y.id &&
                                                         x.installed == y.installed;
                                              }));
    }
    const std::string caption = text(kDeviceAutoCaption);
    if (result != 0) {
        ::MessageBox(m_hWnd, text(kDeviceNoAnswer).c_str(), caption.c_str(),
                     MB_OK | MB_ICONEXCLAMATION);
    } else if (changed) {
        ::MessageBox(m_hWnd, text(kDeviceChangedConfig).c_str(), caption.c_str(),
                     MB_OK | MB_ICONINFORMATION);
        // Only a successful query that changed something marks the page modified; the controls
        // below are refreshed whatever the outcome.
        modified();
    } else {
        ::MessageBox(m_hWnd, text(kDeviceSameConfig).c_str(), caption.c_str(),
                     MB_OK | MB_ICONINFORMATION);
    }
    if (sheet) {
        sheet->EnableWindow(TRUE);
    }
    // Disabling the sheet can take the keyboard focus away, so the page takes it back once the
    // sheet is enabled.
    SetFocus();
    refreshControls();
    redraw();
}

void CDevice::OnSupportContacts() {
    CallUrlJump(1);
}

} // namespace orvia::panel
