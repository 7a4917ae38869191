// A recorded job as the rendering driver leaves it for the EMF player: the job file (its header
// and records), the names of the job's work files, the page files' header, the job block and
// module record of WktPrintEMF, and the parameter file of the player program. The files are
// stored formats: every number is little-endian and every field keeps its offset. Text in the
// job file is ANSI (UTF-8 here), at most 260 bytes per text with its terminator.
#pragma once

#include "platform/base/types.h"
#include "platform/spool/devmode.h"

#include <cstddef>

// The job number N of a recorded job: the spooler's job id plus this, then counted up past
// numbers whose job file exists already.
inline constexpr DWORD EMFJOB_NUMBER_BASE = 50000;

// Names below the per-user work folder U (which ends with a separator). W = U + EMFJOB_SPOOL_DIR
// + separator is the spool folder; the player and the driver use this one spelling.
inline constexpr const char* EMFJOB_SPOOL_DIR = "spool";
inline constexpr const char* EMFJOB_FILE_FORMAT = "%sQzl%05u.SPL";         // W, N
inline constexpr const char* EMFJOB_FOLDER_FORMAT = "%sQzl%05u";           // W, N
inline constexpr const char* EMFJOB_PAGE_FORMAT = "%sQzl%05u/EMF%05u.DAT"; // W, N, page from 1
inline constexpr const char* EMFJOB_FONTLIST_FORMAT = "%sQzl%05u.FON";     // W, N
inline constexpr const char* EMFJOB_FONTFILE_FORMAT = "%sQzl%05u/F_%016llX.TMP"; // W, N, font id
inline constexpr const char* EMFJOB_PARAMS_FORMAT = "Qzl%05u.KPI";               // N
inline constexpr const char* EMFJOB_OUTFILE_LIST = "OutFile.INI";                // in W
inline constexpr const char* EMFJOB_OUTFILE_SECTION = "OutputFileFlag";
inline constexpr const char* EMFJOB_OUTFILE_JOBID = "JobID_%08X";   // slot; value "%08X" of N
inline constexpr const char* EMFJOB_OUTFILE_DEST = "Dest_%08X";     // the file the user asked for
inline constexpr const char* EMFJOB_OUTFILE_SOURCE = "Source_%08X"; // the replay job's output
inline constexpr int EMFJOB_OUTFILE_SLOTS = 10000;

// Job file: this header, then records {type, size with these 8 bytes, data} in the order
// devmode, start, per page (a devmode when it changed) page file + end of page, end.
struct EMFJOBFILEHEADER {
    DWORD dwPageCount; // 0 while recorded; written when the job file is finished
    DWORD dwReserved;  // 0
};
static_assert(sizeof(EMFJOBFILEHEADER) == 8);

struct EMFJOBRECORD {
    DWORD dwType;
    DWORD cbSize; // the whole record, these 8 bytes included
};
static_assert(sizeof(EMFJOBRECORD) == 8);

inline constexpr DWORD EMFJOB_REC_DEVMODE = 0x02000005;  // DEVMODEA (156) + private part
inline constexpr DWORD EMFJOB_REC_START = 0x02445453;    // "STD" 02
inline constexpr DWORD EMFJOB_REC_PAGEFILE = 0x024D5446; // "FTM" 02: page file path, NUL
inline constexpr DWORD EMFJOB_REC_ENDPAGE = 0x02504E45;  // "ENP" 02: no data
inline constexpr DWORD EMFJOB_REC_END = 0x02444E45;      // "END" 02: no data

// The start record's fixed part; offsets count from the record's start. Text 1 (the printer
// name, NUL-terminated) starts at 20; text 2 (the document name) ends with two zero bytes; the
// record's size is offEnd + 1.
struct EMFJOBSTART {
    EMFJOBRECORD hdr;
    DWORD offPrinterName; // 20
    DWORD offDocumentName;
    DWORD offEnd;
};
static_assert(sizeof(EMFJOBSTART) == 20);
static_assert(offsetof(EMFJOBSTART, offPrinterName) == 8 && offsetof(EMFJOBSTART, offEnd) == 16);

// The devmode record: the 156-byte ANSI public part (dmSize 156) and dmDriverExtra private
// bytes behind it.
inline constexpr DWORD EMFJOB_DEVMODE_PUBLIC = sizeof(DEVMODEA);
static_assert(EMFJOB_DEVMODE_PUBLIC == 156);

// Page file: an enhanced metafile whose header record is followed by this description (16
// bytes, no terminator; the header counts it as 8 16-bit units).
inline constexpr char EMFJOB_PAGE_DESCRIPTION[] = "Tvk_EMF Ver 1.00";
inline constexpr DWORD EMFJOB_PAGE_DESCRIPTION_BYTES = 16;
static_assert(sizeof(EMFJOB_PAGE_DESCRIPTION) == EMFJOB_PAGE_DESCRIPTION_BYTES + 1);

// The page file's header record (EMR_HEADER) as the driver writes it.
struct EMFPAGEHEADER {
    DWORD iType;          // 1
    DWORD nSize;          // 124: the header and the description
    LONG rclBounds[4];    // 0, 0, cx, cy (pixels)
    LONG rclFrame[4];     // 0, 0, fx, fy (0.01 mm, whole millimetres)
    DWORD dSignature;     // 0x464D4520 " EMF"
    DWORD nVersion;       // 0x10000
    DWORD nBytes;         // set when the page file is closed
    DWORD nRecords;       // set when closed: the header counts, the description does not
    WORD nHandles;        // set when closed: highest object index + 1
    WORD sReserved;       // 0
    DWORD nDescription;   // 8 units
    DWORD offDescription; // 108
    DWORD nPalEntries;    // 0
    LONG szlDevice[2];    // cx, cy pixels
    LONG szlMillimeters[2];
    DWORD cbPixelFormat;  // 0
    DWORD offPixelFormat; // 0
    DWORD bOpenGL;        // 0
    LONG szlMicrometers[2];
};
static_assert(sizeof(EMFPAGEHEADER) == 108);
static_assert(offsetof(EMFPAGEHEADER, dSignature) == 40 && offsetof(EMFPAGEHEADER, nBytes) == 48);
static_assert(offsetof(EMFPAGEHEADER, nHandles) == 56 &&
              offsetof(EMFPAGEHEADER, nDescription) == 60);
static_assert(offsetof(EMFPAGEHEADER, szlDevice) == 72 &&
              offsetof(EMFPAGEHEADER, szlMicrometers) == 100);
inline constexpr DWORD EMFPAGE_SIGNATURE = 0x464D4520;

// Job block flags.
inline constexpr DWORD EMFJOB_FLAG_PRINT = 0x1;       // always
inline constexpr DWORD EMFJOB_FLAG_DRIVERFILE = 0x2;  // recorded into the driver's job file
inline constexpr DWORD EMFJOB_FLAG_ASKOVERLAY = 0x4;  // may ask before replacing an overlay
inline constexpr DWORD EMFJOB_FLAG_TOFILE = 0x10;     // the print-to-file slot was registered
inline constexpr DWORD EMFJOB_FLAG_9XFILEINFO = 0x20; // never set by the driver

// The job block, first argument of WktPrintEMF; valid for the duration of the call.
struct PRINTEMFJOB {
    DWORD dwJobId;          // N
    DWORD dwFlags;          // EMFJOB_FLAG_*
    char szWorkFolder[260]; // U in ANSI, ending with a separator; all zero when unknown
};
static_assert(sizeof(PRINTEMFJOB) == 268);
static_assert(offsetof(PRINTEMFJOB, szWorkFolder) == 8);

// The module record, second argument of WktPrintEMF: both stay owned by the caller. Crosses only
// between modules of this build, so it has the platform's pointer width.
struct PRINTEMFMODULES {
    HMODULE hDevmodeModule; // devmodefix, loaded by the caller
    const void* pDataFile;  // the caller's copy of the driver data file
};
static_assert(sizeof(PRINTEMFMODULES) == 2 * sizeof(void*));

// The player module and the player program, in the driver folder.
inline constexpr const char* EMFPLAY_MODULE = "emfplay64.DLL"; // libemfplay64.so
inline constexpr const char* EMFPLAY_PROGRAM = "emfplay64";
inline constexpr const char* EMFPLAY_ENTRY = "WktPrintEMF";

// int WktPrintEMF(PRINTEMFJOB*, PRINTEMFMODULES*): 1 printed, 0 failed.
using PFN_WktPrintEMF = int (*)(PRINTEMFJOB* job, PRINTEMFMODULES* modules);

// The parameter file of the player program, EMFJOB_PARAMS_FORMAT in the user's temporary folder.
struct EMFPLAYERPARAMS {
    DWORD dwVersion;        // 1
    DWORD dwFlags;          // as in the job block
    char szWorkFolder[260]; // as in the job block
    char szDataFile[260];   // the printer's driver data file, ANSI
};
static_assert(sizeof(EMFPLAYERPARAMS) == 528);
static_assert(offsetof(EMFPLAYERPARAMS, szWorkFolder) == 8 &&
              offsetof(EMFPLAYERPARAMS, szDataFile) == 268);
