// The language texts of setupkit: the table, the library's string resources and the load.
#include "setup/setupkit/texts.h"

#include "common/ResIni.h"
#include "platform/mfc/resources.h"
#include "setup/setupkit/library.h"

#include <array>
#include <vector>

namespace orvia::setupkit {

namespace {

// Each row serves two uses: id and text become a string resource, id and key become a lookup
// definition for the language file. The rows are not sorted by id (25088 to 25098 stand between
// 25039 and 25042), so a search must not assume order. Several ids are repeated as constants in
// texts.h, and a change to one of them has to be made in both places. Texts with %s, such as 25004
// and 25078, are format strings, so an edit has to keep the placeholder.
constexpr SetupkitText kSetupkitTexts[] = {
    {25004, "IDS_CLOSE_DESKTOP_UNINST_MSG",
     "Uninstallation cannot continue until '%s' is closed.\nClicking OK will close it "
     "now.\nClicking Cancel will stop the uninstaller."},
    {25005, "IDS_CLOSE_DESKTOP_INST_MSG",
     "Installation cannot continue until '%s' is closed.\nClicking OK will close it now.\nClicking "
     "Cancel will stop the installer."},
    {25010, "IDS_USBINFO_DLG", "Information for USB Connect"},
    {25011, "IDS_LOGO_MSG",
     "If you connect a USB cable to your PC, the following message may appear. But you can "
     "continue the installation with no problem.\nPlease click 'Continue Anyway' button."},
    {25013, "IDS_TITLE_VIEWER", "Orvia Viewer"},
    {25014, "IDS_NEWHARD_MSG_98",
     "When you connect a USB cable to your PC, the following message may appear. Please click "
     "'Next' button then follow the on-screen instructions."},
    {25015, "IDS_PRTERRMSG_TITLE02", "Printer Driver Install Error"},
    {25016, "IDS_PRTERRMSG08", "Installation did not complete successfully."},
    {25017, "IDS_PORTSEL_DLG", "Connect Device"},
    {25018, "IDS_PORTSEL_MSG",
     "Please turn on the power of the QV-MRWxxx Series and connect it to your PC with a USB cable, "
     "and click 'Next' button to continue this installation.\nIf you cannot select 'Next' button "
     "even though you have already connected it, please plug off and on."},
    {25020, "IDS_NEXT", "&Next >"},
    {25026, "IDS_COMP_PTRDRV",
     "The printer driver of QV-MRWxxx series is included in this component. The printer driver of "
     "the connected device is installed. "},
    {25027, "IDS_CANCELING", "Cancel"},
    {25028, "IDS_ACCEPT", "&OK"},
    {25030, "IDS_INSTALLSHILED_TITLE", "InstallShield Wizard"},
    {25031, "IDS_STR_MODIFY",
     "Select the type of Modify you prefer, then click on the 'Next' button."},
    {25032, "IDS_STR_DESCRIPTION", "Description"},
    {25033, "IDS_STR_SELECTINSTTYPE", "Click the Connect Type you prefer, then click 'Next'."},
    {25034, "IDS_STR_SELECTINSTTYPE_LOCAL_RADIO", "Connect directly with a USB cable."},
    {25035, "IDS_STR_SELECTINSTTYPE_NETWORK_RADIO",
     "Connect via the Network. ( LAN interface models only )"},
    {25036, "IDS_BACK", "< &Back"},
    {25037, "IDS_STR_SELECTMODELTYPE", "Select the Model Type you prefer, then click 'Next'."},
    {25038, "IDS_STR_CHECK_INSTITEMS", "Printer is added as following names. You can change them."},
    {25039, "IDS_STR_SELECTCOMP_INST",
     "Select the Components you wish to install, clear the Components you do not wish to "
     "install. "},
    {25088, "IDS_COL_PRINTERNAME", "Printer Name"},
    {25089, "IDS_COL_PORT", "Port"},
    {25090, "IDS_DELETE_PTR_MSG2",
     "The following printers will be deleted.\n\n%sand more printers...\n\nIs it OK?"},
    {25091, "IDS_STR_SELECTCOMP_MODIFY_0",
     "Select the Components you wish to install, clear the Components you wish to uninstall. "},
    {25092, "IDS_STR_SELECTCOMP_MODIFY_1",
     "Select the Components you wish to install, clear the Components you wish to uninstall. "
     "Please start from installation disk when you want to install the Component[ Device Monitor ] "
     "not displayed in the following list."},
    {25093, "IDS_STR_SELECTCOMP_MODIFY_2",
     "Select the Components you wish to install, clear the Components you wish to uninstall. "
     "Please start from installation disk when you want to install the Component[ Readiris(OCR "
     "Soft) ] not displayed in the following list."},
    {25094, "IDS_STR_SELECTCOMP_MODIFY_3",
     "Select the Components you wish to install, clear the Components you wish to uninstall. "
     "Please start from installation disk when you want to install the Component[ Device Monitor , "
     "Readiris(OCR Soft) ] not displayed in the following list."},
    {25095, "IDS_PCFAX_NAME", "Orvia PC FAX"},
    {25098, "IDS_NO_DEVICE_2", "Please click the 'Search' button."},
    {25042, "IDS_STR_CHECK_PRINTERNAME", "Printer"},
    {25043, "IDS_STR_SELECTALL", "&Select All"},
    {25044, "IDS_STR_CLEARALL", "&Clear All"},
    {25045, "IDS_STR_DELETE_PRINTER", "List of installed QV-MRWxxx Series"},
    {25046, "IDS_STR_SEARCH_RESULT", "Select in the searched list"},
    {25047, "IDS_STR_SEARCH_ADDPORT", "Direct input"},
    {25048, "IDS_STR_IPADDRESS", "IP Address :"},
    {25049, "IDS_STR_SEARCH_BUTTON", "Search"},
    {25050, "IDS_STR_PCNAME_TITLE", "Setup PC Name for Network Scan"},
    {25051, "IDS_STR_PCNAME_TEXT",
     "Your PC name included characters which can not be displayed on the unit.\nPlease use the "
     "following characters and change PC name."},
    {25052, "IDS_STR_CHECK_PCFAXNAME", "PC FAX"},
    {25053, "IDS_STR_CHECK_SCANNERNAME", "Scanner"},
    {25053, "IDS_STR_CHECK_SCANNERNAME", "Scanner"},
    {25054, "IDS_STR_PCNAME_PCNAME", "PC Name :"},
    {25055, "IDS_TITLE_SCAN", "Arventa MRWxxx Series"},
    {25056, "IDS_TITLE_PCFAX", "Orvia PC FAX - Communication Log"},
    {25057, "IDS_TITLE_SETUP", "Setup"},
    {25058, "IDS_TITLE_NWSETUP", "Network Scan Setup"},
    {25059, "IDS_TITLE_DEVCONSOLE", "Orvia Remote Control"},
    {25060, "IDS_DELETE_DRV_STATUS", "Uninstalling selected printers ..."},
    {25061, "IDS_USBINFO_NEXT_MSG",
     "After you accept above contents, please check the following 'OK' check box and click 'Next' "
     "button in the bottom."},
    {25062, "IDS_STR_CHECK_SCANNERINFO", "(Max 32 characters)"},
    {25063, "IDS_COMP_UTIL",
     "A Scanner Driver, a Remote Control, PCFAX, the Launcher, the Network Scan module, and other "
     "Utilities are included in this Component."},
    {25064, "IDS_COMP_STATWATCH",
     "The Device Monitor is included in this Component. The Device Monitor can look at the printer "
     "display under the Network and USB environment with which PC is connected."},
    {25065, "IDS_COMP_OCR5", "Readiris5.5 is included in this Component."},
    {25067, "IDS_ITEMSTR_PTRDRV", "Printer Driver"},
    {25068, "IDS_ITEMSTR_UTIL", "Scanner and Applications"},
    {25069, "IDS_ITEMSTR_STATWATCH", "Device Monitor"},
    {25070, "IDS_ITEMSTR_OCR5", "Readiris5.5(OCR Soft)"},
    {25071, "IDS_MSG_CANT_DELPTR",
     "When all printer drivers are uninstalled, utility cannot be used.\nIf you want to uninstall "
     "all the printer drivers, please select the 'Uninstall'."},
    {25072, "IDS_ITEMSTR_OCR7", "Readiris7(OCR Soft)"},
    {25073, "IDS_COMP_OCR7", "Readiris7 is included in this Component."},
    {25074, "IDS_MSG_NOT_SELECT", "Please select one or more printers. "},
    {25075, "IDS_STR_CLICK_INSTALL",
     "Please click the 'Install' button below, so that the installation will begin."},
    {25076, "IDS_MODIFY", "&Modify >"},
    {25077, "IDS_DELETE", "&Delete >"},
    {25078, "IDS_DELETE_PTR_MSG", "The following printers will be uninstalled.\n\n%s\nIs it OK?"},
    {25079, "IDS_CONNECT_DEVICE_WAIT", "Please wait ..."},
    {25080, "IDS_NWPCNAME_ERR_MSG", "The character string is not input. "},
    {25081, "IDS_NWPCNAME", "Setup PC Name"},
    {25082, "IDS_IPADDR_ERR_MSG", "Please input a correct IP Address."},
    {25083, "IDS_NO_DEVICE", "No device was found."},
    {25084, "IDS_WAIT_TITLE", "Configuring USB Port"},
    {25085, "IDS_COL_MODELNAME", "Model Name"},
    {25086, "IDS_COL_DEVICENAME", "Machine Name"},
    {25087, "IDS_COL_IPADDR", "IP Address"},
};
// Adding or removing a row stops the build until this number is changed too. It counts rows, not
// ids: with 25053 standing twice, 79 rows hold 78 different ids.
static_assert(std::size(kSetupkitTexts) == 79);

// The string resources: the same texts by id (the duplicated entry once).
const std::vector<StringResource>& setupkitStringResources() {
    // Built on the first call and shared by later ones. The function can run during static
    // initialization because the table it reads is constexpr and so is ready before any dynamic
    // initializer.
    static const std::vector<StringResource> strings = [] {
        std::vector<StringResource> s;
        // Compares each row with the entries already taken, so the first row of an id wins and
        // table order is kept. The work grows with the square of the table, which is small for 79
        // rows.
        for (const SetupkitText& t : kSetupkitTexts) {
            bool seen = false;
            for (const StringResource& r : s) {
                // The "or" keeps a match once found, as the loop runs on to the end. For the
                // second 25053 row, the entry from the first one sets the flag and the row is
                // skipped, leaving 78 strings.
                seen = seen || r.id == t.id;
            }
            if (!seen) {
                // The text is a string literal with the lifetime of the program, so the entry
                // stays valid even if only the pointer is kept.
                s.push_back({t.id, t.text});
            }
        }
        return s;
    }();
    return strings;
}

// Only the string list is filled; the other four lists are empty. The vector is completed while
// this object is being initialized, so it is also destroyed after it.
const ResourceBundle kSetupkitBundle{setupkitStringResources(), {}, {}, {}, {}};

} // namespace

} // namespace orvia::setupkit

// Stands at global scope, which is why the namespace is closed before it and the name is fully
// qualified. It has to stay in this source file, because the bundle sits in an unnamed namespace
// and cannot be named from elsewhere.
ORVIA_RESOURCE_BUNDLE(orvia::setupkit::kSetupkitBundle)

namespace orvia::setupkit {

// A view of the static table without a copy, valid for the whole run. Unlike the string resources
// it still shows both 25053 rows, so a caller that needs unique ids has to skip one.
std::span<const SetupkitText> setupkitTexts() {
    return kSetupkitTexts;
}

// The null check is left to the overload with a path; the default path is worked out before that
// check.
int LoadSetupkitTexts(CResIni* ini) {
    return LoadSetupkitTexts(ini, setupkitIniPath());
}

int LoadSetupkitTexts(CResIni* ini, const std::filesystem::path& path) {
    if (!ini) {
        return -1;
    }
    // The result is kept rather than acted on: after a failed load the string table is still set
    // up, so that the built-in texts can be used.
    int loaded = ini->InitIniFile(path.c_str());
    // Filled once, by the first call with an object, then shared by every CResIni loaded here.
    // Static storage keeps the pointer passed on below valid after this function returns.
    static std::array<_res_def, std::size(kSetupkitTexts)> defs = [] {
        std::array<_res_def, std::size(kSetupkitTexts)> d{};
        for (std::size_t i = 0; i < d.size(); ++i) {
            // Row 0 becomes {25004, "Message", "IDS_CLOSE_DESKTOP_UNINST_MSG"}. The built-in text
            // is not carried over, and the repeated 25053 stays, so there are 79 definitions
            // against 78 string resources.
            d[i] = {kSetupkitTexts[i].id, "Message", kSetupkitTexts[i].key};
        }
        return d;
    }();
    // The module handle names the library whose string resources hold the defaults, not the
    // program that loaded it.
    ini->InitStringTable(defs.data(), int(defs.size()), library().module);
    return loaded;
}

// Uses a new CResIni for each call, so an edit to the language file shows on the next call, at the
// price of a load per text. The load result is ignored because the defaults cover a failure.
std::string setupkitText(UINT id) {
    CResIni ini;
    LoadSetupkitTexts(&ini);
    // Zeroed so that the result is an empty string if nothing is written. There is room for 1023
    // characters and the terminator.
    char text[1024] = {};
    ini.GetString(id, text, sizeof text, library().module);
    // Copies up to the first null character into the returned string, so the result does not
    // depend on the local buffer.
    return text;
}

} // namespace orvia::setupkit
