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

// Printer and driver removal.

// Files in use and protected registry keys.

// Plug and Play devices.

// Services, processes and messages.

// Printer, port and model queries.

// System facts and window functions.

// Suite shutdown.

} // extern "C"
