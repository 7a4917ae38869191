/*
 * Takes one scan from the command line to a finished result. ParsePagesendCommandLine splits the
 * line into page count and hand-off path; ProcessHandoff reads that file, derives the names, makes
 * the save folder, converts, deletes the inputs and passes the result to the opener. Each failure
 * shows an error box and returns before any input is deleted.
 */
#include "scan/pagesend/handoff.h"

#include "platform/base/files.h"
#include "scan/pagesend/convert_pages.h"
#include "scan/pagesend/scan_names.h"
#include "scan/pagesend/texts.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The next token: leading blanks skipped; a quoted token ends at its closing quote.
bool nextToken(const std::string& line, std::size_t& at, std::string& token) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    if (at >= line.size()) {
        return false;
    }
    token.clear();
    if (line[at] == '"') {
        // With `"a b" c` the closing quote is at 4, the token is the 3 characters from 1, and
        // reading goes on at 5. Without a closing quote the token runs to the end of the line.
        std::size_t close = line.find('"', at + 1);
        token =
            line.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1);
        at = close == std::string::npos ? line.size() : close + 1;
    } else {
        std::size_t end = line.find_first_of(" \t", at);
        token = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? line.size() : end;
    }
    return true;
}

} // namespace

bool ParsePagesendCommandLine(const std::string& commandLine, unsigned& pages, std::string& psh) {
    std::size_t at = 0;
    std::string count;
    if (!nextToken(commandLine, at, count) || !nextToken(commandLine, at, psh) || psh.empty()) {
        return false;
    }
    // Nine digits give at most 999999999, which fits in 32 bits, so std::stoul cannot throw. The
    // range of usable page counts is checked by ConvertScanPages.
    if (count.empty() || count.size() > 9 ||
        count.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    pages = unsigned(std::stoul(count));
    return true;
}

int ProcessHandoff(HWND frame, unsigned pages, const char* pshPath, const NoticeOpener& open) {
    PSH_INFO info{};
    if (int rc = ReadPshFile(pshPath, &info); rc != kPshValid) {
        ShowPagesendError(rc == kPshCannotOpen ? kErrPshOpen : kErrPshInvalid, nullptr);
        return 1;
    }
    ScanNames names = DeriveScanNames(pshPath, pages, info, DocumentsFolder());
    std::error_code ec;
    // CreateDirectory also fails when the folder already exists, so only a name that is still no
    // folder afterwards is an error.
    if (!CreateDirectory(names.saveFolder.c_str(), nullptr) &&
        !fs::is_directory(names.saveFolder, ec)) {
        // The scanned pages and the hand-off file stay in the work folder, as after a failed
        // conversion: a folder that cannot be made loses no scan.
        ShowPagesendError(kErrSaveFolder, nullptr);
        return 1;
    }
    NOTICE_PARAM param{};
    // The length is tested first, so a result path that does not fit with its terminator, more
    // than 259 characters, stops the work before any file is made.
    if (names.output.size() >= sizeof param.output ||
        !ConvertScanPages(names.firstPage.c_str(), pages, names.output.c_str(), info.fileType)) {
        ShowPagesendError(kErrConvert, nullptr);
        return 1;
    }
    // The inputs go only after the conversion has succeeded, since they are the sole copy of the
    // scan until then.
    DeletePageFiles(names.firstPage, pages);
    fs::remove(pshPath, ec);
    param.frame = frame;
    param.info = info;
    param.pages = pages;
    std::memcpy(param.output, names.output.c_str(), names.output.size() + 1);
    open(param);
    return 0;
}
