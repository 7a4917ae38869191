// Help books: the suite's help files are books of HTML pages. A help file (the ".chm" or
// ".hlp" name a program opens) is the book's index, a text file:
//   ORVIA-HELP-BOOK 1
//   title<TAB>the book's title
//   contents<TAB>page of the contents, relative to the index's folder
//   topic<TAB>context number<TAB>page#anchor<TAB>the topic's short text (what a popup shows)
// HtmlHelpA and WinHelp open a book's topic in the desktop's browser, or show its short text
// in a small help window where the caller asks for a popup.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orvia::mfc {

struct HelpTopic {
    std::string page; // relative to the index's folder, with its "#anchor"
    std::string text;
};

struct HelpBook {
    std::filesystem::path folder; // where the index lies
    std::string title;
    std::string contents;
    std::map<std::uint32_t, HelpTopic> topics;
};

// The book whose index is `file` (a native path); nothing when the file is no book's index
// (a compiled help file of another kind, a damaged or overlong index).
std::optional<HelpBook> readHelpBook(const std::filesystem::path& file);
// The address the browser opens: the topic's page (context 0 or an unknown context: the
// contents) as a file URL with its anchor.
std::string helpTopicUrl(const HelpBook& book, std::uint32_t context);
// The topic's short text; empty for an unknown context.
std::string helpTopicText(const HelpBook& book, std::uint32_t context);

} // namespace orvia::mfc
