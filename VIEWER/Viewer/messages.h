// The Viewer's message boxes: every error, warning and question goes through the message table,
// under the application title (string 3000), owned by the main frame once it exists.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <initializer_list>
#include <string>

namespace orvia::viewer {

inline constexpr UINT kIdAppTitle = 3000;

// Where texts and boxes come from: the language module and the toolkit's message box.
class MessageOutput {
public:
    virtual ~MessageOutput() = default;
    // The text of that id, empty when the module has none.
    virtual std::string LoadText(UINT id) = 0;
    // Shows a box (owner null: the desktop); the button pressed.
    virtual int Box(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

class ViewerMessages {
public:
    explicit ViewerMessages(MessageOutput& output) : m_output(output) {}

    int ShowMessage(const std::string& text, UINT type);
    int ReportMessage(int category, int code, int subcode = 0);
    // A text the caller built; only the box type comes from the table.
    int ReportText(const std::string& text, int category, int code, int subcode = 0);
    std::string LoadText(UINT id) { return m_output.LoadText(id); }

    // The main frame while it exists.
    HWND m_owner{};

private:
    MessageOutput& m_output;
};

// The pattern with its conversions (%s, %d, %u, %i, %x, %X, with flags and widths) replaced in
// order by the given values as plain text; %% becomes %. A text from a language module is never
// used as a printf format. Conversions beyond the values become empty.
std::string FillText(const std::string& pattern, std::initializer_list<std::string> values);

} // namespace orvia::viewer
