// The road of one scan of the scan application: the request, the pages acquired from the
// suite's TWAIN source into page files of the work folder "Orvwork", the hand-off file and the
// start of the scan-to-action program.
#pragma once

#include "platform/window/message_ids.h"
#include "scan/capturer/scan_request.h"
#include "scan/capturer/twain_client.h"
#include "scan/pagesend/psh_info.h"

#include <ctime>
#include <functional>
#include <string>

// Error codes of the last acquisition (ShowScanError).
enum ScanError : int {
    kScanNoError = 0,
    kScanNoLibrary = 1,
    kScanNoSession = 2,
    kScanNoSource = 3,
    kScanAcquireFailed = 4,
    kScanNoMemory = 5,
};

// The user's temporary folder's "Orvwork" folder, made (private) when missing; with its
// trailing separator.
std::string ScanWorkFolder();

// The base name of a scan started at `when` (local time): yyyymmdd_hhmmss.
std::string ScanBaseName(const std::tm& when);

// The page file `number` of a scan.
std::string ScanPageFile(const std::string& workFolder, const std::string& base, int number);

class CScanJob {
public:
    struct Setup {
        HWND frame{};               // owner of the boxes
        bool pushScan{false};       // a scan requested at the device
        SCAN_REQUEST pushRequest{}; // the push-scan file's request
        std::string deviceName;     // the device the source scans from
        std::string pagesendPath;   // the scan-to-action program
    };
    explicit CScanJob(Setup setup);

    // The whole scan: 1 when the scan-to-action program was handed the pages, 0 otherwise.
    int ScanToDestination(int destination);

    // Asks the source for pages by the request into the work folder; the error code stays.
    void AcquirePages(const SCAN_REQUEST& request);
    // False (after a box, when the language file gives a text) when the OCR program is not set.
    bool CheckOcrAvailable();
    void ShowScanError(int code);

    int LastError() const { return m_error; }
    int Pages() const { return m_pages; }
    const std::string& BaseName() const { return m_base; }
    const std::string& WorkFolder() const { return m_work; }
    // The request a scan of this destination asks for.
    SCAN_REQUEST RequestFor(int destination) const;

private:
    // Claims the base name of a scan starting now: its hand-off file is made first, so a name
    // another scan of the same second holds is never shared.
    bool ReserveNames();
    void HandOff(const SCAN_REQUEST& request);
    bool StartPagesend();
    void DeletePages();

    Setup m_setup;
    std::string m_work;
    std::string m_base;
    int m_pages{0};
    int m_error{kScanNoError};
};
