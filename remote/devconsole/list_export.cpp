// Saving the journal and the caller-ID list as aligned text or as comma-separated values. In
// CSV every field that holds a comma, a quote or a line break is quoted (RFC 4180), so a device
// text never splits a field.
#include "remote/devconsole/date_time.h"
#include "remote/devconsole/device_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

using namespace orvia::devconsole;

namespace {

// One output column: the key under which its title is looked up in the ini section, and the
// zero-based character position where it starts in text mode. CSV output ignores the position.
struct Column {
    const char* key;
    int start;
};
// Entry 0 is the row number. The entries after it must stay in the order of the fields array in
// FormatJournalText, which pairs field c with column c + 1. A start of 5 followed by 27 leaves 21
// characters for the text and one blank.
constexpr Column kJournalColumns[] = {
    {"IDC_LIST_NUMBER", 0}, {"IDC_LIST_OTHER", 5}, {"IDC_LIST_START", 27},  {"IDC_LIST_USAGE", 43},
    {"IDC_LIST_MODE", 54},  {"IDC_LIST_PAGE", 66}, {"IDC_LIST_RESULT", 74}, {"IDC_LIST_CODE", 96}};
// Tied in the same way to the fields array in FormatCallerIdText.
constexpr Column kCallerColumns[] = {{"IDC_LIST_NUMBER", 0},  {"IDC_LIST_NAME", 5},
                                     {"IDC_LIST_TELNUM", 27}, {"IDC_LIST_DATE", 51},
                                     {"IDC_LIST_ANSWER", 69}, {"IDC_LIST_STATUS", 81}};

// Text mode returns the text unchanged. In CSV a"b becomes "a""b", while a text without a comma,
// quote or line break stays bare.
std::string csvField(const std::string& text, BOOL csv) {
    if (!csv || text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

template <size_t N>
void titleLine(std::string& out, BOOL csv, const Column (&columns)[N], const char* section,
               const CDeviceData::IniValue& ini) {
    std::string line;
    for (size_t i = 0; i < N; ++i) {
        // The title is the part of the ini value before its first comma. A value without a comma,
        // or a missing ini callback, gives an empty title, but the column is still padded so the
        // later titles keep their places.
        std::string value = ini ? ini(section, columns[i].key) : std::string();
        size_t comma = value.find(',');
        line += csvField(comma == std::string::npos ? std::string() : value.substr(0, comma), csv);
        // The last column gets no padding, so a CSV title line does not end in an extra comma.
        if (i + 1 < N)
            CDeviceData::PadColumn(line, csv, columns[i + 1].start);
    }
    out += line + "\r\n\r\n";
}

// The short time text; in text mode one-digit hours are lined up under two-digit ones.
std::string timeText(std::time_t t, BOOL csv) {
    std::string text = FormatShortDateTime(t);
    if (!csv && t != kInvalidTime) {
        size_t blank = text.find(' ');
        // The search starts at the blank, so a colon in the date part is not taken for the one
        // after the hour. In "01.02 9:05" the blank is at 5 and the colon at 7 instead of 8, so a
        // second blank goes in.
        size_t colon = text.find(':', blank == std::string::npos ? 0 : blank);
        if (blank != std::string::npos && colon != std::string::npos && colon != blank + 3)
            text.insert(blank, " ");
    }
    return text;
}

std::string number(size_t index) {
    char text[16];
    // Rows count from 1, and the width of 2 puts a blank before one-digit numbers, in CSV too:
    // index 0 gives " 1".
    std::snprintf(text, sizeof text, "%2d", int(index + 1));
    return text;
}

} // namespace

// Ends the current field and must run before the next one is appended, because the width is
// measured on the line built so far.
void CDeviceData::PadColumn(std::string& line, BOOL csv, int column) {
    if (csv) {
        line += ",";
        return;
    }
    // Columns count characters: a name with "ë" takes one place, not its two bytes.
    size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out of the count.
    for (char c : line)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // At least one blank is added even when the text has already reached the column, so
    // neighbouring fields never touch. From 2 characters to column 5 it adds three; from 30
    // characters to column 27 it adds one, and later columns line up again if there is room.
    do
        line += ' ';
    while (++characters < size_t(column));
}

void CDeviceData::FormatJournalText(std::string& out, BOOL csv,
                                    const std::vector<JOURNALENTRY>& entries, BOOL append,
                                    const IniValue& ini) const {
    // Appended rows continue an existing table, so the titles are left out.
    if (!append)
        titleLine(out, csv, kJournalColumns, "IDD_PROPPAGE_JOURNAL", ini);
    for (size_t i = 0; i < entries.size(); ++i) {
        const JOURNALENTRY& e = entries[i];
        // A zero start time means the entry is not listed. Row numbers come from the index, so a
        // skipped entry leaves a gap in the numbering.
        if (e.start == 0)
            continue;
        const std::string fields[] = {
            e.other, timeText(e.start, csv), e.usage, e.mode, e.pages, e.result, e.code};
        std::string line = csvField(number(i), csv);
        for (size_t c = 0; c < std::size(fields); ++c) {
            PadColumn(line, csv, kJournalColumns[c + 1].start);
            line += csvField(fields[c], csv);
        }
        out += line + "\r\n";
    }
}

void CDeviceData::FormatCallerIdText(std::string& out, BOOL csv,
                                     const std::vector<CALLERIDENTRY>& entries, BOOL append,
                                     const IniValue& ini) const {
    if (!append)
        titleLine(out, csv, kCallerColumns, "IDD_PROPPAGE_CALLERID", ini);
    for (size_t i = 0; i < entries.size(); ++i) {
        const CALLERIDENTRY& e = entries[i];
        // As in the journal, an entry without a date is skipped and its row number is not reused.
        if (e.date == 0)
            continue;
        // The apostrophe is written in both modes: 0123 appears as '0123, and an empty number as a
        // lone apostrophe.
        const std::string fields[] = {e.name, "'" + e.number, timeText(e.date, csv), e.answer,
                                      e.status};
        std::string line = csvField(number(i), csv);
        for (size_t c = 0; c < std::size(fields); ++c) {
            PadColumn(line, csv, kCallerColumns[c + 1].start);
            line += csvField(fields[c], csv);
        }
        out += line + "\r\n";
    }
}

BOOL CDeviceData::SaveListAs(int kind, const ListFileHost& host) {
    // Kind 4 saves the journal and kind 5 the caller-ID list.
    if (kind != 4 && kind != 5)
        return FALSE;
    const unsigned nameText = kind == 4              ? kJournalNameText
                              : host.usesCallDisplay ? kCallDisplayNameText
                                                     : kCallerIdNameText;
    const std::string defaultName = host.text ? host.text(nameText) : std::string();
    // An empty path, or a host without a save dialog, ends the call with FALSE and no error
    // message.
    std::string path = host.saveDialog ? host.saveDialog(defaultName) : std::string();
    if (path.empty())
        return FALSE;
    std::filesystem::path file(path);
    // The extension selects the format: "list" becomes "list.txt" and is written as aligned text,
    // and so is any other extension except .csv in upper or lower case.
    if (!file.has_extension())
        file += ".txt";
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const BOOL csv = ext == ".csv";
    std::error_code ec;
    // The error_code overload reports a failed check as false instead of throwing. The append
    // question is asked only for a file that exists; without a yes the file is truncated.
    const bool append = std::filesystem::exists(file, ec) && host.askAppend && host.askAppend();
    // Cleared first so that an error left by an earlier call is not reported as the reason for
    // this one.
    errno = 0;
    // Binary mode keeps the CR LF pairs built above from being translated again on platforms that
    // convert line ends.
    std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) {
        // Copied at once, since building the message or calling the host may change errno.
        const int error = errno;
        if (host.fileError)
            host.fileError(file.string() + ": " +
                           (error ? std::strerror(error) : "the file cannot be opened") + ".");
        return FALSE;
    }
    std::string text;
    if (kind == 4)
        FormatJournalText(text, csv, m_journal, append, host.iniValue);
    else
        FormatCallerIdText(text, csv, m_callerIds, append, host.iniValue);
    out << text;
    // Flushing before the result is taken lets a write error, such as a full disk, turn it into
    // FALSE.
    return out.flush() ? TRUE : FALSE;
}
