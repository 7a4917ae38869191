// The records statapi, its status modules and the monitors share: the device record, the module
// object and model list statapi hands to a module, the entries of the model question and of the
// small values, and the result codes. Records that hold addresses use the platform's pointer
// width; the others keep their exact layout.
#pragma once

#include "platform/base/types.h"

#include <cstddef>

extern "C" {

// Transport values (one in a device record, a set in a search filter).
inline constexpr DWORD STATAPI_TRANSPORT_MSG = 1;
inline constexpr DWORD STATAPI_TRANSPORT_SNMP = 2;
inline constexpr DWORD STATAPI_TRANSPORT_LPT = 4;
inline constexpr DWORD STATAPI_TRANSPORT_USB = 8;

// Result codes (STATAPI_ERR).
enum : int {
    STATAPI_ERR_SUCCESS = 0,
    STATAPI_ERR_NOMODULE = -1,
    STATAPI_ERR_NOLIBRARY = 2,
    STATAPI_ERR_NOEXPORT = 3,
    STATAPI_ERR_MEMORY = 4,
    STATAPI_ERR_PARAMETER = 5,
    STATAPI_ERR_BUILD = 6,
    STATAPI_ERR_NOITEMS = 8,
    STATAPI_ERR_NOVALUE = 11,
    STATAPI_ERR_TRANSPORT = 13,
    STATAPI_ERR_NOTFOUND = 14,
    STATAPI_ERR_NOANSWER = 100,
    STATAPI_ERR_SETFAILED = 101,
};

// The device: filled by a search, then the caller's handle of the device in every call.
struct STATAPI_DEVICE {
    DWORD reserved0;
    char model[256];
    char sysObjectID[256];
    DWORD foundBy;
    DWORD transport;
    char community[128]; // empty: the SNMP library's default
    DWORD waitSeconds;   // 0 becomes 3 in the caller's record on every call
    DWORD ipAddress;     // first octet at the lowest address
    BYTE reserved1[16];
    char printerName[256];
    char driverName[128];
    char portName[128];
    BYTE reserved2[108];
};

// One model of a model folder, chained in key order.
struct STATAPI_SUPPORT {
    STATAPI_SUPPORT* next;
    char* model;       // SUPPORT<n> after its first backslash
    char* alternative; // SUPPORTNOCOMP<n>
    char* sysObjectID; // SUPPORT<n> before its first backslash
    char* displayText; // SUPPORTTEXT<n>
};

// A model folder's module for one transport; owned by statapi, read-only to the module.
struct STATAPI_MODULE {
    char* library;         // LIB_<transport>
    HMODULE libraryHandle; // NULL when loading failed
    char* configuration;   // CFG_<transport>
    void* document;        // the configuration opened by markupcfg (MARKUP_DOCUMENT*)
    char* language;        // LANG_<transport>: path of the language INI
    void* reserved;
    char* imageFolder;        // IMAGEDIR
    STATAPI_SUPPORT* support; // a private copy of the folder's model list
};

struct STATAPI_SUPPORTMODEL {
    DWORD reserved;
    BYTE hasDisplayText;
    char displayText[256];
    BYTE hasVersion;
    char version[18];
};

// Small entries several operations share.
struct STATAPI_VALUE {
    DWORD reserved;
    DWORD valid;
    LONG value;
};

struct STATAPI_TEXT {
    DWORD reserved;
    BYTE valid;
    char text[256];
    BYTE padding[3];
};

struct STATAPI_TEXTVALUE {
    DWORD reserved;
    BYTE valid;
    BYTE padding[3];
    LONG value;
    char text[256];
};

// One alert of the device status.
struct STATAPI_STATUS {
    DWORD reserved;
    BYTE queryFailed;
    BYTE padding1[3];
    LONG queryFailure;
    BYTE groupValid;
    BYTE padding2[3];
    LONG group;
    BYTE indexValid;
    BYTE padding3[3];
    LONG index;
    BYTE codeValid;
    BYTE padding4[3];
    LONG code;
    BYTE statusValid;
    BYTE padding5[3];
    LONG status;
};

// Every module export: (device, p1, p2, out, capacity, count, module).
using STATAPISRV_PROC = int (*)(STATAPI_DEVICE* device, void* p1, void* p2, void* out, int capacity,
                                int* count, STATAPI_MODULE* module);

} // extern "C"

static_assert(
    sizeof(STATAPI_DEVICE) == 1296 && offsetof(STATAPI_DEVICE, model) == 4 &&
    offsetof(STATAPI_DEVICE, sysObjectID) == 260 && offsetof(STATAPI_DEVICE, foundBy) == 516 &&
    offsetof(STATAPI_DEVICE, transport) == 520 && offsetof(STATAPI_DEVICE, community) == 524 &&
    offsetof(STATAPI_DEVICE, waitSeconds) == 652 && offsetof(STATAPI_DEVICE, ipAddress) == 656 &&
    offsetof(STATAPI_DEVICE, printerName) == 676 && offsetof(STATAPI_DEVICE, driverName) == 932 &&
    offsetof(STATAPI_DEVICE, portName) == 1060 && offsetof(STATAPI_DEVICE, reserved2) == 1188);
static_assert(sizeof(void*) == 8, "records are laid out for the 64-bit build");
static_assert(sizeof(STATAPI_SUPPORT) == 40 && offsetof(STATAPI_SUPPORT, model) == 8 &&
              offsetof(STATAPI_SUPPORT, alternative) == 16 &&
              offsetof(STATAPI_SUPPORT, sysObjectID) == 24 &&
              offsetof(STATAPI_SUPPORT, displayText) == 32);
static_assert(sizeof(STATAPI_MODULE) == 64 && offsetof(STATAPI_MODULE, libraryHandle) == 8 &&
              offsetof(STATAPI_MODULE, configuration) == 16 &&
              offsetof(STATAPI_MODULE, document) == 24 &&
              offsetof(STATAPI_MODULE, language) == 32 &&
              offsetof(STATAPI_MODULE, imageFolder) == 48 &&
              offsetof(STATAPI_MODULE, support) == 56);
static_assert(sizeof(STATAPI_SUPPORTMODEL) == 280 &&
              offsetof(STATAPI_SUPPORTMODEL, hasDisplayText) == 4 &&
              offsetof(STATAPI_SUPPORTMODEL, displayText) == 5 &&
              offsetof(STATAPI_SUPPORTMODEL, hasVersion) == 261 &&
              offsetof(STATAPI_SUPPORTMODEL, version) == 262);
static_assert(sizeof(STATAPI_VALUE) == 12 && offsetof(STATAPI_VALUE, valid) == 4 &&
              offsetof(STATAPI_VALUE, value) == 8);
static_assert(sizeof(STATAPI_TEXT) == 264 && offsetof(STATAPI_TEXT, valid) == 4 &&
              offsetof(STATAPI_TEXT, text) == 5);
static_assert(sizeof(STATAPI_TEXTVALUE) == 268 && offsetof(STATAPI_TEXTVALUE, valid) == 4 &&
              offsetof(STATAPI_TEXTVALUE, value) == 8 && offsetof(STATAPI_TEXTVALUE, text) == 12);
static_assert(sizeof(STATAPI_STATUS) == 44 && offsetof(STATAPI_STATUS, queryFailed) == 4 &&
              offsetof(STATAPI_STATUS, queryFailure) == 8 &&
              offsetof(STATAPI_STATUS, groupValid) == 12 && offsetof(STATAPI_STATUS, group) == 16 &&
              offsetof(STATAPI_STATUS, indexValid) == 20 && offsetof(STATAPI_STATUS, index) == 24 &&
              offsetof(STATAPI_STATUS, codeValid) == 28 && offsetof(STATAPI_STATUS, code) == 32 &&
              offsetof(STATAPI_STATUS, statusValid) == 36 &&
              offsetof(STATAPI_STATUS, status) == 40);
