/*
 * Supplies the scan application's texts by number. LoadCapturerTexts points one shared CResIni at
 * the language INI and registers the section and key of each id; CapturerString then asks that
 * object for an id, with the built-in English table at hand as the fallback. The two tables are
 * matched by id alone, so a new text needs a row in both. Load the INI before asking for texts
 * that should come from it.
 */
#include "scan/capturer/texts.h"

#include "common/ResIni.h"
#include "platform/base/module.h"
#include "platform/base/system.h"
#include "scan/pagesend/texts.h"

#include <filesystem>

namespace {

// The offsets of 2000 to 2003 and 2010 to 2012 from their first ids match the scanMode and
// paperSize values that the TWAIN client tests: mode 3 is colour (2003), paper 1 is Letter (2011).
// IDS_PARAM is a printf format, so a replacement has to keep the order and types of its four
// placeholders.
constexpr StringResource kBuiltIn[] = {
    {IDR_MAINFRAME, "Orvia Scan"},
    {IDS_VIEWER, "Viewer"},
    {IDS_FILE, "File"},
    {IDS_EMAIL, "E-Mail"},
    {IDS_OCR, "OCR"},
    {IDS_CUSTOM, "Custom"},
    {IDS_DEVICE, "Select Device"},
    {IDS_PARAM, "%s, %s, %ddpi, %s"},
    {IDS_SETTINGS, "Settings..."},
    {IDS_ERR_LOADLIB, "It failed to load library."},
    {IDS_ERR_INITSESSION, "It failed to initial session."},
    {IDS_ERR_NOORVDS, "The scanner driver is not installed."},
    {IDS_ERR_NOMEMORY, "There is not enough memory. \nPlease make smaller the scanning size or "
                       "resolution setting, and then retry."},
    {IDS_ERR_SETTINGS, "It failed to run settings application."},
    {IDS_ERR_PAGESEND, "It failed to run pagesend applicaiton."},
    {IDS_ERR_NOOCR, "0"},
    {2000, "Black/White"},
    {2001, "B/W Graphic"},
    {2002, "Grayscale"},
    {2003, "Color"},
    {2010, "A4"},
    {2011, "Letter"},
    {2012, "Legal"},
    {2020, "Tiff"},
    {2021, "PDF"},
    {2022, "Jpeg"},
    {2023, "Bitmap"},
    {IDS_SHOWUI, "Show Scan UI"},
};

_res_def kKeys[] = {
    {IDR_MAINFRAME, "Message", "IDR_MAINFRAME"},
    {IDS_VIEWER, "Message", "IDS_VIEWER"},
    {IDS_FILE, "Message", "IDS_FILE"},
    {IDS_EMAIL, "Message", "IDS_EMAIL"},
    {IDS_OCR, "Message", "IDS_OCR"},
    {IDS_CUSTOM, "Message", "IDS_CUSTOM"},
    {IDS_DEVICE, "Message", "IDS_DEVICE"},
    {IDS_PARAM, "Message", "IDS_PARAM"},
    {IDS_SETTINGS, "Message", "IDS_SETTINGS"},
    {IDS_ERR_LOADLIB, "Message", "IDS_ERR_LOADLIB"},
    {IDS_ERR_INITSESSION, "Message", "IDS_ERR_INITSESSION"},
    {IDS_ERR_NOORVDS, "Message", "IDS_ERR_NOORVDS"},
    {IDS_ERR_NOMEMORY, "Message", "IDS_ERR_NOMEMORY"},
    {IDS_ERR_SETTINGS, "Message", "IDS_ERR_SETTINGS"},
    {IDS_ERR_PAGESEND, "Message", "IDS_ERR_PAGESEND"},
    {IDS_ERR_NOOCR, "Message", "IDS_ERR_NOOCR"},
    {2000, "Message", "IDS_TYPE_BW"},
    {2001, "Message", "IDS_TYPE_HALFTONE"},
    {2002, "Message", "IDS_TYPE_GRAY"},
    {2003, "Message", "IDS_TYPE_COLOR"},
    {2010, "Message", "IDS_PAPER_A4"},
    {2011, "Message", "IDS_PAPER_LETTER"},
    {2012, "Message", "IDS_PAPER_LEGAL"},
    {2020, "Message", "IDS_FILE_TIFF"},
    {2021, "Message", "IDS_FILE_PDF"},
    {2022, "Message", "IDS_FILE_JPEG"},
    {2023, "Message", "IDS_FILE_BMP"},
    {IDS_SHOWUI, "Message", "IDS_SHOWUI"},
};

// A function-local static is built at the first call, so the object exists whichever function of
// this file is used first.
CResIni& texts() {
    static CResIni ini;
    return ini;
}

} // namespace

// The file has to be named before the key table is handed over, as the table only says where in
// that file each text is found.
void LoadCapturerTexts(const std::string& iniPath) {
    texts().InitIniFile(iniPath.c_str());
    texts().InitStringTable(kKeys, int(std::size(kKeys)), nullptr);
}

CString CapturerString(UINT id) {
    return TextOrBuiltIn(texts(), id, kBuiltIn);
}

std::string CapturerIniPath() {
    return ProgramIniPath();
}
