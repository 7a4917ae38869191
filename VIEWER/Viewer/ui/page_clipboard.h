// Pages through the clipboards: the system clipboard holds one page as a device-independent
// bitmap, the page clipboard file any number of pages. Both views' cut, copy and paste use
// these.
#pragma once

#include "VIEWER/Viewer/document.h"

#include <string>

namespace orvia::viewer {

// Puts the image (as it is held, pending edits applied) on the system clipboard.
bool PutImageOnClipboard(HWND owner, CDIB& image, DocumentHost& host);
// The system clipboard's image stored as a one-page file (the caller deletes it); empty when
// there is none or it is not a whole bitmap (reported).
std::string ClipboardImageFile(HWND owner, CDIRavovDoc& doc, DocumentHost& host);
// Inserts the pages of the paste source (the page clipboard file, or the system clipboard's
// image) into the current entry so the first becomes page `position`; false when nothing was
// inserted.
bool PasteIntoCurrentEntry(HWND owner, CDIRavovDoc& doc, DocumentHost& host, int pasteSource,
                           int position);

} // namespace orvia::viewer
