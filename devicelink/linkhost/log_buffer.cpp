// Appending, flushing and saving the debug log.
#include "devicelink/linkhost/log_buffer.h"

#include "devicelink/include/devman_records.h"
#include "platform/base/files.h"
#include "platform/base/handles.h"
#include "platform/base/text.h"

#include <algorithm>

namespace orvia::linkhost {

namespace {

// Holds debug text in two stages: LogBuffer gathers it under a lock until take empties it, and
// LogText keeps a bounded text. When full, LogBuffer cuts the new text, while LogText gives up its
// oldest lines first. The remaining functions save a text and build the window title.
size_t countLines(std::string_view text) {
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

} // namespace

bool LogBuffer::append(std::string_view text) {
    bool lineEnd = !text.empty() && text.back() == '\n';
    if (lineEnd) {
        text.remove_suffix(1);
        // A sender that already ended its line with CR LF gets one line end, not CR CR LF.
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
    }
    std::lock_guard g(m_lock);
    size_t room = kCapacity - 1 - m_text.size();
    // Space for CR LF is set aside before the text is cut: with room 10 a line keeps at most 8
    // bytes, and with room 1 it is dropped whole.
    size_t keep = lineEnd ? (room >= 2 ? room - 2 : 0) : room;
    m_text.append(text.substr(0, orvia::base::truncatedUtf8Length(text, keep)));
    if (lineEnd && room >= 2) {
        m_text.append("\r\n");
        ++m_lines;
    }
    // Only the first append since the last take returns true, so a burst of lines leads to one
    // flush request.
    if (m_flushPending) {
        return false;
    }
    m_flushPending = true;
    return true;
}

std::string LogBuffer::take() {
    std::lock_guard g(m_lock);
    std::string text;
    text.swap(m_text);
    m_lines = 0;
    // Cleared under the same lock as the swap, so text appended afterwards asks for a new flush.
    m_flushPending = false;
    return text;
}

size_t LogBuffer::lineCount() const {
    std::lock_guard g(m_lock);
    return m_lines;
}

void LogText::dropFirstHalfOfLines() {
    // Rounded up so that a single line can go too: 5 lines lose 3, 1 loses 1.
    size_t half = (countLines(m_text) + 1) / 2;
    size_t cut = 0;
    for (size_t i = 0; i < half; ++i) {
        size_t at = m_text.find("\r\n", cut);
        if (at == std::string::npos) {
            break;
        }
        cut = at + 2;
    }
    m_text.erase(0, cut);
}

void LogText::appendAtEnd(std::string_view text) {
    if (m_text.size() > kLimit) {
        dropFirstHalfOfLines();
    }
    while (m_text.size() + text.size() > kLimit && !m_text.empty()) {
        size_t before = m_text.size();
        dropFirstHalfOfLines();
        // Without a CR LF nothing was cut, and the loop would never end.
        if (m_text.size() == before) {
            m_text.clear(); // one long line: nothing older to keep
        }
    }
    m_text.append(text.substr(0, orvia::base::truncatedUtf8Length(text, kLimit)));
}

bool saveLogText(const std::string& path, const std::string& text) {
    HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // A short write counts as failure too; CREATE_ALWAYS has already emptied an existing file by
    // then.
    bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(file);
    return ok;
}

std::string logWindowTitle(const std::string& path) {
    std::string title = "Untitled";
    if (!path.empty()) {
        size_t slash = path.find_last_of("/\\");
        title = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return std::string(kLinkhostWindowClass) + " - " + title;
}

} // namespace orvia::linkhost
