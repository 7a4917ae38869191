/*
 * Fills combo and list boxes with localised texts and finds entries again by their item data, and
 * builds the display names of papers. A fill empties the combo first, so a selection has to be set
 * after it. Names come from the resources, from the model's records through querySpec, or from the
 * user's own papers, split at kFirstUserPaperId. FillPaperSizeCombo brings these together: it
 * drops the listed papers that the devmode's layout rules out, names the others and stores their
 * ids as item data.
 */
#include "driver/ui/panel/pages/paper_controls.h"

#include "driver/ui/panel/core/paper_model.h"
#include "driver/ui/panel/core/user_paper.h"
#include "driver/ui/panel/pages/decimal_text.h"
#include "driver/ui/panel/pages/localize.h"
#include "platform/base/text.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace orvia::panel {

namespace {

constexpr UINT kStringInches = 4003;
constexpr UINT kStringMillimetres = 4004;
constexpr UINT kStringSizeFormat = 6312; // "   %s x %s %s"
constexpr UINT kStringSameAsPaper = 7998;
constexpr UINT kStringCustomPaper = 8100;

// Callers test the result for empty to decide whether to fall back on the model's own data.
std::string text(HINSTANCE resources, UINT id) {
    std::string t;
    CLocalize(resources).LoadString(id, t);
    // A text is at most 256 characters, as the pages load them.
    t.resize(base::truncatedUtf8Length(t, 255));
    return t;
}

// Fixed decimals with a decimal point whatever the process locale.
std::string fixed(double v, int decimals) {
    // The model's 16-bit sizes reach at most 6553.5, far below 32 characters. to_chars writes no
    // terminator, so the string has to end at r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// The size text: each "%s" of the translator's text is filled as a plain text, in order (the
// text is never used as a format).
std::string sizeText(HINSTANCE resources, double width, double length, bool metric) {
    // Millimetres get one decimal and inches two, as in 210.0 and 8.50.
    const int decimals = metric ? 1 : 2;
    const std::string parts[3] = {fixed(width, decimals), fixed(length, decimals),
                                  text(resources, metric ? kStringMillimetres : kStringInches)};
    std::string format = text(resources, kStringSizeFormat), out;
    std::size_t n = 0, from = 0;
    // The search runs over the format and not over the output, so a "%s" inside an inserted part
    // is not filled again. A fourth "%s" stays in the text as it is, and a format with fewer drops
    // the last parts.
    for (auto at = format.find("%s"); at != std::string::npos && n < 3;
         at = format.find("%s", from)) {
        out += format.substr(from, at - from) + parts[n++];
        from = at + 2;
    }
    return out + format.substr(from);
}

// Copies the bytes because the fields are read out of byte vectors, where a cast pointer could be
// misaligned.
std::uint16_t u16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

bool FillComboFromList(HINSTANCE resources, CComboBox* combo, const KINSOKUVALUE* list,
                       const SpecBinding* b, int item) {
    if (!combo)
        return false;
    combo->ResetContent();
    for (const KINSOKUVALUE* v = list; v; v = v->next) {
        // Skipped values make combo positions differ from list positions, which is why the value
        // travels as item data.
        if (v->prohibited)
            continue;
        const std::string name = b && item ? ModelValueName(resources, b, item, v->value, v->param1)
                                           : text(resources, v->param1);
        const int at = combo->AddString(name.c_str());
        // The returned index has to be used, since a sorted combo can insert the text anywhere; a
        // negative one means the add failed. Bit 15 of the value counts as its sign, so 0x8001 is
        // stored as -32767.
        if (at >= 0)
            combo->SetItemData(at, DWORD_PTR(long(std::int16_t(v->value))));
    }
    return true;
}

bool FillComboFromTable(HINSTANCE resources, CComboBox* combo, const COMBOTABLEENTRY* table,
                        int count) {
    if (!combo)
        return false;
    combo->ResetContent();
    // A null table leaves the combo empty and still counts as success.
    for (int i = 0; table && i < count; ++i) {
        const int at = combo->AddString(text(resources, table[i].stringId).c_str());
        if (at >= 0)
            combo->SetItemData(at, table[i].data);
    }
    return true;
}

// Without a match the current selection stays as it was, so the caller has to act on false.
bool SelectComboByData(CComboBox* combo, long value) {
    if (!combo)
        return false;
    for (int i = 0, n = combo->GetCount(); i < n; ++i)
        if (long(combo->GetItemData(i)) == value) {
            combo->SetCurSel(i);
            return true;
        }
    return false;
}

bool SelectListByData(CListBox* list, long value) {
    if (!list)
        return false;
    for (int i = 0, n = list->GetCount(); i < n; ++i)
        if (long(list->GetItemData(i)) == value) {
            list->SetCurSel(i);
            return true;
        }
    return false;
}

// A null combo is answered like one without a selection.
long GetComboSelData(const CComboBox* combo) {
    const int at = combo ? combo->GetCurSel() : CB_ERR;
    return at < 0 ? CB_ERR : long(combo->GetItemData(at));
}

long GetListSelData(const CListBox* list) {
    const int at = list ? list->GetCurSel() : LB_ERR;
    return at < 0 ? LB_ERR : long(list->GetItemData(at));
}

LRESULT AddToolTip(HINSTANCE resources, HWND toolTip, HWND window, const char* text,
                   std::string& out) {
    TOOLINFO info{};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId a window handle instead of a number, and TTF_SUBCLASS lets the
    // control watch that window's mouse messages itself, so nobody has to relay them.
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = window ? GetParent(window) : nullptr;
    info.uId = reinterpret_cast<UINT_PTR>(window);
    info.hinst = resources;
    info.lpszText = const_cast<LPSTR>(text);
    // A pointer value below 65536 is a string id and must not be read as text.
    if (text && IS_INTRESOURCE(text)) {
        CLocalize(resources).LoadString(UINT(reinterpret_cast<std::uintptr_t>(text)), out);
        if (!out.empty())
            info.lpszText = out.data();
    }
    return ::SendMessage(toolTip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info));
}

void AnsiToCString(CString& out, const char* text) {
    out = text ? text : "";
}

// "C:\dir\a.txt" gives "C:\dir\" and "a.txt", and "C:a.txt" gives "C:" and "a.txt". A path without
// any separator is all file name.
void SplitPathName(const std::string& path, std::string& folder, std::string& file) {
    const auto cut = path.find_last_of("/\\:");
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    file = cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// A model paper's display name: the resource string its record names; a model without that
// string shows the paper's own name from its data (item 20, info 6: the name at +4).
std::string modelPaperName(HINSTANCE resources, const SpecBinding* b, int paperId,
                           std::uint16_t stringId) {
    std::string name = stringId ? text(resources, stringId) : std::string();
    std::vector<std::uint8_t> r;
    // The record must hold 4 bytes and a 32-byte name. A name that fills its field has no
    // terminator, hence strnlen.
    if (name.empty() && querySpec(b, 20, paperId, 6, r) == 0 && r.size() >= 36) {
        const char* at = reinterpret_cast<const char*>(r.data() + 4);
        name.assign(at, strnlen(at, 32));
    }
    return name;
}

// The name of an option unit's tray from its own data: item 26 answers a name record (info 4:
// the name at +4) per tray in the order of its tray records (info 8: the tray id first).
std::string optionTrayName(const SpecBinding* b, int tray) {
    std::vector<std::uint8_t> ids, names;
    constexpr std::size_t kIdRecord = 8, kNameRecord = 36;
    if (querySpec(b, 26, 0, 8, ids) != 0 || querySpec(b, 26, 0, 4, names) != 0)
        return {};
    // The two answers are matched by index alone: a tray id found in record 2, at byte 16, has its
    // name at byte 2 * 36 + 4 = 76. An incomplete last record is ignored.
    for (std::size_t i = 0; (i + 1) * kIdRecord <= ids.size(); ++i) {
        if (u16(ids.data() + i * kIdRecord) != tray || (i + 1) * kNameRecord > names.size())
            continue;
        const char* at = reinterpret_cast<const char*>(names.data() + i * kNameRecord + 4);
        return std::string(at, strnlen(at, 32));
    }
    return {};
}

} // namespace

// Tries the resource string, then the item's record, then for item 24 the option trays; an empty
// result means that none of them had a name.
std::string ModelValueName(HINSTANCE resources, const SpecBinding* b, int item, int value,
                           UINT stringId) {
    std::string name = stringId ? text(resources, stringId) : std::string();
    std::vector<std::uint8_t> r;
    if (name.empty() && querySpec(b, item, value, 4, r) == 0 && r.size() >= 36) {
        const char* at = reinterpret_cast<const char*>(r.data() + 4);
        name.assign(at, strnlen(at, 32));
    }
    // The trays of option units are paper sources the source list (item 24) does not hold.
    if (name.empty() && item == 24)
        name = optionTrayName(b, value);
    return name;
}

void BuildPaperSizeName(std::string& out, HINSTANCE resources, const SpecBinding* b,
                        const CUserPaper* users, int paperId) {
    out.clear();
    double width = 0, length = 0;
    bool metric = false;
    if (paperId < kFirstUserPaperId) {
        std::vector<std::uint8_t> r;
        // The name stays empty here, and FillPaperSizeCombo leaves such a paper out.
        if (querySpec(b, 20, paperId, 4, r) != 0 || r.size() < 16)
            return;
        out = modelPaperName(resources, b, paperId, u16(r.data() + 2));
        // Unit 2 reads tenths of a millimetre, so 2100 gives 210.0; otherwise the sides are in
        // 1/600 inch, so 5100 gives 8.50.
        metric = u16(r.data() + 4) == 2;
        width = metric ? u16(r.data() + 8) / 10.0 : u16(r.data() + 12) / 600.0;
        length = metric ? u16(r.data() + 10) / 10.0 : u16(r.data() + 14) / 600.0;
    } else {
        const USERPAPERENTRY* e = users ? users->FindById(std::uint16_t(paperId)) : nullptr;
        if (!e)
            return;
        out.assign(e->name, strnlen(e->name, sizeof e->name));
        // User papers keep inches in hundredths, unlike the model's 1/600: 850 gives 8.50.
        metric = e->unit != 0;
        width = metric ? e->widthMm10 / 10.0 : e->widthIn100 / 100.0;
        length = metric ? e->lengthMm10 / 10.0 : e->lengthIn100 / 100.0;
    }
    if (width > 0 && length > 0)
        out += sizeText(resources, width, length, metric);
}

void LoadPaperSizeName(std::string& out, HINSTANCE resources, const SpecBinding* b, int paperId,
                       const CUserPaper* users) {
    out.clear();
    std::vector<std::uint8_t> r;
    const USERPAPERENTRY* e =
        paperId >= kFirstUserPaperId && users ? users->FindById(std::uint16_t(paperId)) : nullptr;
    // Only the string id at +2 is needed, so 4 bytes are enough. A paper that cannot be found gets
    // the custom paper text, where BuildPaperSizeName leaves the name empty.
    if (paperId < kFirstUserPaperId && querySpec(b, 20, paperId, 3, r) == 0 && r.size() >= 4)
        out = modelPaperName(resources, b, paperId, u16(r.data() + 2));
    else if (e)
        out.assign(e->name, strnlen(e->name, sizeof e->name));
    else
        out = text(resources, kStringCustomPaper);
}

bool FillPaperSizeCombo(HINSTANCE resources, CComboBox* combo, const SpecBinding* b,
                        const DRVDEVMODEW* dm, const KINSOKUVALUE* list, const CUserPaper* users,
                        bool sameAsPaper, const FeatureContext* context) {
    if (!combo)
        return false;
    combo->ResetContent();
    // The combo has already been emptied when this fails.
    if (!b || !dm)
        return false;
    // Without a context both ways of duplex printing count as available.
    const bool automatic = context ? IsDuplexAvailable(*context) : true;
    const bool manual = context ? IsDuplexOptionAvailable(*context) : true;
    if (!IsPaperSizeOverLimit(b, dm->dm.dmPaperSize) && sameAsPaper) {
        const int at = combo->AddString(text(resources, kStringSameAsPaper).c_str());
        if (at >= 0)
            combo->SetItemData(at, 0);
    }
    const std::u16string separator = UserDecimalSeparator();
    const int layout = dm->priv.wLayout;
    for (const KINSOKUVALUE* v = list; v; v = v->next) {
        // The layout flags of the paper (byte 76) and its duplex flags (byte 56).
        std::uint8_t record[160] = {};
        // The record starts zeroed, so a paper whose flags are not filled in fails the tests for
        // layout 2 and for wRotate180, yet passes the one for layout 1.
        GetPaperGeometry(b, users, v->value, record);
        const std::uint8_t layoutFlags = record[76], duplexFlags = record[56];
        if (layout == 1 && (layoutFlags & 0x8))
            continue;
        // Layout 2 needs flag 0x2 and a duplex way that both the paper and the device offer:
        // duplex flags of 0x2 alone pass only when manual is true.
        if (layout == 2 && (!(layoutFlags & 0x2) || !(((duplexFlags & 0x1) && automatic) ||
                                                      ((duplexFlags & 0x2) && manual))))
            continue;
        if (dm->priv.wRotate180 == 1 && !(layoutFlags & 0x1))
            continue;
        if (IsPaperSizeOverLimit(b, v->value))
            continue;
        std::string name;
        BuildPaperSizeName(name, resources, b, users, v->value);
        if (name.empty())
            continue;
        // The name was built with a decimal point; only the shown text takes the user's separator.
        const std::string shown =
            base::utf16ToUtf8(LocalizeDecimalPoint(base::utf8ToUtf16(name), separator));
        const int at = combo->AddString(shown.c_str());
        if (at >= 0)
            combo->SetItemData(at, v->value);
    }
    return true;
}

} // namespace orvia::panel
