/*
 * Works out from the hand-off file's path and record where a scan's page files lie and where its
 * results go. DeriveScanNames puts _001 into a name that starts a series, and NumberedFile turns
 * such a first name into that of a later page. The documents folder comes in as an argument, which
 * DocumentsFolder can supply.
 */
#include "scan/pagesend/scan_names.h"

#include "platform/base/known_folders.h"
#include "platform/base/paths.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string NumberedFile(const std::string& first, unsigned number) {
    // Seven is three digits plus a dot and three letters; with a shorter name the unsigned
    // subtraction below would wrap.
    if (first.size() < 7) {
        return first;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03u", number);
    std::string out = first;
    out.replace(out.size() - 7, 3, digits);
    return out;
}

bool SeveralOutputFiles(unsigned pages, std::uint32_t fileType) {
    return pages > 1 && fileType != FILETYPE_TIFF && fileType != FILETYPE_PDF;
}

const char* OutputExtension(std::uint32_t fileType) {
    switch (fileType) {
    case FILETYPE_TIFF:
        return ".tif";
    case FILETYPE_PDF:
        return ".pdf";
    case FILETYPE_JPEG:
        return ".jpg";
    case FILETYPE_BMP:
        return ".bmp";
    default:
        return ".dat";
    }
}

ScanNames DeriveScanNames(const std::string& pshPath, unsigned pages, const PSH_INFO& info,
                          const std::string& documents) {
    ScanNames n;
    fs::path psh(pshPath);
    n.workFolder = psh.parent_path().string();
    if (!n.workFolder.empty()) {
        n.workFolder += '/';
    }
    // The cut reaches firstPage and output alike, so page files beside a longer .psh name must
    // carry the cut name too.
    n.baseName = psh.stem().string().substr(0, 20);
    // Page files are numbered by the page count alone, results by the type as well: three pages to
    // PDF read base_001.tif and give base.pdf.
    n.firstPage = n.workFolder + n.baseName + (pages == 1 ? "" : "_001") + ".tif";
    // The folder as the settings hold it, which may be a Windows path (C:\Scans, or a
    // folder with backslashes): from here on a path of this system.
    n.saveFolder = orvia::base::toNativePath(
        std::string(info.saveFolder, strnlen(info.saveFolder, sizeof info.saveFolder)));
    // Stops at one character, so the root folder "/" is not emptied and then replaced by the
    // default below.
    while (n.saveFolder.size() > 1 && (n.saveFolder.back() == '/' || n.saveFolder.back() == '\\')) {
        n.saveFolder.pop_back();
    }
    if (n.saveFolder.empty()) {
        n.saveFolder = documents + "/Arventa";
    }
    n.output = n.saveFolder + "/" + n.baseName +
               (SeveralOutputFiles(pages, info.fileType) ? "_001" : "") +
               OutputExtension(info.fileType);
    return n;
}

std::string DocumentsFolder() {
    char path[MAX_PATH] = {};
    if (SHGetFolderPath(nullptr, CSIDL_PERSONAL, nullptr, 0, path) != 0) {
        return {};
    }
    std::string folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    return folder;
}
