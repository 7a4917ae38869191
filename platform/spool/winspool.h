// The spooler's interface as the suite calls it: printers, drivers, ports, forms, printer
// data and jobs. The model (printers, drivers, ports, monitors, forms, printer data) lives in
// the sysroot's registry under the spooler's keys; jobs live in the spooler process
// (platform/spool/spooler), which this library starts on demand and talks to over a socket
// in the sysroot's run folder. Only the ANSI forms exist; text is UTF-8.
//
// Enumerations and queries fill the caller's buffer the Windows way: the records first, the
// texts they point to behind them; a buffer too small gives ERROR_INSUFFICIENT_BUFFER and the
// size needed. Printer data too large for its buffer gives ERROR_MORE_DATA and the size.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <cstddef>

inline constexpr LONG ERROR_BUSY = 170;
inline constexpr LONG ERROR_PRINT_CANCELLED = 63;
inline constexpr LONG ERROR_UNKNOWN_PORT = 1796;
inline constexpr LONG ERROR_PRINTER_ALREADY_EXISTS = 1802;
inline constexpr LONG ERROR_PRINTER_HAS_JOBS_QUEUED = 3009;
inline constexpr LONG ERROR_INVALID_PRINTER_COMMAND = 1803;
inline constexpr LONG ERROR_INVALID_DATATYPE = 1804;
inline constexpr LONG ERROR_INVALID_ENVIRONMENT = 1805;
inline constexpr LONG ERROR_PRINTER_DELETED = 1905;
inline constexpr LONG ERROR_SPL_NO_STARTDOC = 3003;
inline constexpr LONG ERROR_INVALID_PRINT_MONITOR = 3007;
inline constexpr LONG ERROR_PRINT_MONITOR_IN_USE = 3008;
inline constexpr LONG ERROR_PRINTER_DRIVER_IN_USE = 3001;
inline constexpr LONG ERROR_UNKNOWN_PRINT_MONITOR = 3000;
inline constexpr LONG ERROR_UNKNOWN_PRINTPROCESSOR = 1798;
inline constexpr LONG ERROR_PRINT_PROCESSOR_ALREADY_INSTALLED = 3005;
inline constexpr LONG ERROR_INVALID_LEVEL = 124;

using ACCESS_MASK = DWORD;
using HWND = struct HWND__*; // as platform/window declares it

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
struct SIZEL {
    LONG cx;
    LONG cy;
};

// Access rights of OpenPrinter.
inline constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
inline constexpr ACCESS_MASK PRINTER_ALL_ACCESS = 0x000F000C;

// EnumPrinters flags.
inline constexpr DWORD PRINTER_ENUM_DEFAULT = 0x00000001;
inline constexpr DWORD PRINTER_ENUM_LOCAL = 0x00000002;
inline constexpr DWORD PRINTER_ENUM_CONNECTIONS = 0x00000004;
inline constexpr DWORD PRINTER_ENUM_NAME = 0x00000008;
inline constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;

// Printer attributes and status.
inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
// Jobs are first asked of the driver's job query (DevQueryPrintEx); refused ones are held.
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
inline constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
// Set while the printer is published (level 7 only changes it).
inline constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;
inline constexpr DWORD PRINTER_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD PRINTER_STATUS_ERROR = 0x00000002;
inline constexpr DWORD PRINTER_STATUS_PENDING_DELETION = 0x00000004;
inline constexpr DWORD PRINTER_STATUS_PAPER_JAM = 0x00000008;
inline constexpr DWORD PRINTER_STATUS_PAPER_OUT = 0x00000010;
inline constexpr DWORD PRINTER_STATUS_OFFLINE = 0x00000080;
inline constexpr DWORD PRINTER_STATUS_OUTPUT_BIN_FULL = 0x00000800;
inline constexpr DWORD PRINTER_STATUS_TONER_LOW = 0x00020000;
inline constexpr DWORD PRINTER_STATUS_NO_TONER = 0x00040000;
inline constexpr DWORD PRINTER_STATUS_USER_INTERVENTION = 0x00100000;
inline constexpr DWORD PRINTER_STATUS_DOOR_OPEN = 0x00400000;

// SetPrinter commands (level 0).
inline constexpr DWORD PRINTER_CONTROL_PAUSE = 1;
inline constexpr DWORD PRINTER_CONTROL_RESUME = 2;
inline constexpr DWORD PRINTER_CONTROL_PURGE = 3;
inline constexpr DWORD PRINTER_CONTROL_SET_STATUS = 4;

// Job status and SetJob commands.
inline constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD JOB_STATUS_ERROR = 0x00000002;
inline constexpr DWORD JOB_STATUS_DELETING = 0x00000004;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;
inline constexpr DWORD JOB_STATUS_OFFLINE = 0x00000020;
inline constexpr DWORD JOB_STATUS_PRINTED = 0x00000080;
inline constexpr DWORD JOB_STATUS_DELETED = 0x00000100;
inline constexpr DWORD JOB_STATUS_BLOCKED_DEVQ = 0x00000200;
inline constexpr DWORD JOB_STATUS_RESTART = 0x00000800;
inline constexpr DWORD JOB_CONTROL_PAUSE = 1;
inline constexpr DWORD JOB_CONTROL_RESUME = 2;
inline constexpr DWORD JOB_CONTROL_CANCEL = 3;
inline constexpr DWORD JOB_CONTROL_RESTART = 4;
inline constexpr DWORD JOB_CONTROL_DELETE = 5;

// Port types (PORT_INFO_2).
inline constexpr DWORD PORT_TYPE_WRITE = 0x0001;
inline constexpr DWORD PORT_TYPE_READ = 0x0002;

inline constexpr DWORD FORM_USER = 0x00000000;
inline constexpr DWORD FORM_BUILTIN = 0x00000001;

// DocumentProperties modes.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
// With DM_IN_PROMPT: the sheet edits the printer's default settings for the user (the printer
// folder's printing preferences), not one application's; the driver's sheet sees it in its
// header's fMode.
inline constexpr DWORD DM_USER_DEFAULT = 0x40;

// Registry value types of printer data (as the registry's).
inline constexpr DWORD SPOOL_REG_SZ = 1;

struct PRINTER_DEFAULTSA {
    LPSTR pDatatype;
    DEVMODEA* pDevMode;
    ACCESS_MASK DesiredAccess;
};
using PRINTER_DEFAULTS = PRINTER_DEFAULTSA;

struct PRINTER_INFO_1A {
    DWORD Flags;
    LPSTR pDescription;
    LPSTR pName;
    LPSTR pComment;
};
struct PRINTER_INFO_2A {
    LPSTR pServerName;
    LPSTR pPrinterName;
    LPSTR pShareName;
    LPSTR pPortName;
    LPSTR pDriverName;
    LPSTR pComment;
    LPSTR pLocation;
    DEVMODEA* pDevMode;
    LPSTR pSepFile;
    LPSTR pPrintProcessor;
    LPSTR pDatatype;
    LPSTR pParameters;
    void* pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
struct PRINTER_INFO_4A {
    LPSTR pPrinterName;
    LPSTR pServerName;
    DWORD Attributes;
};
struct PRINTER_INFO_5A {
    LPSTR pPrinterName;
    LPSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};
// Level 8: the printer's global default devmode; level 9: the calling user's own default
// devmode (null when the user has none).
struct PRINTER_INFO_8A {
    DEVMODEA* pDevMode;
};
struct PRINTER_INFO_9A {
    DEVMODEA* pDevMode;
};
// Level 7: the printer's directory publication. GetPrinter answers the object's id (null while
// not published) and DSPRINT_PUBLISH or DSPRINT_UNPUBLISH; SetPrinter takes one action (the id
// is not read) and needs a handle opened with PRINTER_ACCESS_ADMINISTER.
struct PRINTER_INFO_7A {
    LPSTR pszObjectGUID;
    DWORD dwAction;
};
inline constexpr DWORD DSPRINT_PUBLISH = 0x00000001;
inline constexpr DWORD DSPRINT_UPDATE = 0x00000002;
inline constexpr DWORD DSPRINT_UNPUBLISH = 0x00000004;
inline constexpr DWORD DSPRINT_REPUBLISH = 0x00000008;
inline constexpr DWORD DSPRINT_PENDING = 0x80000000;
using PRINTER_INFO_1 = PRINTER_INFO_1A;
using PRINTER_INFO_2 = PRINTER_INFO_2A;
using PRINTER_INFO_4 = PRINTER_INFO_4A;
using PRINTER_INFO_5 = PRINTER_INFO_5A;
using PRINTER_INFO_7 = PRINTER_INFO_7A;
using PRINTER_INFO_8 = PRINTER_INFO_8A;
using PRINTER_INFO_9 = PRINTER_INFO_9A;

struct DRIVER_INFO_2A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
};
struct DRIVER_INFO_3A {
    DWORD cVersion;
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDriverPath;
    LPSTR pDataFile;
    LPSTR pConfigFile;
    LPSTR pHelpFile;
    LPSTR pDependentFiles; // several texts, each NUL-terminated, an empty one ends the list
    LPSTR pMonitorName;
    LPSTR pDefaultDataType;
};
using DRIVER_INFO_2 = DRIVER_INFO_2A;
using DRIVER_INFO_3 = DRIVER_INFO_3A;

struct PORT_INFO_1A {
    LPSTR pName;
};
struct PORT_INFO_2A {
    LPSTR pPortName;
    LPSTR pMonitorName;
    LPSTR pDescription;
    DWORD fPortType;
    DWORD Reserved;
};
using PORT_INFO_1 = PORT_INFO_1A;
using PORT_INFO_2 = PORT_INFO_2A;

struct MONITOR_INFO_2A {
    LPSTR pName;
    LPSTR pEnvironment;
    LPSTR pDLLName;
};
using MONITOR_INFO_2 = MONITOR_INFO_2A;

struct FORM_INFO_1A {
    DWORD Flags;
    LPSTR pName;
    SIZEL Size;          // thousandths of a millimetre
    RECTL ImageableArea; // thousandths of a millimetre
};
using FORM_INFO_1 = FORM_INFO_1A;

struct DOC_INFO_1A {
    LPSTR pDocName;
    LPSTR pOutputFile; // for the FILE: port: the file the job goes to
    LPSTR pDatatype;   // only "RAW" (or null) is accepted
};
using DOC_INFO_1 = DOC_INFO_1A;

struct JOB_INFO_1A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pDatatype;
    LPSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
struct JOB_INFO_2A {
    DWORD JobId;
    LPSTR pPrinterName;
    LPSTR pMachineName;
    LPSTR pUserName;
    LPSTR pDocument;
    LPSTR pNotifyName;
    LPSTR pDatatype;
    LPSTR pPrintProcessor;
    LPSTR pParameters;
    LPSTR pDriverName;
    DEVMODEA* pDevMode;
    LPSTR pStatus;
    void* pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size; // bytes spooled
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};
using JOB_INFO_1 = JOB_INFO_1A;
using JOB_INFO_2 = JOB_INFO_2A;

// Printers.
BOOL OpenPrinter(LPCSTR printerName, HANDLE* printer, PRINTER_DEFAULTSA* defaults);
BOOL ClosePrinter(HANDLE printer);
BOOL EnumPrinters(DWORD flags, LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                  LPDWORD returned);
BOOL GetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Level 0 takes a PRINTER_CONTROL_ command (SET_STATUS: the status word itself as `buffer`'s
// first DWORD is not used; the status is the command argument as Windows passes it in
// `command` ... see printers.cpp); levels 2 and 5 change the record; level 4 renames the printer
// (refused while jobs are queued or when the name is taken) and sets its attributes.
BOOL SetPrinter(HANDLE printer, DWORD level, LPBYTE buffer, DWORD command);
// Level 2; the printer name, port and driver must be set, the port and driver must exist.
HANDLE AddPrinter(LPSTR serverName, DWORD level, LPBYTE buffer);
BOOL DeletePrinter(HANDLE printer);
BOOL GetDefaultPrinter(LPSTR buffer, LPDWORD size);
BOOL SetDefaultPrinter(LPCSTR printerName);

// Printer data: values of the printer's "PrinterDriverData" key, or of a named key below the
// printer (the Ex forms). "Printer Status" read through GetPrinterData asks the printer's
// language monitor to read the device again and answers the printer's status word.
DWORD GetPrinterData(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                     LPDWORD needed);
DWORD SetPrinterData(HANDLE printer, LPSTR valueName, DWORD type, LPBYTE data, DWORD size);
DWORD GetPrinterDataEx(HANDLE printer, LPCSTR keyName, LPCSTR valueName, LPDWORD type, LPBYTE data,
                       DWORD size, LPDWORD needed);
DWORD SetPrinterDataEx(HANDLE printer, LPCSTR keyName, LPCSTR valueName, DWORD type, LPBYTE data,
                       DWORD size);
DWORD DeletePrinterData(HANDLE printer, LPSTR valueName);

// Drivers. Level 3 records; the files are names inside the driver folder.
BOOL AddPrinterDriver(LPSTR serverName, DWORD level, LPBYTE driverInfo);
BOOL GetPrinterDriver(HANDLE printer, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                      LPDWORD needed);
BOOL GetPrinterDriverDirectory(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer,
                               DWORD size, LPDWORD needed);
// Levels 2 and 3, every driver of the environment.
BOOL EnumPrinterDrivers(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                        LPDWORD needed, LPDWORD returned);
// Removes the driver's record (not its files); ERROR_PRINTER_DRIVER_IN_USE while a printer
// uses it.
BOOL DeletePrinterDriver(LPSTR serverName, LPSTR environment, LPSTR driverName);

// Print processors: "winprint" is built in; others are records of a name and a module under
// the environment's "Print Processors" key.
struct PRINTPROCESSOR_INFO_1A {
    LPSTR pName;
};
using PRINTPROCESSOR_INFO_1 = PRINTPROCESSOR_INFO_1A;
BOOL AddPrintProcessor(LPSTR serverName, LPSTR environment, LPSTR pathName,
                       LPSTR printProcessorName);
BOOL EnumPrintProcessors(LPSTR serverName, LPSTR environment, DWORD level, LPBYTE buffer,
                         DWORD size, LPDWORD needed, LPDWORD returned);
BOOL DeletePrintProcessor(LPSTR serverName, LPSTR environment, LPSTR printProcessorName);
// The driver's configuration module answers when the driver names one (its
// DrvDocumentPropertySheets, without a property sheet; the devmodes are converted between the
// narrow shape and the driver's wide one); without one the printer's stored devmode (or a
// default one) is copied out. DM_IN_PROMPT shows the driver's sheet when the process has the
// common property sheet of the windowing layer (IDOK 1 with the output filled, IDCANCEL 2
// without); a process without windows answers as without it.
LONG DocumentProperties(HWND hwnd, HANDLE printer, LPSTR deviceName, DEVMODEA* out, DEVMODEA* in,
                        DWORD mode);
// The printer's properties: the driver's device pages in the windowing layer's common property
// sheet (the pages store what they change themselves when the user applies). FALSE when the
// handle, the printer, the driver's configuration module or the sheet is missing, or the sheet
// could not be shown; TRUE once it was shown, whether the user chose OK or Cancel.
BOOL PrinterProperties(HWND hwnd, HANDLE printer);
// The printer driver's answer (its configuration module's DrvDeviceCapabilities) for a printer
// of the spooler; -1 when the printer, the driver's module or the answer is missing. The narrow
// form gives each name in a field of as many bytes as the wide form has characters (64 for
// DC_PAPERNAMES, 24 for DC_BINNAMES ...), cut on a whole character. `port` is not used.
int DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                       const DEVMODEA* devmode);
int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                        const DEVMODEW* devmode);

// Ports and monitors. A port belongs to a port monitor; its settings are values of its key
// under the monitor (see README.md). Language monitors are registered with AddMonitor.
BOOL AddPort(LPSTR serverName, HWND hwnd, LPSTR monitorName);
BOOL AddPortEx(LPSTR serverName, DWORD level, LPBYTE buffer, LPSTR monitorName);
BOOL DeletePort(LPSTR serverName, HWND hwnd, LPSTR portName);
BOOL EnumPorts(LPSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned);
BOOL AddMonitor(LPSTR name, DWORD level, LPBYTE monitors);
// Removes a language monitor's record; the built-in port monitors stay.
BOOL DeleteMonitor(LPSTR name, LPSTR environment, LPSTR monitorName);
BOOL EnumForms(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
               LPDWORD returned);

// Documents and jobs. The bytes written reach the port unchanged (RAW).
DWORD StartDocPrinter(HANDLE printer, DWORD level, LPBYTE docInfo);
BOOL StartPagePrinter(HANDLE printer);
BOOL EndPagePrinter(HANDLE printer);
BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);
BOOL EndDocPrinter(HANDLE printer);
BOOL AbortPrinter(HANDLE printer);
BOOL EnumJobs(HANDLE printer, DWORD firstJob, DWORD count, DWORD level, LPBYTE buffer, DWORD size,
              LPDWORD needed, LPDWORD returned);
BOOL GetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Level 0 with a JOB_CONTROL_ command; level 1 may set JOB_STATUS_DELETING through Status
// (the state a job is in while its removal runs).
BOOL SetJob(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD command);
