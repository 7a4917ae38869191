/*
 * Turns text ids into strings and gives dialogs their fonts and positions, both read from one
 * language INI. The reader and its loaded flag sit in a single function-local static shared by the
 * functions below. InitIniFile has to succeed before that INI is used: until then LoadText answers
 * with the table's defaults and ApplyDialogLayout returns 0. Loading replaces the reader, so it
 * must not overlap with a lookup on another thread.
 */
#include "scan/scansource/texts.h"

#include "common/ResIni.h"

#include <dlfcn.h>
#include <filesystem>
#include <memory>

namespace orvia::scan {

// LoadText searches this table from the top, so rows need no order, but of two rows with the same
// id only the first would be found. A new row needs kModuleTextCount raised with it: too many rows
// do not compile, while too few leave zeroed rows with id 0 and a null key.
const ModuleText kModuleTexts[kModuleTextCount] = {
    {1, "IDS_MANUFACTURER", nullptr},
    {2, "IDS_PRODUCTFAMILY", nullptr},
    {3, "IDS_PRODUCTNAME", "Orvalis"},
    {1001, "IDS_PAPERLETTER", "Letter (8.5\" x 11\")"},
    {1002, "IDS_PAPERA4", "A4 (210mm x 297mm)"},
    {1003, "IDS_PAPERLEGAL", "Legal (8.5\" x 14\")"},
    {1004, "IDS_PAPERUSER", "User Define"},
    {501, "IDS_FMTRESO", "%d dpi"},
    {10001, "IDS_UITITLE", nullptr},
    {10101, "IDS_FRMPREVIEW", "Preview"},
    {10201, "IDS_FRMSCANMODE", "Scan Mode"},
    {10301, "IDS_RADTEXT", "Blac&k/White"},
    {10302, "IDS_RADHALFTONE", "B&/W Graphic (Halftone)"},
    {10303, "IDS_RADGRAYSCALE", "Gra&yscale"},
    {10304, "IDS_RADCOLOR", "C&olor"},
    {10401, "IDS_LBLBRIGHTNESS", "&Brightness:"},
    {10402, "IDS_LBLDARK", "Dark"},
    {10403, "IDS_LBLLIGHT", "Light"},
    {10501, "IDS_LBLCONTRAST", "Contr&ast:"},
    {10502, "IDS_LBLLOW", "Low"},
    {10503, "IDS_LBLHIGH", "High"},
    {10601, "IDS_LBLRESOLUTION", "&Resolution:"},
    {10701, "IDS_LBLPAPERSIZE", "Scan Si&ze"},
    {10801, "IDS_FRMUNIT", "Unit"},
    {10802, "IDS_RADMM", "&mm"},
    {10803, "IDS_RADINCH", "&inch"},
    {10901, "IDS_FRMSCANAREA", "Scan Area"},
    {10902, "IDS_LBLLEFT", "&Left:"},
    {10903, "IDS_LBLWIDTH", "&Width:"},
    {10904, "IDS_LBLTOP", "&Top:"},
    {10905, "IDS_LBLHEIGHT", "Hei&ght:"},
    {11001, "IDS_LBLTARGET", "Target Device:"},
    {11002, "IDS_BTNSELECT", "S&elect..."},
    {11101, "IDS_LBLSCANSIZE", "Scan file size:"},
    {11201, "IDS_BTNHELP", "&Help"},
    {11202, "IDS_BTNDEFAULT", "&Default"},
    {11203, "IDS_BTNAPPLY", "Appl&y"},
    {11204, "IDS_BTNPREVIEW", "Pre&view"},
    {11205, "IDS_BTNSCAN", "&Scan"},
    {11206, "IDS_BTNCLOSE", "&Close"},
    {11207, "IDS_BTNOK", "&OK"},
    {20001, "IDS_LBLOFFLINE1", "The connection with the unit failed."},
    {20002, "IDS_LBLOFFLINE2", "1. Check that the unit is ON."},
    {20003, "IDS_LBLOFFLINE3", "2. Check the connection between the unit and PC."},
    {20004, "IDS_LBLOFFLINE4",
     "3. If you wish to change the target device, select 'Device Select'."},
    {20005, "IDS_LBLOFFLINE5",
     "4. IP Address of the unit might be changed.\n    If you wish to search it automatically, "
     "select 'IP Change' and retry."},
    {20008, "IDS_BTNSELDEV", "&Device Select..."},
    {20009, "IDS_BTNIPCHG", "&IP Change..."},
    {15001, "IDS_PRGTITLE", "Scanning in Progress..."},
    {15002, "IDS_PRGCANCELBTN", "Cancel"},
    {31010, "IDS_MBOX_DUALSTART_TITLE", "Arventa Orvalis"},
    {31011, "IDS_MBOX_DUALSTART_MSG",
     "The Scanner driver is already being used in another application. "},
    {31020, "IDS_MBOX_ERROR_TITLE", "Arventa Orvalis"},
    {31021, "IDS_MBOX_ERROR_MEM_LOW_MSG",
     "There is not enough memory. \nPlease make smaller the scanning size or resolution "
     "setting, and then retry."},
    {31022, "IDS_MBOX_ERROR_COMM_ERR_MSG",
     "Communication error has occurred. \nCheck the device is power on and connected "
     "correctly. "},
    {31023, "IDS_MBOX_ERROR_DEV_ERROR_MSG",
     "Device is in error status. \nPlease recover the device error."},
    {31024, "IDS_MBOX_ERROR_DEV_BUSY_MSG",
     "Device is busy. \nPlease wait a minute, and then retry."},
    {31025, "IDS_MBOX_ERROR_CHECK_STATWATCH_MSG",
     "Device is error or communication error has occurred. \nConfirm the device's status from "
     "Arventa Device Monitor application. "},
    {31026, "IDS_MBOX_ERROR_NO_DOCUMENT_MSG",
     "There is no document in ADF. \nPlease set the document in ADF, and press OK."},
    {31027, "IDS_MBOX_ERROR_SUPPORT_MSG",
     "The selected scan parameters are not supported.\nPlease change scan parameters."},
    {31028, "IDS_MBOX_ERROR_IMAGE_TYPE_MSG",
     "The image type which is selected is not supported.\nPlease change image type "
     "selection."},
    {31029, "IDS_MBOX_WARN_SUSPEND_MODE", "TWAIN Driver cannot enter suspend mode."},
};

namespace {

struct Language {
    std::unique_ptr<CResIni> ini;
    // True only after a file has been read, which implies that ini is set; readers therefore test
    // this flag alone before they use the pointer.
    bool loaded{false};
};

Language& language() {
    static Language l;
    return l;
}

} // namespace

std::string GetModuleIniPath() {
    Dl_info info{};
    // Asking for the address of a function of this module yields the file that holds this code,
    // which is not the host program's file when the module is a shared library.
    if (dladdr(reinterpret_cast<void*>(&GetModuleIniPath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::filesystem::path p(info.dli_fname);
    // stem() drops only the last extension, so a file "source.ds.so" gives "source.ds.INI". The
    // upper-case extension matters on case-sensitive file systems.
    return (p.parent_path() / p.stem()).string() + ".INI";
}

void InitIniFile(const std::string& path) {
    Language& l = language();
    // A fresh reader replaces the earlier one, so a reload that fails leaves no old texts behind;
    // lookups go back to the defaults.
    l.ini = std::make_unique<CResIni>();
    l.loaded =
        !path.empty() && std::filesystem::exists(path) && l.ini->InitIniFile(path.c_str()) == 0;
}

std::string LoadText(UINT id) {
    for (const ModuleText& t : kModuleTexts) {
        if (t.id != id) {
            continue;
        }
        // Rows without a default give an empty string here, because building a std::string from
        // null is undefined.
        std::string fallback = t.text ? t.text : "";
        Language& l = language();
        if (!l.loaded) {
            // Defaults already contain real line feeds and can skip the conversion below.
            return fallback;
        }
        char buffer[1024] = {};
        l.ini->GetIniString("Message", t.key, fallback.c_str(), buffer, sizeof(buffer));
        // The INI writes a line break as the two characters "\n".
        std::string text = buffer;
        // Each turn puts one character in place of two, and a line feed cannot form a new match,
        // so the loop ends.
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) {
            text.replace(at, 2, "\n");
        }
        return text;
    }
    return {};
}

int ApplyDialogLayout(const _res_def* font, CFont* fontObject, const _res_def* dialog,
                      const _res_def* controls, int count, CDialog* window) {
    Language& l = language();
    if (!l.loaded || window == nullptr) {
        return 0;
    }
    CFont* made = nullptr;
    // The font counts only if the INI gave one and it has a real handle. Otherwise made stays
    // null, and the calls below get a null font with a count of 0. This step comes before the
    // dialog check, so fontObject may be filled even when 0 is returned.
    if (font != nullptr && fontObject != nullptr && l.ini->GetDlgFont(*font, fontObject) &&
        fontObject->m_hObject != nullptr) {
        made = fontObject;
    }
    if (dialog == nullptr) {
        return 0;
    }
    int result = l.ini->SetDlgMain(*dialog, made, made ? 1 : 0, window);
    // Only a result of 1 goes on to the controls; with a count of 0 that 1 is also the final
    // result.
    if (result != 1) {
        return result;
    }
    for (int i = 0; i < count; ++i) {
        result = l.ini->SetDlgCtrl(controls[i], made, made ? 1 : 0, window);
        if (result == 0) {
            break;
        }
    }
    return result;
}

} // namespace orvia::scan
