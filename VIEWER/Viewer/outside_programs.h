// Outside programs the Viewer hands pages to: an image editor, whose result replaces the current
// page when it changed the file, and the user's OCR program. Programs start from argument
// vectors, never through a shell.
#pragma once

#include "VIEWER/Viewer/document.h"
#include "VIEWER/Viewer/document_host.h"

#include <functional>
#include <string>
#include <vector>

namespace orvia::viewer {

// The editor for an image file from the registry's application paths (imaging program first,
// then the paint program), "%SystemRoot%" expanded; empty when none is registered.
std::string FindImageEditor();

// Runs the argument vector in `folder` and waits for its end, calling `pump` between waits;
// false when it could not start.
bool RunAndWait(const std::vector<std::string>& argv, const std::string& folder,
                const std::function<void()>& pump);
// Starts the argument vector without waiting; false when it could not start.
bool StartDetached(const std::vector<std::string>& argv);

// Hands the current page, as shown, to the editor and takes the page back when the editor
// changed the file. `editor` empty: the first of the imaging program, the paint program and the
// desktop's program for BMP files that starts.
void EditInOutsideEditor(CDIRavovDoc& doc, DocumentHost& host, const std::function<void()>& pump,
                         std::string editor = {});

// Makes the OCR work file of the current entry (TIFF pages with equal resolutions, or a copy of
// a BMP or JPEG file) and starts the OCR program with it. The work file's name, empty when no
// entry is current; `started` tells whether the program started.
std::string RunOcr(CDIRavovDoc& doc, DocumentHost& host, const std::string& ocrProgram,
                   bool& started);

} // namespace orvia::viewer
