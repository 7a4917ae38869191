// The commands of the Viewer's menus and toolbars that the frame routes.
#pragma once

#include "platform/base/types.h"

namespace orvia::viewer {

// Gives names to the numeric command ids that the message maps and the frame's state switch
// compare against, plus one tool value that is not a command. Because the ids serve as case labels
// in one switch, two names handled there may not share a number.
inline constexpr UINT kIdOutsideEditor = 21074, kIdOcr = 21102, kIdSupportPage = 21105;
// Two neighbours are used without a name: kIdPlainReduction + 1 (21034) and kIdRotateQuarter + 1
// (21043) are commands too, so neither number is free for a new one.
inline constexpr UINT kIdOpen = 57601, kIdExit = 57665, kIdInsertFiles = 21065,
                      kIdCloseEntry = 21092, kIdRemoveEntries = 21067, kIdRemoveEntries2 = 1042,
                      kIdApplyEdits = 21072, kIdApplyEdits2 = 1043, kIdListOnly = 21063,
                      kIdPagesOnly = 21064, kIdAbout = 57664, kIdPreviousPage = 21013,
                      kIdNextPage = 21014, kIdGotoPage = 21015, kIdPreviousEntry = 21016,
                      kIdNextEntry = 21017, kIdRotateQuarter = 21042,
                      kIdRotateThreeQuarters = 21044, kIdInvert = 21036, kIdDeletePage = 21008,
                      kIdUndo = 21005, kIdUndo0 = 21041, kIdPasteBefore = 21001,
                      kIdPasteAfter = 21002, kIdCut = 21006, kIdCopy = 21007,
                      kIdPagesToNewEntry = 21070, kIdJoinEntries = 21071, kIdPlainReduction = 21033,
                      kIdGreyReduction = 21035, kIdFitLargePages = 21076, kIdManualTurning = 21060,
                      kIdAutomaticTurning = 21061, kIdSelectArea = 21099, kIdBrowse = 21100,
                      kIdToolBar = 59392, kIdPageToolBarToggle = 21103, kIdDisplaySettings = 21075,
                      kIdDocumentBlock = 21011, kIdPrintFitted = 21077, kIdPrintActual = 21078,
                      kIdPrint = 57607, kIdSendMail = 57612, kIdSendMailPdf = 40009;
inline constexpr UINT kIdCopySelection = 21101, kIdNewEntryFromSelection = 21106,
                      kIdHelpContents = 57666, kIdHelpTopic = 1053;
// Stored in the document's m_nSelectTool while area selection is on; 0 there means off.
inline constexpr int kSelectRectangle = 1109;

} // namespace orvia::viewer
