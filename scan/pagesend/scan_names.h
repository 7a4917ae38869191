// The files of one scan, derived from the hand-off file's path: the page files lie beside it
// and are named after it; the results go into the save folder under the same base name.
#pragma once

#include "scan/pagesend/psh_info.h"

#include <string>

struct ScanNames {
    std::string workFolder; // with its trailing separator
    std::string baseName;   // at most 20 characters
    std::string firstPage;  // base.tif for one page, base_001.tif for more
    std::string saveFolder; // without a trailing separator
    std::string output;     // the result, or for numbered results the first of them
};

// The page or output file `number` (1 and up) of a numbered series: the three digits before the
// 4-character extension replaced; a name too short for that comes back unchanged.
std::string NumberedFile(const std::string& first, unsigned number);

// More than one page with a type that gives one file per page.
bool SeveralOutputFiles(unsigned pages, std::uint32_t fileType);

// The extension of an output type: ".tif", ".pdf", ".jpg", ".bmp", else ".dat".
const char* OutputExtension(std::uint32_t fileType);

// The names of a scan of `pages` pages; `documents` stands for the user's documents folder
// when the save folder of the record is empty.
ScanNames DeriveScanNames(const std::string& pshPath, unsigned pages, const PSH_INFO& info,
                          const std::string& documents);

// The user's documents folder (no trailing separator).
std::string DocumentsFolder();
