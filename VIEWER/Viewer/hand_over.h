// The fax program's hand-over: a command and a document path it leaves in its instance block
// "ArventaPCFAXR7Q" (under the mutex "TELESEND_MUTEX_R7Q") before it starts a Viewer.
#pragma once

#include "VIEWER/Viewer/command_line.h"

#include <cstddef>
#include <cstdint>

namespace orvia::viewer {

inline constexpr const char* kFaxMutexName = "TELESEND_MUTEX_R7Q";
inline constexpr const char* kFaxBlockName = "ArventaPCFAXR7Q";
inline constexpr std::size_t kFaxBlockSize = 512;
inline constexpr std::size_t kFaxBlockCommand = 12;
inline constexpr std::size_t kFaxBlockPath = 16;
inline constexpr std::size_t kFaxBlockPathSize = 256;
inline constexpr unsigned kFaxWaitMs = 120000;

// Reads and clears the block; the command (0 when there is none). A path that names an existing
// file becomes the first file argument.
int TakeHandOver(CViewerCommandLineInfo& commandLine);
// Clears the block's path when the main frame ends, unless a newer hand-over waits in it.
void ClearHandOver();

} // namespace orvia::viewer
