// A test's TWAIN application: installs the built source in the test's sysroot, opens the
// source manager and drives the source through it, as any application would.
#pragma once

#include "platform/twain/twain.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orvia::scan::testing {

// Links the built source into the sysroot's source folder; its real path.
std::filesystem::path installSource();
// Links the scan library's scripted test source (ORVIA_ACQ_SCRIPT) into the source folder.
void installScriptedSource();
// Makes the source of this product name the one the suite's programs open ("TwainName").
void chooseSource(const char* productName);

class SourceSession {
public:
    SourceSession();
    ~SourceSession();

    TW_UINT16 dsm(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    TW_UINT16 ds(TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, void* data);
    // The source's condition code (DAT_STATUS, which clears it).
    TW_UINT16 condition();
    TW_UINT16 open();
    void close();
    TW_UINT16 setOneValue(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item);
    TW_UINT16 setFrame(float l, float t, float r, float b);
    // MSG_ENABLEDS without a user interface, then the events until the source's notice.
    TW_UINT16 enable();
    // The state the source answers like, found with triplets that change nothing.
    int probeState();

    TW_IDENTITY app{};
    TW_IDENTITY source{};
    bool opened{false};

private:
    void* m_parent{nullptr};
};

// A capability's container answer, read out of the global memory handle (and freed).
struct CapAnswer {
    TW_UINT16 rc{0};
    TW_UINT16 conType{0};
    TW_UINT16 itemType{0};
    std::vector<TW_UINT32> items; // one value: 1; enumeration and array: all; range: 5
    TW_UINT32 current{0};         // enumeration: the indexes
    TW_UINT32 defaultIndex{0};
};
CapAnswer askCap(SourceSession& s, TW_UINT16 cap, TW_UINT16 msg);

TW_UINT32 fix32(float v);

} // namespace orvia::scan::testing
