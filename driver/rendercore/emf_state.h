// What the PDEV keeps while a job is recorded as metafile pages: the page file writer (its
// counts, the objects handed out and the drawing state the page stands in), the job file, the
// recorder's clip state and the page-layout values taken at the first page.
#pragma once

#include "platform/base/types.h"
#include "platform/ddi/winddi.h"

#include <string>
#include <vector>

namespace orvia::rendercore {

// The writer of one page file; reset whenever a page file is opened.
struct EmfWriterBlock {
    DWORD cbEmfWritten{0};
    DWORD cEmfRecords{0};
    HANDLE hEmfFile{nullptr};
    LONG cxEmfPage{0}, cyEmfPage{0};
    WORD wEmfDpi{600};
    WORD wLastObjectIndex{0};
    DWORD ihPen{0x80000007}, ihBrush{0x80000000}, ihFont{0x8000000E};
    DWORD crText{0}, crBk{0xFFFFFF};
    DWORD iBkMode{2}, iPolyFillMode{1}, iRop2{13}, iStretchMode{1}, fTextAlign{0},
        iTextGraphicsMode{1};
    float eMiterLimit{10.0f};
    POINTL ptlViewportOrg{0, 0};
    FLOATOBJ_XFORM xform{1, 0, 0, 1, 0, 0};
    std::vector<WORD> freeObjects; // indexes of deleted objects, the last freed last
    std::string pageFile;
};

// The page layout taken from the devmode at the first page of a job.
struct EmfLayoutCopy {
    WORD wLayout{0};
    SHORT wNupPages{0};
    SHORT wBookletGutter{0};
    DWORD dwLayoutModelFlags{0};
    SHORT wZoom{0};
    SHORT wPosterColumns{0}, wPosterRows{0}, wPosterOverlap{0};
    SHORT wOutPaperSize{0}, wOutPaperWidth{0}, wOutPaperLength{0};
    SHORT wFirstOrientation{0};
};

struct EmfRecording {
    DWORD bPageFileOpen{0};
    std::string spoolFolder; // W, ending with a separator
    HANDLE hJobFile{nullptr};
    DWORD dwFileError{0};
    EmfWriterBlock w;
    // Clip state: the whole page, or the clip object last recorded as a path.
    bool clipIsPage{true};
    ULONG clipId{0};
    RECTL clipBounds{0, 0, 0, 0};
    DWORD iRop2Copy{13};
    EmfLayoutCopy layout;
    SHORT wScalePercent{100};
    DWORD bAskOverlayName{0};
    DWORD bMemoryMessageShown{0}, bDiskMessageShown{0}, bFailureMessageShown{0};
    std::string lastPrintError; // "caption: text" of the last message shown
};

} // namespace orvia::rendercore
