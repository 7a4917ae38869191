// setupkit's exports: the installation functions that the installer script loads by name. Every
// export is a plain C function; text is UTF-8, output buffers are the caller's (MAX_PATH unless
// a line says otherwise), results are 1 (or another nonzero value) for success and 0 for failure
// unless a line says otherwise. No export throws; a message box is the only other report.
#pragma once

#include "platform/base/types.h"

using HWND = struct HWND__*; // as platform/window declares it

extern "C" {

// Frame.
// The folder of the module of `instance`, with its trailing separator, into `out` (MAX_PATH);
// the length of the module's file name, 0 (nothing written) on failure.
ORVIA_EXPORT DWORD GetModuleFileDir(HINSTANCE instance, char* out);
// `path` (a MAX_PATH buffer) becomes its absolute form; 0 for a missing or empty argument or a
// result that does not fit, the buffer unchanged.
ORVIA_EXPORT int Orv_GetFullPath(char* path);
// The diagnostic log: writes nothing, returns 0.
ORVIA_EXPORT int Orv_Log(int level, const char* text, int length);
// Stores the path of the model list AddDrvInfoI.ini for the functions that read it; 0 for a null
// argument.
ORVIA_EXPORT int Orv_SetAddDrvInfoIniPath(const char* path);

// Printer installation from an INF.
// Installs the INF's driver `driverName` (empty: the INF's first model) with its print processor
// and language monitor (none on a network port the script made), a local port `portName` when
// it is missing, and the printer `printerName` (MAX_PATH, in/out; empty: the driver's name, written
// back), then the printer's CUPS queue when a CUPS server answers. Existing items are kept. An
// `environment` other than the library's installs only that environment's driver. 0 after a
// failure, shown in one message box, with what this call added taken back. `usbPortFlag` is set
// to 0 (a 9x-only port kind).
ORVIA_EXPORT int Orv_InstallPrinterFromInf(HWND owner, int networkPort, int* usbPortFlag,
                                           const char* driverName, char* printerName,
                                           const char* portName, const char* infPath,
                                           const char* environment);
// The same, then the printer's default devmode switched to grey and "ORV_MonoMode" = 1 written.
ORVIA_EXPORT int Orv_InstallPrinterFromInfForMono(HWND owner, int networkPort, int* usbPortFlag,
                                                  const char* driverName, char* printerName,
                                                  const char* portName, const char* infPath,
                                                  const char* environment);
// The colour printer, then a grey printer of the same driver on the same port; 1 only when both
// are installed.
ORVIA_EXPORT int Orv_InstallPrinterFromInfSeparateColorAndMono(
    HWND owner, int networkPort, int* usbPortFlag, const char* driverName, char* colorPrinterName,
    char* monoPrinterName, const char* portName, const char* infPath, const char* environment);
// Sets the colour-mode words of the printer's default devmode to grey; 0 when the printer cannot
// be opened, has no devmode long enough, or a call fails.
ORVIA_EXPORT int Orv_ChangeColorModeToGray(HWND owner, const char* printerName);

// INF reading.
// The files that the model's install section copies (names each followed by ':') appended to
// `fileList` (a buffer of 2,600 characters; 0 and nothing added when they would not fit);
// entries holding a name of `exclusions` (names separated by ':' or line ends) are left out.
// `monitorDll` (MAX_PATH, may be null) receives the language monitor's module. 0 when the INF
// does not open or has no such model.
ORVIA_EXPORT int Orv_GetDependentFilesFromInf(const char* infPath, const char* modelsSection,
                                              const char* modelName, const char* exclusions,
                                              char* fileList, char* monitorDll);

// System driver files and cabinets.
// The files the medium's Setup INF (Setup2K.inf, Setup_sti95.inf in `sourceFolder`) lists for
// the printer driver folder, or for the scanner's system driver folder: 1 when they are there
// afterwards (or were already), 0 when the copy failed (shown in a message box).
ORVIA_EXPORT int Orv_InstallUniDriver(HWND owner, const char* sourceFolder);
ORVIA_EXPORT int Orv_InstallStiDriver(HWND owner, const char* sourceFolder);
// Every file of the cabinet into `destination`; 0 when an argument is missing, a name would leave
// the folder (then nothing is written) or an entry cannot be extracted.
ORVIA_EXPORT int Orv_IterateCabinet(const char* cabinet, const char* destination);
// The printer driver folder of the environment (null or empty: the library's) into `folder` of
// `size` bytes; 1 when written.
ORVIA_EXPORT int Orv_GetDriverPath(char* folder, int size, const char* environment);

// Printer and driver removal. Nothing another printer or driver still uses is removed.
// Removes the printer `printerName` of the driver `driverName` (case-insensitive), and its
// driver, language monitor and print processor when nothing else uses them; 1 when done or when
// there was no such printer, 0 after a failure shown in a message box.
ORVIA_EXPORT int Orv_UninstallSelectedPrinter(HWND owner, const char* printerName,
                                              const char* driverName);
// Every printer of the driver (exact name); with none, the driver itself. 1 when something went.
ORVIA_EXPORT int Orv_UninstallFaxDriver(HWND owner, const char* driverName);
// Every printer of the driver, or (null or empty) of every driver AddDrvInfoI.ini lists; 0
// before the list's path is set. 1 when a printer went.
ORVIA_EXPORT int Orv_UninstallAllPrinter(const char* driverName);
// The printers as above, then the drivers with the files and language monitor no other driver
// uses; 0 before the list's path is set. 1 when a driver went.
ORVIA_EXPORT int Orv_RemovePrinterDriver(const char* driverName);
// Removes the suite's network ports (those with "Orv MACAddress") that no printer uses; 1.
ORVIA_EXPORT int Orv_DeleteAllOrvPort();

// Files in use and protected registry keys. What cannot be done now goes on the suite's
// pending-operations list, done at its next start.
// Deletes the file now, or puts its deletion on the list; 0 when neither could be done.
ORVIA_EXPORT int Orv_DeleteLockedFile(const char* path);
// Puts the file's deletion on the list without trying now; 0 when the list cannot be written.
ORVIA_EXPORT int Orv_MyMoveFileEx(const char* path);
// Puts the replacement of `target` by `source` on the list (the source is moved, not copied); a
// source on another file system is moved now beside the target as "<base name>.tmp". 0 when the
// list cannot be written.
ORVIA_EXPORT int Orv_CopyLockedFile(const char* source, const char* target);
// Removes the key with its subkeys; 1 when the key could be opened (a subkey that stays keeps
// the key), 0 when it could not or the path is empty.
ORVIA_EXPORT int Orv_DeleteTreeRegKey(HKEY root, const char* subKey);

// Plug and Play devices.
// Device records are the suite's own, read from udev; class GUIDs are texts ("{...}").
// Reads the devices below "<deviceId>\<instancePart>" (or `deviceId`; empty: every device)
// from udev again and waits 1 s; 0.
ORVIA_EXPORT int Orv_RefreshPnp(const char* deviceId, const char* instancePart);
// Removes the first node (depth first) whose id begins with "<enumerator>\<device>" at a part
// boundary, with the nodes below it; 1 when one was removed.
ORVIA_EXPORT int Orv_RemoveDeviceNode(const char* enumeratorPart, const char* devicePart);
// Removes the class's devices: all of them for an empty id, else the first whose first hardware
// id matches it (the shorter one ending at a part boundary of the other); 1 when the class is
// known.
ORVIA_EXPORT int Orv_RemoveDeviceByInfo(const char* classGuid, const char* hardwareId);
// Orv_RemoveDeviceByInfo with the INF's class and the given id (empty: its first model's; none
// with `allDevices`); 0 when the INF's class or model cannot be read.
ORVIA_EXPORT int Orv_RemoveDevicePerInf(const char* infPath, const char* hardwareId,
                                        int allDevices);
// Copies the INF into the INF store (`copyToStore`; its store name into `storeName` when given,
// empty without the copy) and points the present devices of the hardware id (empty: the first
// model's) at it (`update`); 0 when the INF cannot be read, the copy fails or no such device is
// there.
ORVIA_EXPORT int Orv_UpdateInfDeviceDriver(const char* infPath, const char* hardwareId,
                                           int copyToStore, int update, char* storeName);
// The first file matching `pattern` (MAX_PATH, in/out; its name looked up in the INF store)
// whose first model has the hardware id (case-insensitive) replaces the pattern; 1 when found.
ORVIA_EXPORT int Orv_SearchInfForPnpId(const char* hardwareId, char* pattern);
// Removes the nodes of that USB vendor and product (ids compared as four upper-case hexadecimal
// digits) in the USB device, USB printing and image classes; 0.
ORVIA_EXPORT int Orv_RemoveMFPUsbDevClass(int vendorId, int productId);

// Services, processes and messages.
// Stops the service and starts it again; 1 when it runs again ("Spooler", with case: and the
// spooler answers; without a service record of that name the spooler of this sysroot is
// restarted).
ORVIA_EXPORT int Orv_RestartService(const char* serviceName);
// Starts the service; 1 when it was started.
ORVIA_EXPORT int Orv_StartService(const char* serviceName);
// 1 when the service exists and is not stopped.
ORVIA_EXPORT int IsServiceRunning(const char* serviceName);
// Creates the service (own process, started with the system, the program's absolute path), writes
// its systemd unit and starts it; 0 when it exists already (left unchanged) or a step fails.
ORVIA_EXPORT int Orv_MyCreateService(const char* serviceName, const char* displayName,
                                     const char* program);
// Stops the service when it runs and deletes it with its unit; 1 when deleted.
ORVIA_EXPORT int Orv_MyDeleteService(const char* serviceName);
// The number of running programs of that module in this sysroot (the caller counted too) into
// `count`; 1.
ORVIA_EXPORT int Orv_EnumSpecifyProcess(const char* moduleName, int* count);
// Runs "<program> <commandLine>" (split as Windows splits a command line, never by a shell)
// without a window and waits for its end; 0 when it could not be started or the line is 520
// characters or longer.
ORVIA_EXPORT int Orv_LaunchAppAndWait_NoDisp(const char* program, const char* commandLine);
// Posts "Tvk command message" (stop, wParam 1) with `lParam` to every top-level window.
ORVIA_EXPORT int Orv_MyPostStopMessage(LPARAM lParam);
// Tells the LAN manager that printers or ports changed; 0 when its window is not there.
ORVIA_EXPORT int Orv_SendDrvChangeMsgToLPDManager();
// Serves the calling thread's messages, one every 100 ms, for about that many milliseconds.
ORVIA_EXPORT void Orv_GetMessage(int milliseconds);

// Printer, port and model queries.
// The spooler lists the port (case-insensitive).
ORVIA_EXPORT int Orv_IsPortInstalled(const char* portName);
// Trailing blanks removed from `portName` in place, then Orv_IsPortInstalled; 0 for a blank name.
ORVIA_EXPORT int Orv_IsExistLocalPort(char* portName);
// A local printer uses the port (case-insensitive).
ORVIA_EXPORT int Orv_IsPortUsing(const char* portName);
// Removes the value named exactly like the port from the local ports key; 1 when it was there.
ORVIA_EXPORT int Orv_DeleteLocalPort(const char* portName);
// Asks the LPR port monitor to add a port with its own dialog; the spooler's answer (no port
// monitor here shows one: 0).
ORVIA_EXPORT int Orv_OrvLPRPort(HWND owner);
// A driver of exactly that name is installed for the environment (null: the library's).
ORVIA_EXPORT int Orv_IsPrintDriverInstalled(const char* driverName, const char* environment);
// Writes the number of local printers; finds the printer by name (its driver written back into
// `driverName`), else the first printer of `driverName` (its name written back); 1 when found,
// `networkFlag` then 1 for a network printer. Every pointer may be null.
ORVIA_EXPORT int Orv_IsPrinterInstalled(int* printerCount, char* printerName, char* driverName,
                                        int* networkFlag);
// The first local printer of the driver (case-insensitive); 1 when found.
ORVIA_EXPORT int Orv_GetPrinterNameFromDriverName(char* printerName, const char* driverName);
// The names of the driver's printers (with case), each followed by "\r", into `list` (4,096
// characters; names that do not fit are left off); 1 when one was written.
ORVIA_EXPORT int Orv_GetPrinterListUsingDriver(const char* driverName, char* list);
// An empty text value per printer of the driver in the key `keyPath` of the current user; 1
// when one was written.
ORVIA_EXPORT int Orv_CreateUsingPrinterListReg(const char* driverName, const char* keyPath);
// The first printer of the driver that the list of Orv_CreateUsingPrinterListReg does not name;
// 1 when there is one.
ORVIA_EXPORT int Orv_GetNewCreatePrinterName(char* printerName, const char* driverName,
                                             const char* keyPath);
// 0 when a printer whose driver name holds `text` (every printer for an empty text) has jobs
// or the list cannot be read; 1 otherwise.
ORVIA_EXPORT int Orv_CheckRemainPrinterJobs(const char* text);
// Renames the printer (and its CUPS queue); 0 when the name is taken, jobs are queued or the
// printer is missing.
ORVIA_EXPORT int Orv_RenamePrinter(const char* oldName, const char* newName);
// Makes the printer the default printer; 1 on success.
ORVIA_EXPORT int Orv_SetPrinterDefault(const char* printerName);
// The dependent files of the printer's driver, each followed by ";", into `list` (4,096
// characters); 0 after the box "Failed GetDrvFiles".
ORVIA_EXPORT int Orv_GetDriverFiles(const char* printerName, char* list);
// In the multi-string value of the key under HKLM, the first entry equal to `oldName`
// (case-insensitive) becomes `newName`; 1 when one was replaced.
ORVIA_EXPORT int Orv_ChangePtrDrvDependFiles(const char* keyPath, const char* valueName,
                                             const char* newName, const char* oldName);
// A local printer is of a model of AddDrvInfoI.ini with FaxSupport=1; its name into
// `printerName` when `nameWanted`.
ORVIA_EXPORT int Orv_IsFaxSupportPrinterInstalled(int nameWanted, char* printerName);
// The printer's driver is a model of ModelType.ini with FaxSupport "1".
ORVIA_EXPORT int Orv_IsFaxSupportPrinter(const char* printerName);
// As Orv_IsFaxSupportPrinterInstalled with the given model information file and its key
// DEVLST_PcFaxSupport.
ORVIA_EXPORT int Orv_IsFaxSupportPrinterInstalled2(const char* iniPath);
// Splits the device information "<model text>\n<port>": the model's driver name, network name
// (a suite network port) or product id (a USB port), the port and the series id (256 characters
// each but the port); 1 when the model was found and the port is there.
ORVIA_EXPORT int Orv_StrGetInfoTokens(const char* deviceInfo, char* driverName, char* networkName,
                                      char* productId, char* portName, char* seriesId);
// Trailing blanks removed in place; 0 for a missing, empty or all-blank text.
ORVIA_EXPORT int Orv_RemoveLastSpace(char* text);
// Leading blanks removed and every "/" and "\" made "_" in place; 0 for a missing, empty or
// all-blank name.
ORVIA_EXPORT int Orv_CheckNWPortName(char* name);

// System facts and window functions.
// The service-pack text into `text`; its number (from its first digit) into `number` when the
// text holds "Service Pack", left as it was otherwise. 0 without a buffer or when "Service Pack"
// has no number.
ORVIA_EXPORT int Orv_GetServicePackInfo(char* text, int* number);
// Major, minor and build numbers as decimal texts, the driver environment and the service-pack
// text, each into its buffer (null ones are passed over); 1.
ORVIA_EXPORT int Orv_GetSystemInfo(char* major, char* minor, char* build, char* environment,
                                   char* servicePack);
// 1 for a 32-bit library on a 64-bit system; a native build answers 0.
ORVIA_EXPORT int Orv_MyIsWow64Process();
// Switch file redirection of a 32-bit library on a 64-bit system off and back; a native build
// has none: 0, nothing done.
ORVIA_EXPORT int Orv_Wow64DisableWow64FsRedirection();
ORVIA_EXPORT int Orv_Wow64RevertWow64FsRedirection();
// The country code of the system's locale, 0 when it cannot be read.
ORVIA_EXPORT int Orv_GetCountryCode();
// 0 for the United States, Canada, the codes 50-59 and 500-599 and an unknown country, else 1.
ORVIA_EXPORT int Orv_IsMetricCountry();
// "SUBLANG_ENGLISH_US", "SUBLANG_ENGLISH_UK", "SUBLANG_ENGLISH_CAN" or "NULL" for the user's
// language; a constant text.
ORVIA_EXPORT const char* Orv_GetSubLang();

// Makes `sourceName` the default TWAIN data source: the first value of the current user's TWAIN
// key whose text holds `matchText` (with case), else the "Default Source" values there; 1 when
// one was set.
ORVIA_EXPORT int Orv_SetTwainDefaultDS(const char* sourceName, const char* matchText);
// Enables or disables the dialog's control; 1.
ORVIA_EXPORT int Orv_EnableWindow(HWND dialog, int controlId, int enable);
// 1; nothing else.
ORVIA_EXPORT int Orv_GetISWindowSize(HWND window);
// The wizard's title and the texts of the named dialog's controls from setupkit.ini; 0 after the
// box "Failed to set control text." for a name it does not know (the title set all the same).
ORVIA_EXPORT int Orv_MyCtrlSetText(HWND dialog, const char* dialogName);
// The edit control's selection: its end into `end`, its start into `start`; 1.
ORVIA_EXPORT int Orv_GetTextPos(HWND dialog, int controlId, int* end, int* start);
// Selects from `first` - 1 to `second` - 1 in the edit control; 1.
ORVIA_EXPORT int Orv_SetTextPos(HWND dialog, int controlId, int first, int second);

// Suite shutdown. Only the suite's programs of this sysroot are ended, never the caller.
// Closes the windows that may hold work (the Viewer and remote control when uninstalling, the
// remote control and PC fax log when installing: `install` non-zero), asking the user first
// unless `owner` is null; tells the status programs to stop and ends the suite's programs of the
// chosen list. 0 when the user answered Cancel (nothing ended then), else 1.
ORVIA_EXPORT int Orv_ShutDownApps(HWND owner, int install);
// Ends the first running program of that module name; 1 when one was ended.
ORVIA_EXPORT int Orv_ShutDownSpecifiedApps(const char* moduleName);
// Closes the LAN manager's window and ends the program when it has not gone within 3 s; 1.
ORVIA_EXPORT int Orv_ShutDownLPDManager();

// PC name for network scanning: a name of at most 15 of the characters the devices show
// (digits, ASCII letters and ! # $ % & ' ( ) - . @ ^ _ { }); an empty name passes.
ORVIA_EXPORT int Orv_CheckPCName(const char* name);
// The computer name when it passes and is not empty, else the name the user confirms in the PC
// name dialog (520 characters of `out`); 1.
ORVIA_EXPORT int Orv_SetupPcName(HWND owner, char* out);

// Network devices, through mibfinder: the suite's printers that answer the search (mode 1: of a
// series of AddDrvInfoI.ini; else: the description equals `model`), as newline-separated lists
// of models, names, addresses and MAC addresses; the number listed.
ORVIA_EXPORT int Orv_SearchPrinterOnNetwork(int mode, const char* model, char* models, char* names,
                                            char* addresses, char* macs);
// One address: 0 with its model, name and MAC; -1 not reachable or no mibfinder; -2 not a
// printer (or, mode 1, not of a series).
ORVIA_EXPORT int Orv_GetModelOnNetwork(int mode, const char* address, char* model, char* name,
                                       char* mac);
// The network device page: the search's lists or a typed address; the button pressed
// ("NEXT", "BACK", "CANCEL", "SEARCH"; null before any page ran) and the chosen device's model,
// name, address and MAC (260 characters each).
ORVIA_EXPORT const char* Orv_DispSelectNetworkDevice(HWND owner, const char* bitmap,
                                                     const char* models, const char* names,
                                                     const char* addresses, const char* macs,
                                                     char* model, char* name, char* address,
                                                     char* mac);

// Wizard pages: list columns (two: 210 and 200 wide; three: the network page's widths), a row
// of two texts with its index as item data, a 140-wide column of the USB device choice; 1.
ORVIA_EXPORT int Orv_AddListColumn(HWND list, const char* first, const char* second,
                                   const char* third);
ORVIA_EXPORT int Orv_AddListItems(HWND list, const char* first, const char* unused,
                                  const char* second, int row);
ORVIA_EXPORT int Orv_AddUSBDeviceListColumn(HWND list, const char* text, int position);
// The printer removal page: removes the chosen printers (a driver with its printers when all of
// them were chosen); the button text and "TRUE"/"FALSE" for a removed driver. 0 without an
// AddDrvInfoI.ini path (nothing shown), else 1.
ORVIA_EXPORT int Orv_DispSelectDeletePrinter(HWND owner, const char* bitmap, char* button,
                                             int seriesOnly, char* driverRemoved, int allowAll,
                                             int* removeAll);

// The component page: one row per name of the comma-separated `names` (split in place), ticked
// by the initial states of Printer Driver, Readiris7, Readiris5.5, Device Monitor and Scanner
// and Applications; a modification (`modify`) enables its Next only when a tick differs from
// the initial states; `linkDriver`: no component without the printer driver. The ticked labels,
// each followed by ",", go to `out` (260 characters); the button "NEXT", "BACK" or "CANCEL"
// (when the page cannot be made: the previous page's button, null before any).
ORVIA_EXPORT const char* Orv_SelectComponentsDlg(HWND owner, const char* bitmap, char* names,
                                                 char* out, int printerDriver, int ocr7, int ocr5,
                                                 int deviceMonitor, int utilities, int ocrVersion,
                                                 int modify, int allowBack, int linkDriver);

// One USB device the script found, as it hands an array of them to the device choice.
struct USB_DEVICE_ENTRY {
    char id[260]; // not shown
    char product[520];
    char port[260];
};
static_assert(sizeof(USB_DEVICE_ENTRY) == 1040);

// USB notices: the new-hardware notice (on NT systems nothing is shown: 0) and the driver
// signing notice; each shown until its check box is ticked and Next pressed: 1 (0 when it
// cannot be made).
ORVIA_EXPORT int Orv_DispNewHardMsg(HWND owner, const char* bitmap);
ORVIA_EXPORT int Orv_DispLogoMsg(HWND owner, const char* bitmap);
// The choice among the USB devices: the focused row's index when confirmed, else the count.
ORVIA_EXPORT unsigned Orv_DispSelectUSBDevice(HWND owner, unsigned count,
                                              const USB_DEVICE_ENTRY* entries);

// USB detection. Devices match the model list AddDrvInfoI.ini (Orv_SetAddDrvInfoIniPath).
// The "Connect Device" page: polls every 100 ms for the suite's USB device and readies its
// nodes; the button ("NEXT", "BACK", "CANCEL", empty when the page could not be shown), and,
// only when the device's port was found, the model name, port name ("USB001") and the scanner
// interface's id part (260 characters each). Always 1.
ORVIA_EXPORT int Orv_FindPrinterUSB(HWND owner, char* button, char* modelName, char* portName,
                                    char* scannerId, const char* bitmap);
// The scanner node's instance id of the last detection pass that reached it; 0 when none did.
ORVIA_EXPORT int Orv_GetNewScanDevInstanceId(char* instanceId);
// Reads the present devices ModelType.ini lists (printer and USB nodes, scanner interfaces)
// again from the system; 0 when the list's path cannot be made.
ORVIA_EXPORT int Orv_PostUSBInstall();
// The product name (string 2) of the still-image device of that vendor and product; 0 when
// none of "\\.\USBSCAN0" to 14 has those ids.
ORVIA_EXPORT int Orv_GetModelNameFormUSBDevice(char* productName, int vendorId, int productId);
// Rewrites the device id (MAX_PATH) as its parts each followed by "#"; the last part with
// "Vid_" or "Pid_" into `model` (empty without one). 0 for a null id.
ORVIA_EXPORT int Orv_USBIDtoModel(char* deviceId, char* model);

} // extern "C"
