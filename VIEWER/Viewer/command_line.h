// The Viewer's command line: the start mode from the first letter of the last switch, and file
// arguments, pieces of a path that arrived split at blanks joined again.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <vector>

namespace orvia::viewer {

inline constexpr int START_V = 0;
inline constexpr int START_C = 2;
inline constexpr int START_U = 3;
inline constexpr int START_P = 4;
inline constexpr int START_F = 5;
inline constexpr int START_NONE = 6;

int StartModeOfSwitch(const char* text);

} // namespace orvia::viewer

class CViewerCommandLineInfo {
public:
    // One argument; a switch arrives without its leading '-' or '/'.
    void ParseParam(const char* param, BOOL flag, BOOL last);
    // Every argument after the program name, switches told by '-' or '/'.
    void ParseCommandLine(int argc, char** argv);

    int m_nStartMode{orvia::viewer::START_NONE};
    int m_nFileCount{0};
    std::vector<std::string> m_aFiles;

private:
    // A path that arrived in pieces: grows with each piece until it names something.
    std::string m_pending;
};
