// The help book's index reader. Indexes are files of the installation, but a help file name
// can be any file: the reader takes only what starts with the book's first line, reads at most
// a bounded size and keeps every page inside the book's folder.
#include "platform/mfc/help_book.h"

#include <QString>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace orvia::mfc {

namespace {

// Parses a tab-separated index into a HelpBook and answers lookups on the result. readHelpBook
// checks the size and first line, then splits each further line with fieldsOf and takes a page
// only if pageInside accepts it; a line that fits no known form is skipped without failing the
// read. The two lookup functions work on the finished book alone and open no file.
constexpr std::uintmax_t kMaxIndex = 4 * 1024 * 1024;
constexpr char kFirstLine[] = "ORVIA-HELP-BOOK 1";

// The rest after the last tab is pushed even when empty, so there is at least one field and the
// caller may read f[0] unchecked.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// A page inside the book: relative, no part that climbs out.
bool pageInside(const std::string& page) {
    if (page.empty() || page.front() == '/') {
        return false;
    }
    // The anchor is cut off first, and whole path parts are compared: "a..b.html" passes,
    // "x/../y.html" does not.
    const std::filesystem::path p(page.substr(0, page.find('#')));
    for (const auto& part : p) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<HelpBook> readHelpBook(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxIndex) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    // Binary mode can leave the "\r" of a CRLF line in place, which would make the comparison
    // below fail.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line != kFirstLine) {
        return std::nullopt;
    }
    HelpBook book;
    book.folder = file.parent_path();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const auto f = fieldsOf(line);
        if (f[0] == "title" && f.size() >= 2) {
            book.title = f[1];
        } else if (f[0] == "contents" && f.size() >= 2 && pageInside(f[1])) {
            book.contents = f[1];
        } else if (f[0] == "topic" && f.size() >= 3 && pageInside(f[2])) {
            char* end = nullptr;
            // Base 0 reads "16", "0x10" and "020" alike as 16. The check below drops numbers with
            // trailing characters and empty fields; a repeated context replaces the earlier topic.
            const unsigned long context = std::strtoul(f[1].c_str(), &end, 0);
            if (end && *end == 0 && !f[1].empty()) {
                book.topics[std::uint32_t(context)] = {f[2], f.size() >= 4 ? f[3] : ""};
            }
        }
    }
    return book;
}

std::string helpTopicUrl(const HelpBook& book, std::uint32_t context) {
    const auto found = book.topics.find(context);
    // Context 0 gives the contents page even if the index lists a topic 0, whose text
    // helpTopicText would still return.
    const std::string page =
        context != 0 && found != book.topics.end() ? found->second.page : book.contents;
    const std::size_t hash = page.find('#');
    QUrl url = QUrl::fromLocalFile(
        QString::fromStdString((book.folder / page.substr(0, hash)).lexically_normal().string()));
    // The anchor is set apart from the path, since fromLocalFile would take a "#" as part of the
    // file name.
    if (hash != std::string::npos) {
        url.setFragment(QString::fromStdString(page.substr(hash + 1)));
    }
    return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string helpTopicText(const HelpBook& book, std::uint32_t context) {
    const auto found = book.topics.find(context);
    return found == book.topics.end() ? std::string() : found->second.text;
}

} // namespace orvia::mfc
