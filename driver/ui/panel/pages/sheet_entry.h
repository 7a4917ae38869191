// The property sheet's entry: the session of the sheet, its pages made by their template id
// and added to the spooler's common sheet through the request's callback.
#pragma once

#include "driver/include/proppage_request.h"
#include "driver/ui/panel/pages/page_bases.h"

namespace orvia::panel {

// The page of a template id on the session; null for a page this module does not build yet.
CPropPage* CreateSheetPage(unsigned templateId, UISESSION* session);
// Creates the page's sheet page and adds it with the sheet function; the sheet's handle of
// the added page, or null (the page is then released).
HPROPSHEETPAGE AddPageToSheet(CPropPage* page, PFNCOMPROPSHEET sheetFunction, HANDLE sheet);
// 1 when the kind is known, the session was made and every page was added; 0 otherwise.
DWORD MFCPropPageEntry(const PROPPAGEREQUEST* request);

} // namespace orvia::panel
