// Turns the scanned page files into the result: one multi-page TIFF, one PDF, or one JPEG or BMP
// file per page. The page files stay; the caller deletes them after a success.
#pragma once

#include "platform/base/types.h"

#include <string>

// The PDF's creator text: "Arventa Orvalis " and the suite's version from the registry.
std::string PdfCreatorText();

// 1 success, 0 failure (nothing the type needs may be left behind: a failed PDF is deleted).
// `firstPage` and `output` are the first of their series when there are several.
BOOL ConvertScanPages(const char* firstPage, unsigned pages, const char* output, DWORD fileType);

// Deletes the page files 001 to n, or for one page the one file.
void DeletePageFiles(const std::string& firstPage, unsigned pages);
