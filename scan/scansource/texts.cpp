#include "scan/scansource/texts.h"

#include "common/ResIni.h"

#include <dlfcn.h>
#include <filesystem>
#include <memory>

namespace orvia::scan {

const ModuleText kModuleTexts[kModuleTextCount] = {
    {1, "IDS_MANUFACTURER", nullptr},
    {2, "IDS_PRODUCTFAMILY", nullptr},
    {3, "IDS_PRODUCTNAME", nullptr},
    {1001, "IDS_PAPERLETTER", nullptr},
    {1002, "IDS_PAPERA4", nullptr},
    {1003, "IDS_PAPERLEGAL", nullptr},
    {1004, "IDS_PAPERUSER", nullptr},
    {501, "IDS_FMTRESO", nullptr},
    {10001, "IDS_UITITLE", nullptr},
    {10101, "IDS_FRMPREVIEW", nullptr},
    {10201, "IDS_FRMSCANMODE", nullptr},
    {10301, "IDS_RADTEXT", nullptr},
    {10302, "IDS_RADHALFTONE", nullptr},
    {10303, "IDS_RADGRAYSCALE", nullptr},
    {10304, "IDS_RADCOLOR", nullptr},
    {10401, "IDS_LBLBRIGHTNESS", nullptr},
    {10402, "IDS_LBLDARK", nullptr},
    {10403, "IDS_LBLLIGHT", nullptr},
    {10501, "IDS_LBLCONTRAST", nullptr},
    {10502, "IDS_LBLLOW", nullptr},
    {10503, "IDS_LBLHIGH", nullptr},
    {10601, "IDS_LBLRESOLUTION", nullptr},
    {10701, "IDS_LBLPAPERSIZE", nullptr},
    {10801, "IDS_FRMUNIT", nullptr},
    {10802, "IDS_RADMM", nullptr},
    {10803, "IDS_RADINCH", nullptr},
    {10901, "IDS_FRMSCANAREA", nullptr},
    {10902, "IDS_LBLLEFT", nullptr},
    {10903, "IDS_LBLWIDTH", nullptr},
    {10904, "IDS_LBLTOP", nullptr},
    {10905, "IDS_LBLHEIGHT", nullptr},
    {11001, "IDS_LBLTARGET", nullptr},
    {11002, "IDS_BTNSELECT", nullptr},
    {11101, "IDS_LBLSCANSIZE", nullptr},
    {11201, "IDS_BTNHELP", nullptr},
    {11202, "IDS_BTNDEFAULT", nullptr},
    {11203, "IDS_BTNAPPLY", nullptr},
    {11204, "IDS_BTNPREVIEW", nullptr},
    {11205, "IDS_BTNSCAN", nullptr},
    {11206, "IDS_BTNCLOSE", nullptr},
    {11207, "IDS_BTNOK", nullptr},
    {20001, "IDS_LBLOFFLINE1", "The connection with the unit failed."},
    {20002, "IDS_LBLOFFLINE2", "1. Check that the unit is ON."},
    {20003, "IDS_LBLOFFLINE3", "2. Check the connection between the unit and PC."},
    {20004, "IDS_LBLOFFLINE4", nullptr},
    {20005, "IDS_LBLOFFLINE5", nullptr},
    {20008, "IDS_BTNSELDEV", nullptr},
    {20009, "IDS_BTNIPCHG", nullptr},
    {15001, "IDS_PRGTITLE", nullptr},
    {15002, "IDS_PRGCANCELBTN", nullptr},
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
    {31029, "IDS_MBOX_WARN_SUSPEND_MODE", nullptr},
};

namespace {

struct Language {
    std::unique_ptr<CResIni> ini;
    bool loaded{false};
};

Language& language() {
    static Language l;
    return l;
}

} // namespace

std::string GetModuleIniPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetModuleIniPath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::filesystem::path p(info.dli_fname);
    return (p.parent_path() / p.stem()).string() + ".INI";
}

void InitIniFile(const std::string& path) {
    Language& l = language();
    l.ini = std::make_unique<CResIni>();
    l.loaded =
        !path.empty() && std::filesystem::exists(path) && l.ini->InitIniFile(path.c_str()) == 0;
}

std::string LoadText(UINT id) {
    for (const ModuleText& t : kModuleTexts) {
        if (t.id != id) {
            continue;
        }
        std::string fallback = t.text ? t.text : "";
        Language& l = language();
        if (!l.loaded) {
            return fallback;
        }
        char buffer[1024] = {};
        l.ini->GetIniString("Message", t.key, fallback.c_str(), buffer, sizeof(buffer));
        // The INI writes a line break as the two characters "\n".
        std::string text = buffer;
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) {
            text.replace(at, 2, "\n");
        }
        return text;
    }
    return {};
}

} // namespace orvia::scan
