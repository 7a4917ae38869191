// The single-instance protocol of telesend: the first instance keeps the mutex
// "TELESEND_MUTEX_R7Q" and the 512-byte block "ArventaPCFAXR7Q"; a second instance activates the
// first one's main window, leaves its command line in the block and asks that window to take it.
// The same block carries a document for the Viewer.
#pragma once

#include "platform/base/types.h"
#include "platform/window/message_ids.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace orvia::telesend {

inline constexpr const char* kInstanceMutexName = "TELESEND_MUTEX_R7Q";
inline constexpr const char* kInstanceBlockName = "ArventaPCFAXR7Q";
inline constexpr UINT WM_PCFAX_INSTANCE_COMMAND = 0x590;
inline constexpr UINT WM_PCFAX_INSTANCE_ACTIVATE = 0x592;

inline constexpr std::int32_t kInstanceCreated = 1;
inline constexpr std::int32_t kInstanceReady = 2;
inline constexpr std::int32_t kBusyHandOver = 1;
// Viewer commands.
inline constexpr int kViewSentDocument = 1;
inline constexpr int kViewReceivedDocument = 2;

// The block; little-endian. Window handles are 64 bits here: the low half stands where other
// programs read the handle, the high half in the first reserved bytes.
struct PCFAXINSTANCEINFO {
    std::int32_t state;         // 1 created, 2 main window ready
    std::uint32_t window;       // main frame, low 32 bits (0 until ready)
    std::int32_t handOver;      // 1 once a second instance posted its command
    std::int32_t viewerCommand; // 1 sent or outbox document, 2 received document
    char path[256];             // command line, or the document for the Viewer
    std::int32_t busy;          // bit 0: a second instance's hand-over is pending
    std::uint32_t windowHigh;   // main frame, high 32 bits
    std::uint8_t reserved[232];
};
static_assert(sizeof(PCFAXINSTANCEINFO) == 512);
static_assert(offsetof(PCFAXINSTANCEINFO, window) == 4 &&
              offsetof(PCFAXINSTANCEINFO, handOver) == 8 &&
              offsetof(PCFAXINSTANCEINFO, viewerCommand) == 12 &&
              offsetof(PCFAXINSTANCEINFO, path) == 16 && offsetof(PCFAXINSTANCEINFO, busy) == 272 &&
              offsetof(PCFAXINSTANCEINFO, windowHigh) == 276);

// Removes one trailing and then one leading double quote.
std::string StripQuotes(std::string text);

// The first instance's side; its destructor lets the block and the mutex go.
class FirstInstance {
public:
    FirstInstance() = default;
    ~FirstInstance();
    FirstInstance(const FirstInstance&) = delete;
    FirstInstance& operator=(const FirstInstance&) = delete;

    // True when another instance holds the mutex already.
    static bool OtherInstanceRuns();
    // Creates the mutex and the block (state 1); false when either fails.
    bool Create();
    // CMainFrame::ActivateFrame: the window first, then state 2.
    void Publish(HWND frame);
    // WM_PCFAX_INSTANCE_COMMAND: the handed-over path (bounded by its field) with bit 0 of the
    // busy bits cleared; quotes are the caller's.
    std::string TakeCommand();
    PCFAXINSTANCEINFO* Block() { return m_block; }

private:
    HANDLE m_mutex{};
    HANDLE m_mapping{};
    PCFAXINSTANCEINFO* m_block{};
};

// How a second instance waits: a 1 s step (tests pass their own).
using InstanceSleep = std::function<void(unsigned ms)>;

// What a second instance did.
enum class HandOverResult {
    NoFirstInstance, // the mutex or the block could not be reached
    Activated,       // the window was activated; nothing (an empty command line) handed over
    TooLong,         // the command line does not fit the path field: nothing handed over
    NotReady,        // the first instance's window never became ready
    Posted,          // the command is in the block and 0x590 was posted
};

// The second instance: activates the first instance's window and hands it the command line.
HandOverResult HandOverToFirstInstance(const std::string& commandLine, const InstanceSleep& sleep);

// CTelesendApp::HandToViewer: 1 when no fax program instance runs (nothing written), else 0.
// A path longer than the field is not written (a cut path would name another file).
int HandToViewer(int command, const std::string& path);

} // namespace orvia::telesend
