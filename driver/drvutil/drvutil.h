// Small services of the driver family's older components: files and folders, texts cut at
// whole characters, spooler queries by printer name and the two outside helper modules.
#pragma once

#include "platform/base/types.h"

#include <string>

namespace orvia::drvutil {

int CreateFullPath(const char* path);
int CopyFileReplacing(const char* source, const char* target);
int StringLeft(const char* text, char* out, int limit);
int StringRight(const char* text, char* out, int limit);
int IsStringEmpty(const char* text);
int ToWide(const char* text, char16_t* out, int capacity);
int ToMultiByte(const char16_t* text, char* out, int capacity);

int GetJobId(const char* printer, DWORD* jobId);
int GetJobStatus(const char* printer, DWORD jobId, DWORD* status);
int CheckFilePort(const char* name, int* flag);
int CompFilePort(const char* printer, const char* name, int* flag);
int GetPrinterDriverName(const char* printer, char* out);

// Calls `function` of the outside module `file` (a bare name) in this module's own folder with
// the three values; 0 when the module or the function is missing.
int CallOutsideModule(const std::string& file, const char* function, DWORD a, DWORD b, DWORD c);

} // namespace orvia::drvutil
