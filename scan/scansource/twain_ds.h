// CTwainDS: the one source object. It holds the TWAIN state, the identities and the data-group
// maps, the chosen device's image interface and everything a scan needs between triplets;
// it opens and closes the source, chooses the device, prepares, starts, ends and aborts scans,
// tells the application through the source manager, and keeps the device ready between
// images with its scan-standby thread.
#pragma once

#include "scan/scansource/capabilities.h"
#include "scan/scansource/image_if.h"
#include "scan/scansource/triplet.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using HWND = struct HWND__*;

namespace orvia::scan {

class CMRTR5QSDApp;
class CTwDG;
class CTwDat;
class CTwDatImageInfo;
class CTwDatImageLayout;
class CPreviewDib;
class CTwainDialog;
class CTwainProgressBase;

// Size of the device manager's table, of which the source keeps a copy.
inline constexpr DWORD kDeviceTableSize = 8592;
inline constexpr TW_UINT16 kNoPixelType = 0xFFFF;

class CTwainDS final : public CapabilityHost, public ImageIFHost {
public:
    explicit CTwainDS(CMRTR5QSDApp& app);
    ~CTwainDS() override;
    CTwainDS(const CTwainDS&) = delete;
    CTwainDS& operator=(const CTwainDS&) = delete;

    TW_UINT16 Dispatch(const TWTRIPLET& triplet);
    TW_UINT16 GetState() const { return m_state; }
    void SetState(TW_UINT16 state) { m_state = state; }
    TW_UINT16 SetConditionCode(TW_UINT16 code) override;
    TW_UINT16 TakeConditionCode();

    // Opening and closing (DAT_IDENTITY).
    TW_UINT16 Open();
    TW_UINT16 Close();
    TW_UINT16 PullScanDeviceSelect(HWND parent, int mode);
    void ChangeImageIFDevice(int kind, const std::string& name, const std::string& address,
                             WORD productId);
    TW_UINT16 ApplyDeviceInfo(const TWIF_DEVINFO* info);
    void GetPushScanInfo();

    // Scans.
    BOOL UpdateTwImageInfo(DWORD& flags);
    BOOL PrepareScan(BOOL newJob, BOOL preview);
    BOOL StartScan(BOOL preview);
    BOOL EndScan();
    BOOL AbortScan() override;
    void DoEndXfer();
    // A preview of the whole paper into the picture: at its own size, or reduced to
    // previewWidth x previewHeight when the dialog gives a size (0: none).
    BOOL Prescan(CPreviewDib& preview, LONG previewWidth = 0, LONG previewHeight = 0);

    // The application's side, through the source manager.
    TW_UINT16 NotifyXferReady();
    TW_UINT16 NotifyCloseDSReq();

    // User interface: the source dialog (attached by SetUI, owned) and the progress window.
    void SetUI(std::unique_ptr<CTwainDialog> dialog, BOOL uiOnly, int show);
    void DisableUI();
    TW_UINT16 ProcessEvent(void* message);
    void PumpMessages() override;
    void UpdateProgress(DWORD line, DWORD lines) override;
    void CreateProgress(HWND parent);
    void DestroyProgress();
    void SetProgressCentre(HWND window) { m_progressCentre = window; }
    void ShowProgress(HWND centre);
    int DialogHasPreview() override;
    BOOL IsUIVisible() const { return m_dialogShown; }
    CTwainDialog* Dialog() { return m_dialog.get(); }
    CTwainProgressBase* ProgressWindow() { return m_progress.get(); }
    // The device did not answer: the not-connected dialog (several devices or a LAN device)
    // or the message; 0 when the user asks to choose another device, else 5.
    TW_UINT16 ShowNotConnected(int kind);
    int DispTwainDsErrorMessage(HWND owner, int kind, DWORD flags);
    int DispIfErrorMessage(HWND owner, DWORD status) override;
    BOOL IsA4Region() const;
    void AdjustWidthForApplication(DWORD& width, TW_UINT16 pixelType) const override;

    // The scan-standby thread.
    void StartScanStandbyThread() override;
    void StopScanStandbyThread() override { m_standbyRequest = 0; }
    void DeleteScanStandbyThread();

    // Accessors.
    CTwainCap* GetCapability(TW_UINT16 id) override;
    CTwDat* GetDatHandler(TW_UINT16 dat);
    CTwDatImageInfo& ImageInfoHandler();
    CTwDatImageLayout& ImageLayoutHandler();
    CTwainImageIF* GetImageIF() { return m_imageIF.get(); }
    const TWIF_IMAGEPARAM& GetImageRequest() override { return m_request; }
    TWIF_IMAGEPARAM& ImageRequest() { return m_request; }
    void GetPhysicalSize(float& width, float& height) const {
        width = m_physicalWidth;
        height = m_physicalHeight;
    }
    void SetCancelled(BOOL v) override { m_cancelled = v; }
    BOOL IsCancelled() override { return m_cancelled.load(); }
    void SetErrorFlag(int v) { m_errorFlag = v; }
    int GetErrorFlag() const { return m_errorFlag; }
    void SetNextPageFlag(int v) { m_nextPageFlag = v; }
    void SetDeviceOption(WORD v) { m_deviceOption = v; }
    BOOL SeveralDevices() const { return m_severalDevices; }
    BOOL LanDevice() const { return m_lanDevice; }
    void SetOutputChannelOrder(WORD v) { m_request.outputChannelOrder = v; }
    void SetIndicators(int v) override { m_indicators = v; }
    int GetIndicators() const { return m_indicators; }
    BOOL GetFeederFlag() override { return m_feederFlag; }
    void SetApplicationPixelType(TW_UINT16 t) override { m_appPixelType = t; }
    TW_UINT16 GetApplicationPixelType() const { return m_appPixelType; }
    void SetLayoutFrame(const TW_FRAME& frame) override;
    BOOL GetDeviceMargins(float& l, float& t, float& r, float& b) override;
    TW_IDENTITY* AppIdentity() { return m_appIdentity.get(); }
    TW_IDENTITY* SourceIdentity() { return m_sourceIdentity.get(); }
    std::unique_ptr<TW_IDENTITY>& AppIdentitySlot() { return m_appIdentity; }
    std::unique_ptr<TW_IDENTITY>& SourceIdentitySlot() { return m_sourceIdentity; }
    CMRTR5QSDApp& App() { return m_app; }
    bool IsApplication(const char* manufacturer, const char* product) const;

private:
    TW_UINT16 Notify(TW_UINT16 msg);
    void StandbyThread();
    void ShowPendingStandbyError();

    CMRTR5QSDApp& m_app;
    float m_physicalHeight{0};
    float m_physicalWidth{0};
    TW_UINT16 m_appPixelType{kNoPixelType};
    int m_indicators{1};
    std::unique_ptr<CTwDG> m_control;
    std::unique_ptr<CTwDG> m_image;
    TW_UINT16 m_state{3};
    std::unique_ptr<TW_IDENTITY> m_appIdentity;
    std::unique_ptr<TW_IDENTITY> m_sourceIdentity;
    TW_UINT16 m_condition{TWCC_SUCCESS};
    std::unique_ptr<CTwainImageIF> m_imageIF;
    TWIF_IMAGEPARAM m_request{};
    std::atomic<BOOL> m_cancelled{FALSE};
    std::vector<BYTE> m_snapshot;
    int m_nextPageFlag{0};
    int m_errorFlag{0};
    BOOL m_dialogShown{FALSE};
    WORD m_deviceOption{0};
    BOOL m_scanning{FALSE};
    BOOL m_feederFlag{FALSE};
    BOOL m_severalDevices{FALSE};
    BOOL m_lanDevice{FALSE};
    std::unique_ptr<CTwainDialog> m_dialog;
    std::unique_ptr<CTwainProgressBase> m_progress;
    HWND m_progressCentre{nullptr};
    std::thread::id m_uiThread;

    // The scan-standby thread: its requests and state cross threads, so they are atomics;
    // its error message waits for the application's thread.
    std::thread m_standby;
    std::mutex m_standbyLock;
    std::condition_variable m_standbyWake;
    bool m_standbyStop{false};
    bool m_standbyClosed{false};
    std::mutex m_imageIFUse; // the standby thread's use of the image interface
    std::atomic<int> m_standbyRequest{0};
    std::atomic<int> m_threadIdle{1};
    std::atomic<bool> m_standbyErrorPending{false};
};

} // namespace orvia::scan
