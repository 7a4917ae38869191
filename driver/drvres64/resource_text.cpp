// The strings and the dialog templates from the module's text data. Texts carry the language
// files' escapes; each dialog's controls are laid out in rows, in their tab order, inside the
// template's size (the positions are this module's own).
#include "driver/drvres64/resource_tables.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

// Turns two embedded texts into the string table and the dialog templates that Windows resources
// would otherwise supply. The first call for either table builds both: string lines become id and
// text pairs, while dialog lines are grouped into blocks, split into words, matched against a
// table of control kinds and given positions. The finished entries point into storage held by the
// same object, so that object must stay in place and its containers must not drop elements. Lines
// that are too short or name an unknown control are passed over, but an id that doesn't start with
// a number makes the conversion throw.
extern const std::span<const unsigned char> kDrvresStrings;
extern const std::span<const unsigned char> kDrvresDialogs;

namespace orvia::drvres {

namespace {

// Styles this module's templates use beyond the layer's own names.
constexpr DWORD kContextHelp = 0x2000;   // DS_CONTEXTHELP: the caption's question-mark button
constexpr DWORD kSysModal = 0x0002;      // DS_SYSMODAL
constexpr DWORD kPushLike = 0x1000;      // BS_PUSHLIKE
constexpr DWORD kIconButton = 0x0040;    // BS_ICON
// The same number as kContextHelp without a clash: the low 16 bits of a style are read by the
// window's own class, so the one is only for buttons and the other only for dialogs.
constexpr DWORD kMultiLine = 0x2000;     // BS_MULTILINE
// The SS_ values here and in the next two lines are types sharing the low bits, not flags, so a
// static control takes just one of them.
constexpr DWORD kStaticIcon = 0x0003;    // SS_ICON
constexpr DWORD kStaticFrame = 0x0007;   // SS_BLACKFRAME
constexpr DWORD kStaticPicture = 0x000E; // SS_BITMAP
constexpr DWORD kOwnerDrawButton = 0x000B;
constexpr DWORD kOwnerDrawFixed = 0x0010; // CBS_ and LBS_OWNERDRAWFIXED
// LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS and LBS_USETABSTOPS: a list drawing its tab-separated
// columns itself.
constexpr DWORD kColumnList = 0x0020 | 0x0040 | 0x0080;
constexpr DWORD kVertical = 1; // SBS_VERT
constexpr const char* kScrollBar = "ScrollBar";
// The preview column's width in dialog units (the panel is 260 pixels wide).
constexpr short kPreviewColumn = 150;

// A view of the embedded bytes, not a copy; the length comes from the span, so no terminating null
// is needed.
std::string_view textOf(std::span<const unsigned char> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// Splits at newlines, dropping empty lines and those starting with '#'. A last line without a
// newline still counts. The results are views into the given text, which must outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// What a control word in the dialog text stands for: window class, style bits and default size in
// dialog units.
struct Kind {
    const char* token;
    const char* className;
    DWORD style;
    short cx, cy;
    bool fullRow; // takes a row of its own
};

// A cx of 0 on a full-row kind is never used, as the row's width replaces it. A cy of 80 marks a
// drop-down for addDialog(), so another kind given that height would be laid out as one.
const Kind kKinds[] = {
    {"label", WC_STATIC, 0, 96, 10, false},
    {"button", WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 76, 14, false},
    {"defbutton", WC_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 14, false},
    {"check", WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, 140, 10, false},
    {"radio", WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP, 120, 10, false},
    // Drawn as a push button with its picture above its text, broken over lines.
    {"iconradio", WC_BUTTON, BS_AUTORADIOBUTTON | kPushLike | kIconButton | kMultiLine | WS_TABSTOP,
     32, 32, false},
    {"iconbutton", WC_BUTTON, BS_PUSHBUTTON | kIconButton | WS_TABSTOP, 20, 20, false},
    {"ownerbutton", WC_BUTTON, kOwnerDrawButton | WS_TABSTOP, 60, 40, false},
    {"group", WC_BUTTON, BS_GROUPBOX, 0, 10, true},
    {"dropdown", WC_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 120, 80, false},
    {"ownerdropdown", WC_COMBOBOX, CBS_DROPDOWNLIST | kOwnerDrawFixed | WS_VSCROLL | WS_TABSTOP,
     120, 80, false},
    {"edit", WC_EDIT, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 100, 12, false},
    {"numedit", WC_EDIT, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 12, false},
    {"numpassword", WC_EDIT, ES_NUMBER | ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60,
     12, false},
    {"multiedit", WC_EDIT, ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 36, true},
    {"readonlyedit", WC_EDIT, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER, 0, 48, true},
    {"spin", UPDOWN_CLASS, 0, 10, 12, false},
    {"trackbar", TRACKBAR_CLASS, WS_TABSTOP, 160, 16, false},
    {"separator", WC_STATIC, SS_ETCHEDHORZ, 0, 2, true},
    {"frame", WC_STATIC, kStaticFrame, 60, 40, false},
    {"sunkenframe", WC_STATIC, kStaticFrame | SS_SUNKEN, 60, 40, false},
    {"picture", WC_STATIC, kStaticPicture, 60, 40, false},
    {"icon", WC_STATIC, kStaticIcon, 21, 20, false},
    {"listbox", WC_LISTBOX, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 48, true},
    {"sortedlist", WC_LISTBOX, LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 48,
     true},
    {"columnlist", WC_LISTBOX, LBS_NOTIFY | kColumnList | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0,
     48, true},
    {"ownerlist", WC_LISTBOX, LBS_NOTIFY | kOwnerDrawFixed | WS_VSCROLL | WS_BORDER, 0, 48, true},
    {"vscroll", kScrollBar, kVertical, 10, 40, false},
    {"hscroll", kScrollBar, 0, 0, 10, true},
    // The settings preview: a column of its own on the left, the rows beside it.
    {"preview", WC_STATIC, 0, kPreviewColumn, 0, false},
};

// Null for an unknown word, which makes addDialog() skip the control. Otherwise the pointer is
// into the constant table and stays valid.
const Kind* kindOf(std::string_view token) {
    for (const Kind& k : kKinds)
        if (token == k.token)
            return &k;
    return nullptr;
}

// The word must match exactly; an unknown one gives 0. Each known style includes DS_SETFONT, which
// goes with the font face and size that addDialog() sets.
DWORD styleOf(std::string_view token, bool* shown) {
    const DWORD font = DS_SETFONT | DS_3DLOOK;
    const DWORD modal = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | font;
    *shown = false;
    if (token == "page")
        return WS_CHILD | WS_DISABLED | WS_CAPTION | font;
    if (token == "modal")
        return modal;
    if (token == "modal+help")
        return modal | kContextHelp;
    // Without WS_SYSMENU the caption has no close button, unlike "modal".
    if (token == "plainmodal")
        return WS_POPUP | WS_CAPTION | DS_MODALFRAME | font;
    if (token == "systemmodal")
        return WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | kSysModal | font;
    return 0;
}

// The words of a line; a quoted word keeps its escapes for unescape().
std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        if (at >= line.size())
            break;
        std::string word;
        // The opening quote stays in the word as a mark that it is text, and callers drop it with
        // substr(1). The closing quote is left out.
        if (line[at] == '"') {
            word.push_back('"');
            ++at;
            while (at < line.size() && line[at] != '"') {
                // A backslash is copied together with the character after it, so an escaped quote
                // doesn't end the word: "a\"b" gives one word, not two.
                if (line[at] == '\\' && at + 1 < line.size())
                    word.push_back(line[at++]);
                word.push_back(line[at++]);
            }
            ++at;
        } else {
            while (at < line.size() && line[at] != ' ')
                word.push_back(line[at++]);
        }
        words.push_back(std::move(word));
    }
    return words;
}

struct Tables {
    std::deque<std::string> texts; // stable addresses for the tables' pointers
    std::vector<StringResource> strings;
    // A deque for the same reason as texts: dialogResources holds the address of each element,
    // which growing a vector would move.
    std::deque<DialogTemplate> dialogs;
    std::vector<DialogResource> dialogResources;

    // Takes over the text and returns a pointer that is good for as long as this object lives.
    const char* keep(std::string text) { return texts.emplace_back(std::move(text)).c_str(); }

    Tables() {
        for (std::string_view line : linesOf(textOf(kDrvresStrings))) {
            // The first real tab ends the id. Tabs inside the text are written as escapes and only
            // become tabs in unescape(), after the split.
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos)
                continue;
            const UINT id = UINT(std::stoul(std::string(line.substr(0, tab))));
            strings.push_back({id, keep(unescape(line.substr(tab + 1)))});
        }
        // A dialog's lines first: whether it has a preview decides where its rows start.
        std::vector<std::vector<std::string_view>> blocks;
        for (std::string_view line : linesOf(textOf(kDrvresDialogs))) {
            if (line.starts_with("dialog "))
                blocks.emplace_back();
            // Lines ahead of the first "dialog " line belong to no block and are dropped.
            if (!blocks.empty())
                blocks.back().push_back(line);
        }
        for (const auto& block : blocks)
            addDialog(block);
    }

    // The first line reads: dialog, id, size and position, style, an optional "shown", an optional
    // quoted caption. Each further line is a control: id, kind, then options.
    void addDialog(const std::vector<std::string_view>& lines) {
        const std::vector<std::string> head = wordsOf(lines.front());
        if (head.size() < 4)
            return;
        DialogTemplate& d = dialogs.emplace_back();
        const UINT id = UINT(std::stoul(head[1]));
        int cx = 0, cy = 0, px = 0, py = 0;
        // Without the "@" part the position stays 0,0: "200x100" sets only cx and cy.
        std::sscanf(head[2].c_str(), "%dx%d@%d,%d", &cx, &cy, &px, &py);
        bool shown = false;
        std::size_t at = 3;
        d.style = styleOf(head[at++], &shown);
        if (at < head.size() && head[at] == "shown") {
            d.style |= WS_VISIBLE;
            ++at;
        }
        d.x = short(px);
        d.y = short(py);
        d.cx = short(cx);
        d.cy = short(cy);
        d.caption = keep(at < head.size() ? unescape(head[at].substr(1)) : "");
        d.fontFace = "MS Shell Dlg";
        d.pointSize = 8;
        dialogResources.push_back({id, &d});
        bool preview = false;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> w = wordsOf(lines[i]);
            preview = preview || (w.size() >= 2 && w[1] == "preview");
        }
        // With a preview the rows start at 7 + 150 + 6 = 163, wherever in the block the preview's
        // line stands.
        const short left = preview ? short(7 + kPreviewColumn + 6) : short(7);
        short x = left, y = 7, rowHeight = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> w = wordsOf(lines[i]);
            const Kind* kind = w.size() >= 2 ? kindOf(w[1]) : nullptr;
            if (!kind)
                continue;
            DialogItem item{};
            item.id = std::stoi(w[0]);
            item.className = kind->className;
            item.style = kind->style;
            item.text = "";
            int place[4] = {};
            bool placed = false;
            // Options may come in any order. A quoted word is literal text, while '#' and a number
            // puts a resource id in the text pointer. A place counts only if all four numbers were
            // read.
            for (std::size_t k = 2; k < w.size(); ++k) {
                if (w[k][0] == '@')
                    placed = std::sscanf(w[k].c_str(), "@%d,%d,%d,%d", &place[0], &place[1],
                                         &place[2], &place[3]) == 4;
                else if (w[k] == "hidden")
                    item.hidden = true;
                else if (w[k] == "disabled")
                    item.style |= WS_DISABLED;
                else if (w[k][0] == '"')
                    item.text = keep(unescape(w[k].substr(1)));
                else if (w[k][0] == '#')
                    item.text = MAKEINTRESOURCE(std::stoi(w[k].substr(1)));
            }
            // x, y and rowHeight are left alone here, so the rows carry on as if this control
            // weren't there.
            if (placed) {
                // A control of a template whose places matter (the Support page's banner
                // beside its texts): where the line says.
                item.x = short(place[0]);
                item.y = short(place[1]);
                item.cx = short(place[2]);
                item.cy = short(place[3]);
                d.items.push_back(item);
                continue;
            }
            if (w[1] == "preview") {
                // The panel sizes itself to its picture when the dialog opens.
                item.x = 7;
                item.y = 7;
                item.cx = kPreviewColumn;
                // Leaves 7 units above and below: a template 218 high gives a panel of 204. It is
                // never lower than 8.
                item.cy = short(std::max(8, cy - 14));
                d.items.push_back(item);
                continue;
            }
            // Rows: a control goes beside the one before while it fits.
            const short width = short(d.cx - 7 - left);
            const short ccx = kind->fullRow ? width : std::min<short>(kind->cx, width);
            // In a template 200 wide without a preview the limit is 193. Buttons of 76 go to x = 7
            // and x = 87; a third would start at 167 and end at 243, so it wraps to x = 7, with y
            // going from 7 to 7 + 14 + 3 = 24.
            if (kind->fullRow || x + ccx > d.cx - 7) {
                x = left;
                y = short(y + rowHeight + 3);
                rowHeight = 0;
            }
            item.x = x;
            const short visible = kind->cy == 80 ? short(12) : kind->cy; // a closed drop-down
            // Keeps the visible part 4 units clear of the bottom edge: in a template 100 high, a
            // button of 14 goes no lower than 82.
            item.y = std::min<short>(y, short(std::max(0, d.cy - visible - 4)));
            item.cx = ccx;
            // A drop-down list's height takes its list; none reaches past the template.
            item.cy = std::max<short>(8, std::min<short>(kind->cy, short(d.cy - item.y - 2)));
            x = short(x + ccx + 4);
            // Uses the closed height, so a drop-down pushes the next row down by 12 units, not by
            // the 80 that include its list.
            rowHeight = std::max(rowHeight, visible);
            if (kind->fullRow) {
                // Puts x past the right limit, so the next control starts a new row instead of
                // joining this one.
                x = short(d.cx);
            }
            d.items.push_back(item);
        }
    }
};

// Built on the first call and not changed afterwards, so the spans handed out stay valid. Being
// local to the function, it is ready even when another file's global asks for a table during
// start-up.
const Tables& tables() {
    static const Tables t;
    return t;
}

} // namespace

// \n, \r and \t become control characters; any other escaped character stands for itself, so \\n
// gives a backslash and an n. A lone backslash at the very end is kept.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char next = text[++i];
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    }
    return out;
}

std::span<const StringResource> stringTable() {
    return tables().strings;
}

std::span<const DialogResource> dialogTable() {
    return tables().dialogResources;
}

} // namespace orvia::drvres
