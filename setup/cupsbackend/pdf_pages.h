// A PDF drawn page by page through a printer of the suite: each page rendered by poppler at the
// printer's resolution, in bands, and drawn at its place on the paper through the printer's DC.
#pragma once

#include "platform/base/types.h"

#include <filesystem>
#include <functional>
#include <string>

namespace orvia::cupsbackend {

struct PrintResult {
    DWORD job{0};      // the spooler's job, 0 when none was made
    int pages{0};      // pages drawn
    std::string error; // empty on success
    // The error lies in the document (it is no PDF poppler reads, or a page will not render):
    // printing it again would fail the same way.
    bool badDocument{false};
};

// Prints the document on the printer with the given number of copies (1 when 0). `cancelled` is
// asked between bands.
PrintResult printPdf(const std::filesystem::path& pdf, const std::string& printer,
                     const std::string& title, int copies, const std::function<bool()>& cancelled);

// True when the file starts as a PDF does.
bool looksLikePdf(const std::filesystem::path& file);

} // namespace orvia::cupsbackend
