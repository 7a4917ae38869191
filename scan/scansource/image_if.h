// CTwainImageIF: the image source behind the data source. It holds what the device reported,
// the parameters of the scan in progress and the line pipeline: a chain of line procedures
// that turns the device's raw lines into the lines the application asked for. Every stage but
// the last runs in a worker thread; the last runs in the thread that asks for a line.
#pragma once

#include "platform/twain/twain.h"
#include "platform/window/message_ids.h"
#include "scan/scansource/condition_sink.h"
#include "scan/scansource/line_procs.h"
#include "scan/scansource/line_queue.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace orvia::scan {

// What the device reported about itself.
struct TWIF_DEVINFO {
    DWORD minXRes{0}, minYRes{0};             // smallest minimum over the document sources
    DWORD maxXRes{0}, maxYRes{0};             // largest maximum
    DWORD commonMinXRes{0}, commonMinYRes{0}; // largest minimum
    DWORD commonMaxXRes{0}, commonMaxYRes{0}; // smallest maximum
    BYTE imageKinds{0};                       // bit 0 mono, 1 gray, 2 colour
    BYTE documentSources{0};                  // bit 0 flat bed, 1 feeder
    BYTE paperPresent{0};
    BYTE reserved[5]{};
    DWORD previewXColor{0}, previewXMono{0}, previewYColor{0}, previewYMono{0};
    BYTE marginFlags{0}; // bits 0 to 3: left, top, right, bottom known
    DWORD marginLeft{0}, marginTop{0}, marginRight{0}, marginBottom{0}; // 1/10000 inch
    DWORD productDocInfo{0}; // paper bits: 0 A4, 1 Letter, 2 Legal
};

// The image as the device delivers it.
struct TWIF_SCANPARAM {
    DWORD devXRes{0}, devYRes{0};
    DWORD frameLeft{0}, frameTop{0}, frameRight{0}, frameBottom{0}; // device pixels
    DWORD pixelsPerLine{0}, lines{0};
    DWORD imageKind{0}; // 0 mono thresholded, 1 mono halftoned, 2 gray 8 bits, 3 colour 24 bits
    DWORD bytesPerRawLine{0};
    float xScale{0}, yScale{0};
    WORD brightness{0}, contrast{0};
    WORD deviceOption{0};
    DWORD blockSize{0};
    WORD leftAligned{0};
    WORD negative{0};
    WORD mirror{0};
    BYTE threshold{0}; // 0 means 170
    WORD channelOrder{0};
    LONG horizontalShift{0};
    DWORD linesReceived{0}, bytesRemaining{0};
    DWORD alignOffset{0};
    DWORD headerValue{0};
    DWORD alignFlags{0}; // bit 1: the frame starts at alignOffset
};

// The image the application is to receive.
struct TWIF_IMAGEPARAM {
    float xRes{0}, yRes{0};
    DWORD imageWidth{0}, imageLength{0};
    WORD samplesPerPixel{0};
    WORD bitsPerSample[8]{};
    WORD bitsPerPixel{0}, planar{0}, pixelType{0}, compression{0};
    float frameLeft{0}, frameTop{0}, frameRight{0}, frameBottom{0}; // inches
    DWORD documentNumber{0}, pageNumber{0}, frameNumber{0};
    float brightness{0}, contrast{0}, gamma{0}, threshold{0};
    WORD pixelFlavor{0}, bitDepthReduction{0};
    float physicalWidth{0}, physicalHeight{0};
    DWORD bytesPerLine{0};
    WORD outputChannelOrder{0}; // 5 for a DIB (blue, green, red), 0 for memory transfers
    WORD paletteEntries{0};
    WORD deviceOption{0};
};

// What the interface asks of the data source that owns it.
class ImageIFHost : public virtual ConditionSink {
public:
    virtual const TWIF_IMAGEPARAM& GetImageRequest() = 0;
    virtual BOOL IsCancelled() = 0;
    virtual void UpdateProgress(DWORD line, DWORD lines) = 0;
    virtual void StartScanStandbyThread() = 0;
    // The user's cancel, as the progress window's button gives it.
    virtual BOOL AbortScan() = 0;
    // Serves the windows of the calling thread while a stage waits; nothing on workers.
    virtual void PumpMessages() = 0;
    // The device kinds' needs: the user's answer to a device status (IDRETRY, IDOK,
    // IDCANCEL ...), the cancel flag, the standby thread's stop and the application's width.
    virtual int DispIfErrorMessage(HWND, DWORD) { return 0; }
    virtual void SetCancelled(BOOL) {}
    virtual void StopScanStandbyThread() {}
    virtual void AdjustWidthForApplication(DWORD&, TW_UINT16) const {}
    // Whether the source dialog holds a preview image; 0 without a dialog.
    virtual int DialogHasPreview() { return 0; }
};

class CTwainImageIF {
public:
    static constexpr int kStages = 8;

    CTwainImageIF(ImageIFHost& host, std::string name);
    virtual ~CTwainImageIF();
    CTwainImageIF(const CTwainImageIF&) = delete;
    CTwainImageIF& operator=(const CTwainImageIF&) = delete;

    virtual int GetIFType() { return 0; }
    virtual BOOL Open(int) { return FALSE; }
    virtual BOOL Close() { return TRUE; }
    virtual BOOL IsOnLine(int) { return TRUE; }
    virtual BOOL GetDevInfo(TWIF_DEVINFO* info);
    virtual BOOL PrepareScan(const TWIF_IMAGEPARAM& request, DWORD newJob, BOOL preview);
    virtual BOOL SendScanStandby() { return FALSE; }
    // Builds the pipeline; the device kinds start the device first.
    virtual BOOL StartScan(BOOL preview);
    virtual BOOL EndScan();
    virtual int Reserved() { return 0; }
    // Raw device data: 0 delivered, 2 the page's data ended, negative a failure.
    virtual int Read(BYTE* buffer, DWORD length, DWORD* got);
    virtual BOOL Abort();
    virtual BOOL IsAborted();
    // 0 a line delivered, 1 failure, 3 cancelled or no more data. The base counts the line.
    virtual WORD ReadLine(BYTE* line);
    virtual BOOL IsNextPageExist() { return m_nextPage.load() ? TRUE : FALSE; }
    virtual void SetNextPageExist(BOOL exists) { m_nextPage = exists != 0; }
    virtual void NotifyPageEnd() { m_pageEnd = true; }
    virtual WORD IsLeftAligned() { return 0; }

    const std::string& GetName() const { return m_name; }
    DWORD GetErrStatus() const { return m_errStatus.load(); }
    void SetErrStatus(DWORD status) { m_errStatus = status; }
    DWORD GetLineCount() const { return m_linesDelivered.load(); }
    TWIF_SCANPARAM* GetScanParam() { return &m_scanParam; }
    void GetResolutionRange(DWORD& minX, DWORD& minY, DWORD& maxX, DWORD& maxY) const;
    void GetUIResolutionRange(DWORD& minX, DWORD& minY, DWORD& maxX, DWORD& maxY) const;
    void SetPreviewMode(WORD mode) { m_previewMode = mode; }
    void GetPreviewResolution(DWORD& x, DWORD& y) const;
    BYTE GetImageKinds() const { return m_devInfo.imageKinds; }
    BOOL HasMargins() const { return m_devInfo.marginFlags != 0; }
    void GetMargins(float& left, float& top, float& right, float& bottom) const;
    int GetStageCount() const { return m_stageCount; }
    ImageIFHost& Host() { return m_host; }

    // Back-pressure for a producing stage: waits while the queue holds more than the limit.
    void WaitOutputRoom(CLineQueue& queue);
    void SetListLimits(DWORD maxListCount, DWORD listWaitTime);
    // The pump a stage's wait runs: the host's on the thread that reads lines, none elsewhere.
    std::function<void()> WaitPump();
    bool Stopping() const { return m_stopping.load(); }

protected:
    // The device base's ReadLine: runs the pipeline's last stage into the caller's line.
    WORD PipelineReadLine(BYTE* line);
    bool IsPageEnded() const { return m_pageEnd.load(); }
    // True when the pipeline's reader stage is not running (ended, or never started).
    bool ReaderFinished() const { return !m_readerActive.load(); }

    TWIF_DEVINFO m_devInfo{};
    DWORD m_newJob{0};
    std::string m_name;
    std::string m_deviceText;
    std::string m_kindText;
    WORD m_productId{0};
    TWIF_SCANPARAM m_scanParam{};
    DWORD m_readCounter{0};
    WORD m_previewMode{0};

private:
    void StartWorkers();
    void StopWorkers();

    ImageIFHost& m_host;
    std::atomic<bool> m_abortExists{false};
    std::atomic<bool> m_abortSignalled{false};
    std::atomic<DWORD> m_linesDelivered{0};
    std::atomic<bool> m_pageEnd{true};
    std::atomic<bool> m_nextPage{false};
    std::atomic<DWORD> m_errStatus{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_readerActive{false};
    int m_stageCount{0};
    std::array<LINEPROC, kStages> m_procs{};
    std::array<CLineQueue, kStages> m_queues;
    std::array<LINEPROC_IO, kStages + 1> m_io{};
    std::array<std::thread, kStages> m_threads;
    bool m_workersStarted{false};
    std::thread::id m_readerThread;
    DWORD m_maxListCount{30000};
    DWORD m_listWaitTime{10};
};

} // namespace orvia::scan
