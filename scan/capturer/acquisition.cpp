/*
 * Carries one scan from the request to the program that takes over the pages. ScanToDestination
 * runs the stages in order: work out the request, claim a base name, have the pages written as
 * numbered TIFF files, then fill in the hand-off file and start the program. The stages share
 * m_work, m_base and m_pages, so the name has to be claimed before the first page is written. The
 * page count then decides between handing off and cleaning up.
 */
#include "scan/capturer/acquisition.h"

#include "common/OrvCfgInfo.h"
#include "common/OrvInfo.h"
#include "platform/base/handles.h"
#include "platform/base/process.h"
#include "platform/base/system.h"
#include "platform/mfc/msgbox.h"
#include "platform/window/message.h"
#include "scan/capturer/page_writer.h"
#include "scan/capturer/texts.h"
#include "scan/pagesend/launchers.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ScanWorkFolder() {
    char temp[MAX_PATH] = {};
    GetTempPath(sizeof temp, temp);
    // GetTempPath ends its answer with a separator, so the name can follow directly.
    std::string folder = std::string(temp) + "Orvwork";
    ::mkdir(folder.c_str(), 0700);
    return folder + "/";
}

std::string ScanBaseName(const std::tm& t) {
    char name[32];
    // tm_year counts from 1900 and tm_mon from 0: 124, 2, 5 at 14:07:09 gives 20240305_140709.
    std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

std::string ScanPageFile(const std::string& workFolder, const std::string& base, int number) {
    char suffix[16];
    // Three digits are a minimum width: 7 gives _007.tif and 1000 gives _1000.tif.
    std::snprintf(suffix, sizeof suffix, "_%03d.tif", number);
    return workFolder + base + suffix;
}

CScanJob::CScanJob(Setup setup) : m_setup(std::move(setup)) {}

// A scan requested at the device keeps its own request and ignores the destination passed in. With
// no device name there are no settings to look up, and a default request is returned.
SCAN_REQUEST CScanJob::RequestFor(int destination) const {
    if (m_setup.pushScan) {
        return m_setup.pushRequest;
    }
    SCAN_REQUEST request{};
    if (m_setup.deviceName.empty()) {
        return request;
    }
    COrvCfgInfo cfg;
    return RequestFromSettings(
        cfg.GetScanSettings(SettingsTabOf(destination), m_setup.deviceName.c_str()), destination);
}

bool CScanJob::ReserveNames() {
    m_work = ScanWorkFolder();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string stamp = ScanBaseName(local);
    for (int n = 1; n < 100; ++n) {
        m_base = n == 1 ? stamp : stamp + "_" + std::to_string(n);
        // O_EXCL makes the test and the claim a single step, so two scans cannot both get the
        // name. The tries run from the plain stamp through _2 up to _99, and then the method gives
        // up.
        int fd = ::open((m_work + m_base + ".psh").c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

// The outcome is left in m_pages and m_error. Both can be set: when a scan breaks off after some
// pages, those pages are still counted and ScanToDestination hands them on.
void CScanJob::AcquirePages(const SCAN_REQUEST& request) {
    m_error = kScanNoError;
    m_pages = 0;
    CScanTwain twain;
    if (!twain.IsAvailable()) {
        return;
    }
    if (!twain.InitSession(m_setup.deviceName)) {
        m_error = kScanNoSession;
        return;
    }
    COrvInfo info;
    if (!twain.SelectSource(static_cast<const char*>(info.GetTwainName()))) {
        m_error = kScanNoSource;
        return;
    }
    bool dialog = false;
    if (!m_setup.pushScan && !m_setup.deviceName.empty()) {
        COrvCfgInfo cfg;
        dialog = cfg.GetScanSettings(SettingsTabOf(request.destination), m_setup.deviceName.c_str())
                     .ShowTwainUI != 0;
    }
    // With the source's own dialog the settings are chosen there, so the request's are not sent.
    if (!dialog && !twain.SetScanCapabilities(request, !m_setup.pushScan)) {
        return;
    }
    int rc = twain.Acquire(dialog, [this](const void* dib, std::size_t size, DWORD x, DWORD y) {
        std::string file = ScanPageFile(m_work, m_base, m_pages + 1);
        // A page that cannot be written ends the scan with the pages before it.
        if (!WriteTiffPage(file, dib, size, x, y)) {
            return -1;
        }
        // Counted only after the file is written, so the files run from 1 to m_pages without a
        // gap. DeletePages and HandOff rely on that.
        ++m_pages;
        return 1;
    });
    if (rc != 1) {
        m_error = rc == -1 ? kScanNoMemory : kScanAcquireFailed;
    }
}

bool CScanJob::CheckOcrAvailable() {
    char path[260] = {};
    DWORD size = sizeof path;
    COrvCfgInfo cfg;
    cfg.GetOcrPath(path, &size);
    // The length is bounded in case the path fills the buffer without a closing zero.
    if (strnlen(path, sizeof path) >= 1) {
        return true;
    }
    CString text = CapturerString(IDS_ERR_NOOCR);
    if (text.GetLength() <= 1) {
        return true;
    }
    MessageBox(m_setup.frame, text, CapturerString(IDR_MAINFRAME), MB_ICONINFORMATION);
    return false;
}

void CScanJob::ShowScanError(int code) {
    UINT id = 0;
    switch (code) {
    case kScanNoLibrary:
        id = IDS_ERR_LOADLIB;
        break;
    case kScanNoSession:
        id = IDS_ERR_INITSESSION;
        break;
    case kScanNoSource:
        id = IDS_ERR_NOORVDS;
        break;
    case kScanNoMemory:
        id = IDS_ERR_NOMEMORY;
        break;
    }
    // Codes without a text of their own, such as kScanAcquireFailed, show no box.
    if (id != 0) {
        MessageBox(m_setup.frame, CapturerString(id), CapturerString(IDR_MAINFRAME),
                   MB_ICONINFORMATION);
    }
}

void CScanJob::DeletePages() {
    std::error_code ec;
    for (int i = 1; i <= m_pages; ++i) {
        // The error code overload does not throw, so one file that cannot be removed does not stop
        // the others.
        fs::remove(ScanPageFile(m_work, m_base, i), ec);
    }
}

bool CScanJob::StartPagesend() {
    return StartCommand(
               {m_setup.pagesendPath, std::to_string(m_pages), m_work + m_base + ".psh"}) == 0;
}

void CScanJob::HandOff(const SCAN_REQUEST& request) {
    std::error_code ec;
    if (m_pages == 1) {
        // A single page loses its number: base_001.tif becomes base.tif. Several pages keep
        // theirs.
        fs::rename(ScanPageFile(m_work, m_base, 1), m_work + m_base + ".tif", ec);
    }
    PSH_INFO info{};
    std::memcpy(info.version, kPshVersion, sizeof info.version);
    info.following = kPshFollowing;
    char folder[260] = {};
    DWORD size = sizeof folder;
    COrvCfgInfo cfg;
    // A save folder that is missing or empty in the settings is replaced by the temporary folder.
    if (!cfg.GetSaveFolder(m_setup.pushScan ? SHEET_SCANUNIT : SHEET_SCANPC, folder, &size) ||
        folder[0] == 0) {
        GetTempPath(sizeof folder, folder);
    }
    // The record starts zeroed and the copy stops one byte short, so the text always ends in a
    // zero.
    std::strncpy(info.saveFolder, folder, sizeof info.saveFolder - 1);
    info.action = ActionOf(request.destination);
    if (info.action == ACTION_CUSTOM && !m_setup.deviceName.empty()) {
        char app[260] = {};
        DWORD appSize = sizeof app;
        if (cfg.GetCurrentCustomAppPath(m_setup.deviceName.c_str(), app, &appSize)) {
            std::strncpy(info.customApp, app, sizeof info.customApp - 1);
        }
    }
    info.fileType = request.fileType;
    info.noticeMode = m_setup.pushScan ? std::uint32_t(cfg.GetScanNoticeMode()) : 2;
    info.viewerFlag = request.destination == SCANTO_VIEWER ? 1 : 0;
    if (!WritePshFile(m_work + m_base + ".psh", info)) {
        return;
    }
    // Started only after the hand-off file is written, since its path is passed on the command
    // line.
    if (!StartPagesend()) {
        MessageBox(m_setup.frame, CapturerString(IDS_ERR_PAGESEND), CapturerString(IDR_MAINFRAME),
                   MB_ICONINFORMATION);
    }
}

int CScanJob::ScanToDestination(int destination) {
    SCAN_REQUEST request = RequestFor(destination);
    if (!ReserveNames()) {
        return 0;
    }
    AcquirePages(request);
    std::error_code ec;
    // Tests the request's destination, not the argument, because a scan requested at the device
    // may carry a different one.
    if (request.destination == SCANTO_OCR && !CheckOcrAvailable()) {
        DeletePages();
        fs::remove(m_work + m_base + ".psh", ec);
        return 0;
    }
    if (m_pages < 1) {
        // Removes the hand-off file that claimed the name, so a scan without pages leaves nothing
        // behind.
        fs::remove(m_work + m_base + ".psh", ec);
        ShowScanError(m_error);
        return 0;
    }
    HandOff(request);
    return 1;
}
