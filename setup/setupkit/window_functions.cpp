// What the script cannot do for itself in its wizard dialogs (their texts from the language
// file, a control enabled, an edit field's selection), and the default TWAIN source.
#include "platform/base/errors.h"
#include "platform/base/registry.h"
#include "platform/mfc/control_ids.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "platform/window/window.h"
#include "setup/setupkit/export_faults.h"
#include "setup/setupkit/setupkit.h"
#include "setup/setupkit/texts.h"

#include <cstring>
#include <string>
#include <vector>

using namespace orvia::setupkit;

namespace {

// Gives the script small services on its own dialogs and on the user's TWAIN settings. The dialog
// functions take a window and a control id, and skip a control that is not there.
// Orv_MyCtrlSetText looks the dialog up by name in dialogTexts() and fills its controls through
// setupkitText. Orv_SetTwainDefaultDS works on the registry alone, using setText and valueExists
// on a key it opens and closes itself.
constexpr const char* kTwainKey = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Twain";
constexpr const char* kDefaultSource = "Default Source";
// The Japanese source manager's name of the same value.
constexpr const char* kDefaultSourceJapanese = "\xE6\x97\xA2\xE5\xAE\x9A\xE3\x81\xAE\xE3\x82\xBD"
                                               "\xE3\x83\xBC\xE3\x82\xB9";
constexpr UINT kWizardTitle = 25030;

struct ControlText {
    int control;
    UINT text;
};

struct DialogTexts {
    const char* dialog;
    std::vector<ControlText> controls;
};

// Built on the first call and kept from then on. Names are compared with strcmp, so they must
// agree with the script's in case as well; a text id may serve several dialogs, as 25032 does.
const std::vector<DialogTexts>& dialogTexts() {
    static const std::vector<DialogTexts> table = {
        {"SelectModifyDialog", {{1057, 25031}, {1060, 25032}}},
        {"InstallTypeSelectDialog", {{1013, 25033}, {1016, 25034}, {1018, 25035}, {1015, 25032}}},
        {"SelectModelTypeDialog", {{1045, 25037}}},
        {"CheckInstallItemsDialog",
         {{1037, 25038},
          {1038, 25042},
          {1041, 25052},
          {1043, 25053},
          {1044, 25062},
          {1039, 25075}}},
    };
    return table;
}

bool setText(HKEY key, const char* name, const char* source) {
    // The size of a REG_SZ value includes its terminator: "abc" is stored as 4 bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(source),
                         DWORD(std::strlen(source) + 1)) == ERROR_SUCCESS;
}

// Asks for type and size without a data buffer, so the length of the value does not matter.
bool valueExists(HKEY key, const char* name) {
    DWORD type = 0, size = 0;
    return RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

} // namespace

extern "C" {

// Overwrites the first string value whose data contains `matchText`. If none could be set, the
// default source values are tried, but only where they already exist; no new value is created. The
// result is 1 when at least one value was written.
int Orv_SetTwainDefaultDS(const char* sourceName, const char* matchText) {
    return guarded([&]() -> int {
        if (!sourceName || !matchText) {
            return 0;
        }
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kTwainKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
            return 0;
        }
        int set = 0;
        for (DWORD i = 0; !set; ++i) {
            char name[256];
            DWORD nameSize = sizeof name, type = 0, size = 0;
            if (RegEnumValue(key, i, name, &nameSize, nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS) {
                break;
            }
            if (type != REG_SZ) {
                continue;
            }
            std::string data(size, '\0');
            // The first call replaced the buffer size with the length of the name it found, so the
            // full size has to be given again.
            nameSize = sizeof name;
            if (RegEnumValue(key, i, name, &nameSize, nullptr, &type,
                             reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
                continue;
            }
            // Cuts the text at its first zero, because the stored size usually counts the
            // terminator: "abc" arrives as 4 bytes and is cut to 3.
            data.resize(std::strlen(data.c_str()));
            if (data.find(matchText) != std::string::npos) {
                set = setText(key, name, sourceName) ? 1 : 0;
            }
        }
        if (!set) {
            // There is no break here: if both names exist, both are set.
            for (const char* name : {kDefaultSourceJapanese, kDefaultSource}) {
                if (valueExists(key, name) && setText(key, name, sourceName)) {
                    set = 1;
                }
            }
        }
        RegCloseKey(key);
        return set;
    });
}

// Returns 1 also when the dialog has no such control.
int Orv_EnableWindow(HWND dialog, int controlId, int enable) {
    return guarded([&]() -> int {
        if (HWND control = GetDlgItem(dialog, controlId)) {
            EnableWindow(control, enable ? TRUE : FALSE);
        }
        return 1;
    });
}

int Orv_GetISWindowSize(HWND) {
    return 1;
}

int Orv_MyCtrlSetText(HWND dialog, const char* dialogName) {
    return guarded([&]() -> int {
        // The title is set before the lookup, so it changes even for a dialog name the table does
        // not know, or a null one; both then end in the message box and 0.
        SetWindowText(dialog, setupkitText(kWizardTitle).c_str());
        for (const DialogTexts& d : dialogTexts()) {
            if (dialogName && std::strcmp(d.dialog, dialogName) == 0) {
                for (const ControlText& c : d.controls) {
                    if (HWND control = GetDlgItem(dialog, c.control)) {
                        SetWindowText(control, setupkitText(c.text).c_str());
                    }
                }
                return 1;
            }
        }
        MessageBox(nullptr, "Failed to set control text.", "Error", MB_OK);
        return 0;
    });
}

// The end comes before the start in the parameter list. Both are zero-based, either pointer may be
// null, and a missing control gives 0 for both.
int Orv_GetTextPos(HWND dialog, int controlId, int* end, int* start) {
    return guarded([&]() -> int {
        DWORD from = 0, to = 0;
        if (HWND edit = GetDlgItem(dialog, controlId)) {
            SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                        reinterpret_cast<LPARAM>(&to));
        }
        if (end) {
            *end = int(to);
        }
        if (start) {
            *start = int(from);
        }
        return 1;
    });
}

int Orv_SetTextPos(HWND dialog, int controlId, int first, int second) {
    return guarded([&]() -> int {
        if (HWND edit = GetDlgItem(dialog, controlId)) {
            // Positions count from 1 here, while EM_SETSEL counts from 0: 1 and 4 are sent as 0
            // and 3 and select the first three characters. Values from Orv_GetTextPos therefore
            // need 1 added before they are passed in.
            SendMessage(edit, EM_SETSEL, WPARAM(first - 1), LPARAM(second - 1));
        }
        return 1;
    });
}

} // extern "C"
