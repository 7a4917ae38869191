// The attachment of a mail: the current entry, or the chosen part of it, written into a file in
// the entry's own format or as PDF, and the name the recipient sees.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/document_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvia::viewer {

// Which pages go: the whole entry, the selected thumbnails (1-based) or the page now shown.
struct AttachmentPages {
    bool all{true};
    std::vector<int> pages;
};

// Attachments above this size are sent only when the user agrees (question 20100).
inline constexpr std::uintmax_t kAttachmentLimit = 1048576;

// Writes the current entry's pages into `target` in `format` ("tif", "bmp", "pcx", "dcx", "jpg"
// or "pdf", any case). The whole entry: TIFF and PDF take every page with its pending turn and
// inversion, DCX every page as the file holds it, BMP, PCX and JPEG the page now shown. A part:
// TIFF or PDF only. Failures are reported and the target deleted; false.
bool WriteAttachment(CDIRavovDoc& doc, DocumentHost& host, const std::string& target,
                     const std::string& format, const AttachmentPages& scope,
                     const std::string& creator);

// The size check of a written attachment: true when it is at most kAttachmentLimit bytes or the
// user agrees to send a larger one; otherwise, or when its size cannot be read, it is deleted.
bool AcceptAttachmentSize(DocumentHost& host, const std::string& target);

// The recipient's name of the attachment: the title (at most 260 bytes, cut on a whole
// character); as PDF, the part up to and with its first "." followed by "pdf" (".pdf" is
// appended to a title without one).
std::string AttachmentName(const std::string& title, bool pdf);

} // namespace orvia::viewer
