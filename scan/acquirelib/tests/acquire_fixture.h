// What the scan library's tests share: the scripted source installed as the suite's TWAIN
// source, the host's texts ("text <id>"), the boxes shown, an owner window that records the
// scan control's notices (and WM_APP, as a message of the program's own), and a message loop that
// offers every message to the engine first.
#pragma once

#include "scan/acquirelib/scan_ctl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvia::acquire::testing {

struct Notice {
    UINT msg{};
    WPARAM wParam{};
    std::string path;               // WM_PAGESTORED, WM_SCANEND
    std::vector<std::string> files; // WM_UNITSCANEND
    bool hasList{false};
};

class ScanOwner : public CWnd {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::vector<Notice> notices;
    int count(UINT msg) const;
};

struct Box {
    bool owned{};
    std::string text;
    UINT type{};
};

class AcquireTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Pumps until `done` (generous bound); false when it never came.
    bool pumpUntil(CScanCtl& ctl, const std::function<bool()>& done);
    // Pumps until the queue has nothing left for now.
    void pumpIdle(CScanCtl& ctl);
    void setScript(const std::string& script);
    // Calls an export of the loaded scripted source.
    int sourceCall(const char* name);
    std::vector<std::string> boxTexts() const;

    std::filesystem::path dir;
    ScanOwner owner;
    std::vector<Box> boxes;
};

} // namespace orvia::acquire::testing
