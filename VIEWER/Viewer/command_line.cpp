// Command-line parsing of the Viewer.
#include "VIEWER/Viewer/command_line.h"

#include "platform/base/files.h"

#include <cctype>
#include <cstring>

namespace orvia::viewer {

int StartModeOfSwitch(const char* text) {
    switch (std::toupper(static_cast<unsigned char>(text ? text[0] : 0))) {
    case 'V':
        return START_V;
    case 'C':
        return START_C;
    case 'U':
        return START_U;
    case 'P':
        return START_P;
    case 'F':
        return START_F;
    default:
        return START_NONE;
    }
}

} // namespace orvia::viewer

namespace {
constexpr std::size_t kMaxJoined = 4096;

// '-' starts a switch. So does '/', unless the argument is a path: it names something, or holds
// a further '/' (a piece of a path with blanks).
bool isSwitch(const char* a) {
    if (a[0] == '-')
        return true;
    if (a[0] != '/')
        return false;
    return std::strchr(a + 1, '/') == nullptr && GetFileAttributes(a) == INVALID_FILE_ATTRIBUTES;
}
} // namespace

void CViewerCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL) {
    if (param == nullptr)
        return;
    if (flag) {
        m_nStartMode = orvia::viewer::StartModeOfSwitch(param);
        return;
    }
    m_pending += param;
    if (m_pending.size() >= kMaxJoined) {
        m_pending.clear(); // no path is this long
        return;
    }
    if (GetFileAttributes(m_pending.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (int(m_aFiles.size()) <= m_nFileCount)
            m_aFiles.resize(std::size_t(m_nFileCount) + 1);
        m_aFiles[std::size_t(m_nFileCount++)] = m_pending;
        m_pending.clear();
    } else if (m_pending.find('.') == std::string::npos) {
        m_pending += ' '; // the next argument may continue a path with blanks
    } else {
        m_pending.clear();
    }
}

void CViewerCommandLineInfo::ParseCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool flag = isSwitch(a);
        ParseParam(flag ? a + 1 : a, flag, i == argc - 1);
    }
}
