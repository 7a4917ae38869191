// The debug log of linkhost's hidden window: texts collected in a small buffer under a lock
// (from any thread) and flushed into the log text on the window thread, and the log text
// itself as the window's edit control keeps it: limited in size, oldest lines dropped first.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace orvia::linkhost {

class LogBuffer {
public:
    static constexpr size_t kCapacity = 2048; // bytes, with the terminating NUL

    // Appends a text; a trailing line end becomes "\r\n" and counts a line. A text that does
    // not fit the rest of the buffer is cut, keeping room for its line end. True when the
    // caller is to post a flush (none was pending yet).
    bool append(std::string_view text);
    // Takes the buffered text and empties the buffer; the next append asks for a flush again.
    std::string take();
    size_t lineCount() const;

private:
    mutable std::mutex m_lock;
    std::string m_text;
    size_t m_lines{0};
    bool m_flushPending{false};
};

class LogText {
public:
    static constexpr size_t kLimit = 30000;

    // Inserts at the end. Above the limit the first half of the lines goes first, so the
    // newest text always fits.
    void appendAtEnd(std::string_view text);
    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }
    // Takes the text as the control holds it now (the user may have changed it).
    void setText(std::string text) { m_text = std::move(text); }
    // Deletes the text up to the start of line number lines / 2.
    void dropFirstHalfOfLines();

private:
    std::string m_text;
};

// Writes the whole log text to a file, replacing what it held. False when it cannot.
bool saveLogText(const std::string& path, const std::string& text);
// "ResistUnitlinkR7Q - <title>", the window title for a file (or "Untitled").
std::string logWindowTitle(const std::string& path);

} // namespace orvia::linkhost
