// Combo and list helpers the pages share, and the display names of papers: value lists and
// string tables into combos, selection by item data, paper names with their sizes, and the
// output-paper combo with the papers the layout allows.
#pragma once

#include "driver/include/drvdevmode.h"
#include "driver/ui/panel/core/feature_tests.h"
#include "driver/ui/panel/core/kinsoku.h"
#include "driver/ui/panel/core/model_binding.h"
#include "platform/mfc/mfc.h"

#include <cstdint>
#include <string>

namespace orvia::panel {

class CUserPaper;

// One entry of a combo table: a string id and its item data.
#pragma pack(push, 4)
struct COMBOTABLEENTRY {
    std::uint32_t stringId;
    std::uint32_t reserved1;
    std::uint32_t data;
    std::uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(COMBOTABLEENTRY) == 16 && offsetof(COMBOTABLEENTRY, data) == 8);

// Every value not prohibited, with its text and the value as item data. False without a combo.
// With a model item (22 media types, 24 paper sources), a value whose string the resources lack
// shows the model's own name.
bool FillComboFromList(HINSTANCE resources, CComboBox* combo, const KINSOKUVALUE* list,
                       const SpecBinding* b = nullptr, int item = 0);
bool FillComboFromTable(HINSTANCE resources, CComboBox* combo, const COMBOTABLEENTRY* table,
                        int count);
// Selects the first item whose data is the value; false when there is none.
bool SelectComboByData(CComboBox* combo, long value);
bool SelectListByData(CListBox* list, long value);
// The selection's item data; -1 without a selection.
long GetComboSelData(const CComboBox* combo);
long GetListSelData(const CListBox* list);

// Registers `window` as a tool of the tool-tip control. `text` is a text, or MAKEINTRESOURCE of a
// string id whose localised text (left in `out`) is shown; without one the control is given
// the id with the resource module. The control's answer.
LRESULT AddToolTip(HINSTANCE resources, HWND toolTip, HWND window, const char* text,
                   std::string& out);
// An ANSI text (UTF-8 on this system) as a CString; empty for null.
void AnsiToCString(CString& out, const char* text);
// Folder (with its separator) and file name of a path.
void SplitPathName(const std::string& path, std::string& folder, std::string& file);

// The paper's name and, where both sides are known, its size in its own unit ("A4   210.0 x
// 297.0 mm"), with a decimal point.
void BuildPaperSizeName(std::string& text, HINSTANCE resources, const SpecBinding* b,
                        const CUserPaper* users, int paperId);
// The paper's name alone; "Custom Paper" for one the model and the user do not know.
// The display name of a media type (item 22) or paper source (item 24) value: the resource
// string its value list names, else the name the model's own data carries.
std::string ModelValueName(HINSTANCE resources, const SpecBinding* b, int item, int value,
                           UINT stringId);
void LoadPaperSizeName(std::string& text, HINSTANCE resources, const SpecBinding* b, int paperId,
                       const CUserPaper* users);
// The output-paper combo: "Same as Paper Size" (data 0) when asked for and the paper is within
// the limits, then every listed paper the layout, the orientation and the duplex units allow.
bool FillPaperSizeCombo(HINSTANCE resources, CComboBox* combo, const SpecBinding* b,
                        const DRVDEVMODEW* dm, const KINSOKUVALUE* list, const CUserPaper* users,
                        bool sameAsPaper, const FeatureContext* context);

} // namespace orvia::panel
