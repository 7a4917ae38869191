// drvutil's exports, named and shaped as the driver family's older components call them.
#include "driver/drvutil/drvutil.h"

#include "platform/base/export_guard.h"
#include "platform/base/files.h"
#include "platform/base/module_face.h"
#include "platform/base/system.h"
#include "platform/base/timing.h"
#include "platform/spool/winspool.h"

using namespace orvia::drvutil;

namespace {

// Gives the drvutil functions C entry points with fixed names and lists them in the module table
// at the end. Most exports pass their arguments on inside exportGuard, whose first argument
// supplies the result when the body faults; a few call the platform directly and turn its answer
// into 0 or -1. The result on a fault differs between exports, so it has to be chosen for each
// one. No state is kept here between calls; a printer handle lives in the caller's own variable.
int minusOne(orvia::base::ExportFault) {
    return -1;
}
// The short form for exports that answer -1 on a fault. An export with another fault result calls
// exportGuard with its own handler.
template <class Body> int guarded(Body&& body) {
    return orvia::base::exportGuard(minusOne, body);
}

} // namespace

extern "C" ORVIA_EXPORT int GetTime32(SYSTEMTIME* time) {
    // A null time is skipped, and the answer is 0 either way.
    if (time)
        GetLocalTime(time);
    return 0;
}

// The capacity comes by value, so the length that GetComputerName writes back stays in the local
// copy and the caller learns only success or failure. A null buffer and one that is too small both
// give -1.
extern "C" ORVIA_EXPORT int GetComputerName32(char* buffer, DWORD capacity) {
    return buffer && GetComputerName(buffer, &capacity) ? 0 : -1;
}

extern "C" ORVIA_EXPORT int GetUserName32(char* buffer, DWORD capacity) {
    return buffer && GetUserName(buffer, &capacity) ? 0 : -1;
}

extern "C" ORVIA_EXPORT int CopyFile32(const char* source, const char* target) {
    return guarded([&] { return CopyFileReplacing(source, target); });
}

extern "C" ORVIA_EXPORT int MoveFile32(const char* source, const char* target) {
    // MoveFile answers nonzero for success, which becomes 0 here.
    return MoveFile(source, target) ? 0 : -1;
}

extern "C" ORVIA_EXPORT int CreateFullPath32(const char* path) {
    // A fault answers 0 here, not -1, so guarded would change what callers see.
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return CreateFullPath(path); });
}

extern "C" ORVIA_EXPORT int GetJobID32(const char* printer, DWORD* jobId) {
    return guarded([&] { return GetJobId(printer, jobId); });
}

extern "C" ORVIA_EXPORT int GetJobStatus32(const char* printer, DWORD jobId, DWORD* status) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return GetJobStatus(printer, jobId, status); });
}

extern "C" ORVIA_EXPORT int CheckFilePort32(const char* name, int* flag) {
    return guarded([&] { return CheckFilePort(name, flag); });
}

extern "C" ORVIA_EXPORT int CompFilePort32(const char* printer, const char* name, int* flag) {
    return guarded([&] { return CompFilePort(printer, name, flag); });
}

extern "C" ORVIA_EXPORT int MyGetPrinterHandle32(HANDLE* out, const char* printer) {
    if (!out)
        return -1;
    // A null name is refused before the call, because OpenPrinter takes null to mean the local
    // print server. On failure the caller's variable is cleared, so handing it to
    // MyClosePrinterHandle32 later gives -1 and closes nothing. On success the caller owns the
    // handle.
    if (!printer || !OpenPrinter(printer, out, nullptr)) {
        *out = nullptr;
        return -1;
    }
    return 0;
}

extern "C" ORVIA_EXPORT int MyClosePrinterHandle32(HANDLE* handle) {
    if (!handle || !*handle)
        return -1;
    // The variable is cleared after the close, so a second call with it answers -1 instead of
    // closing the handle twice. Other copies of the handle are not touched and must not be used
    // again.
    ClosePrinter(*handle);
    *handle = nullptr;
    return 0;
}

extern "C" ORVIA_EXPORT int MyGetFileSize32(HANDLE* file) {
    if (!file)
        return -1;
    const DWORD size = GetFileSize(*file, nullptr);
    // An empty file answers -1 just like a failed query, so callers cannot tell the two apart. A
    // file of 1500 bytes answers 1500.
    return size == 0 || size == INVALID_FILE_SIZE ? -1 : int(size);
}

extern "C" ORVIA_EXPORT int MyGetPrinterInfo2(const char* printer, char* out) {
    return guarded([&] { return GetPrinterDriverName(printer, out); });
}

extern "C" ORVIA_EXPORT int GetDeptCode32(DWORD a, DWORD b, DWORD c) {
    // CallOutsideModule answers 0 when the module or function is missing, and a fault gives the
    // same 0, so callers have one value to check.
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 0; },
        [&] { return CallOutsideModule("acctlink.DLL", "Deptcode", a, b, c); });
}

extern "C" ORVIA_EXPORT int GetPreCheck32(DWORD a, DWORD b, DWORD c) {
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 0; },
        [&] { return CallOutsideModule("jobprobe.DLL", "PreCheck", a, b, c); });
}

extern "C" ORVIA_EXPORT int StringLeft32(const char* text, char* out, int limit) {
    return guarded([&] { return StringLeft(text, out, limit); });
}

extern "C" ORVIA_EXPORT int StringRight32(const char* text, char* out, int limit) {
    return guarded([&] { return StringRight(text, out, limit); });
}

extern "C" ORVIA_EXPORT int IsStringEmpty32(const char* text) {
    // The only export here that answers 1 on a fault; neither guarded nor a handler giving 0 would
    // keep that.
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 1; },
                                    [&] { return IsStringEmpty(text); });
}

extern "C" ORVIA_EXPORT int Convert2UniCode32(const char* text, char16_t* out, int capacity) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return ToWide(text, out, capacity); });
}

extern "C" ORVIA_EXPORT int Convert2MultiByte32(const char16_t* text, char* out, int capacity) {
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return ToMultiByte(text, out, capacity); });
}

extern "C" ORVIA_EXPORT int GetPCIP32(DWORD* address) {
    return guarded([&] { return GetPcAddress(address); });
}

extern "C" ORVIA_EXPORT int GetJob32(const char* printer, DWORD* level, BYTE* buffer, DWORD* size,
                                     DWORD* returned) {
    return guarded([&] { return GetJobs(printer, level, buffer, size, returned); });
}

extern "C" ORVIA_EXPORT int CheckAndCopySplFile32(DWORD* jobId, DWORD* spoolNumber) {
    // The -1 of a fault falls in with "another failure" and stays distinct from 1, not found, and
    // -2, no memory or disk space.
    return guarded([&] { return CheckAndCopySplFile(jobId, spoolNumber); });
}

extern "C" ORVIA_EXPORT int BrowsAndGetFolderName32(HWND owner, char* path, const char* title) {
    return guarded([&] { return BrowseForFolder(owner, path, title); });
}

extern "C" ORVIA_EXPORT int PlayEmfBits32(HDC hdc, const RECT* rect, const char* path) {
    return guarded([&] { return PlayEmfBits(hdc, rect, path); });
}

extern "C" ORVIA_EXPORT int MyGetNumberFormat32(char* out, const char* number, WORD* capacity) {
    return guarded([&] { return FormatNumber(out, number, capacity); });
}

extern "C" ORVIA_EXPORT int ChooseFont32(HWND owner, const char* driver, const char* device,
                                         LOGFONT* font, int* pointSize) {
    // A fault reads the same as a call without a font or a place for the size: 0.
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 0; },
        [&] { return ChooseFontForPrinter(owner, driver, device, font, pointSize); });
}

extern "C" ORVIA_EXPORT int HtmlHelp_CloseWindow(const char* file) {
    return guarded([&] { return CloseHelpWindow(file); });
}

extern "C" ORVIA_EXPORT int HtmlHelp_ShowHelpContext(const char* file, DWORD context) {
    // With 0 on a fault, the answer 1 still means that a help window came back.
    return orvia::base::exportGuard([](orvia::base::ExportFault) { return 0; },
                                    [&] { return ShowHelpContext(file, context); });
}

// The two values after the context id are not read; x and y count as 16-bit values.
extern "C" ORVIA_EXPORT int HtmlHelp_ShowHelpTopic(HWND owner, const char* file,
                                                   const char* typeName, const char* caption,
                                                   DWORD context, DWORD, DWORD, int x, int y) {
    // The casts keep the low 16 bits as a signed value: an x of 70000 arrives as 4464 and 65535 as
    // -1. The unnamed parameters must stay, since they hold the places of x and y in the callers'
    // argument list.
    return orvia::base::exportGuard(
        [](orvia::base::ExportFault) { return 0; },
        [&] { return ShowHelpTopic(owner, file, typeName, caption, context, short(x), short(y)); });
}

extern "C" ORVIA_EXPORT int OutlineText(HDC hdc, short x, short y, const char* text, int count) {
    return guarded([&] { return DrawOutlineText(hdc, x, y, text, count); });
}

// Pairs each export's name with its function. All exports defined above are listed, so a new one
// needs an entry here as well as its definition, with the name spelled the same in both.
ORVIA_MODULE(nullptr, {0, "GetTime32", GetTime32}, {0, "GetComputerName32", GetComputerName32},
             {0, "GetUserName32", GetUserName32}, {0, "CopyFile32", CopyFile32},
             {0, "MoveFile32", MoveFile32}, {0, "CreateFullPath32", CreateFullPath32},
             {0, "GetJobID32", GetJobID32}, {0, "GetJobStatus32", GetJobStatus32},
             {0, "CheckFilePort32", CheckFilePort32}, {0, "CompFilePort32", CompFilePort32},
             {0, "MyGetPrinterHandle32", MyGetPrinterHandle32},
             {0, "MyClosePrinterHandle32", MyClosePrinterHandle32},
             {0, "MyGetFileSize32", MyGetFileSize32}, {0, "MyGetPrinterInfo2", MyGetPrinterInfo2},
             {0, "GetDeptCode32", GetDeptCode32}, {0, "GetPreCheck32", GetPreCheck32},
             {0, "StringLeft32", StringLeft32}, {0, "StringRight32", StringRight32},
             {0, "IsStringEmpty32", IsStringEmpty32}, {0, "Convert2UniCode32", Convert2UniCode32},
             {0, "Convert2MultiByte32", Convert2MultiByte32}, {0, "GetPCIP32", GetPCIP32},
             {0, "GetJob32", GetJob32}, {0, "CheckAndCopySplFile32", CheckAndCopySplFile32},
             {0, "BrowsAndGetFolderName32", BrowsAndGetFolderName32},
             {0, "PlayEmfBits32", PlayEmfBits32}, {0, "OutlineText", OutlineText},
             {0, "MyGetNumberFormat32", MyGetNumberFormat32}, {0, "ChooseFont32", ChooseFont32},
             {0, "HtmlHelp_CloseWindow", HtmlHelp_CloseWindow},
             {0, "HtmlHelp_ShowHelpContext", HtmlHelp_ShowHelpContext},
             {0, "HtmlHelp_ShowHelpTopic", HtmlHelp_ShowHelpTopic})
