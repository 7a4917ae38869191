/*
 * Builds the comma-separated text of the log list in memory, then writes it to a file. CsvText
 * joins the title line and the chosen rows, and SaveCsv works from that finished text, so the size
 * is known before the first byte is written. Once the file has been created, a failure closes and
 * deletes it before the error is shown.
 */
#include "fax/app/log_csv.h"

#include "platform/base/files.h"
#include "platform/mfc/file.h"

#include <algorithm>
#include <cstdio>

namespace orvia::faxapp {
namespace {

constexpr UINT kSaveCaption = 8033;
constexpr int kFileErrorBase = 1000;
constexpr size_t kWriteChunk = 4096;

// The text 5" pipe becomes "5"" pipe", and an empty text becomes a pair of quotes.
std::string Quoted(const std::string& text) {
    std::string field = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"')
            field += '"';
        field += c;
    }
    return field + '"';
}

std::string Joined(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += Quoted(fields[i]);
    }
    return line;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

} // namespace

std::string CsvHeader(const std::vector<std::string>& titles) {
    return Joined(titles);
}

std::string CsvRow(const std::vector<std::string>& cells) {
    return Joined(cells);
}

std::string CsvText(const LogListTexts& list, bool allRows) {
    std::string text = CsvHeader(list.titles) + "\r\n";
    for (size_t i = 0; i < list.cells.size(); ++i) {
        // A row beyond the end of the selected list counts as not selected.
        if (!allRows && !(i < list.selected.size() && list.selected[i]))
            continue;
        text += CsvRow(list.cells[i]) + "\r\n";
    }
    return text;
}

bool SaveCsv(FaxMessages& messages, HWND view, const std::string& path, const LogListTexts& list,
             bool allRows) {
    const std::string text = CsvText(list, allRows);
    CFile file;
    CFileException openError;
    if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &openError)) {
        messages.ShowFileError(view, kSaveCaption, kFileErrorBase + openError.m_cause);
        return false;
    }
    // A text exactly as large as the free space is refused too. If the query itself fails, writing
    // goes ahead and a full disk shows up as a write exception.
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceEx(FolderOf(path).c_str(), &available, nullptr, nullptr) &&
        text.size() >= available.QuadPart) {
        file.Close();
        DeleteFile(path.c_str());
        messages.ShowFileError(view, kSaveCaption, kFileErrorDiskFull);
        return false;
    }
    try {
        for (size_t at = 0; at < text.size(); at += kWriteChunk)
            file.Write(text.data() + at, UINT(std::min(kWriteChunk, text.size() - at)));
    } catch (const CFileException& e) {
        file.Close();
        DeleteFile(path.c_str());
        messages.ShowFileError(view, kSaveCaption, kFileErrorBase + e.m_cause);
        return false;
    }
    file.Close();
    return true;
}

} // namespace orvia::faxapp
