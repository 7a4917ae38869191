// The desktop's file associations: which program opens a document, from the shared MIME
// database's name patterns, the mimeapps.list defaults and the programs' .desktop entries.
#pragma once

#include "platform/base/process.h"
#include "platform/base/types.h"

#include <string>

// The program that opens `file` (relative to `directory` when not absolute), written into
// `result` (MAX_PATH bytes). Above 32 on success; SE_ERR_FNF when the file is missing,
// SE_ERR_PNF when the folder is, SE_ERR_NOASSOC when no program is associated with its type.
HINSTANCE FindExecutable(LPCSTR file, LPCSTR directory, LPSTR result);

namespace orvia::base {

// The MIME type of a file by its name ("" when no pattern matches).
std::string mimeTypeOfName(const std::string& fileName);
// The desktop id of the default application for a MIME type ("" when none is installed).
std::string defaultApplication(const std::string& mimeType);
// The program of a .desktop entry's Exec line, field codes dropped, found on PATH when it names
// no folder ("" when the entry has none or the program is not there).
std::string desktopEntryProgram(const std::string& desktopFile);

} // namespace orvia::base
