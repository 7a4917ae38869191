// telesend's program object and main frame in the test process, offscreen, on a log database
// of the test's own sysroot; the device manager's functions answer "no device".
#pragma once

#include "fax/app/fax_settings.h"
#include "fax/engine/log_tables.h"
#include "fax/telesend/main_frame.h"
#include "fax/telesend/telesend_app.h"
#include "fax/telesend/tests/no_device.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvia::telesend::test {

class TelesendFixture {
public:
    TelesendFixture();
    ~TelesendFixture();

    // The database folder of the program (made by the start) and its log file.
    static std::filesystem::path DatabaseFolder();
    static std::filesystem::path LogFile() { return DatabaseFolder() / "FaxLogENU.mdb"; }
    // Sent-log rows 0..count-1, written before the program starts.
    static void MakeSentLog(int count);
    static SENDLOGRECORD SentRow(int i, int count);
    // A FAXLOG or PCFAX value in the registry, as the settings dialog writes it.
    static void WriteSetting(const char* key, int id, std::int32_t value);
    static void WriteTextSetting(const char* key, int id, const std::string& text);

    // Starts the program object with these arguments; the frame, or null when the start ended.
    CMainFrame* Start(std::vector<std::string> arguments = {});
    // Closes the frame as the window's close button does and ends the program object.
    void Stop();
    // Runs the event loop until done() or 60 s.
    static bool WaitUntil(const std::function<bool()>& done);

    std::unique_ptr<CTelesendApp> app;
    CMainFrame* frame{};
    std::vector<std::string> boxes; // texts of the message boxes shown
    int boxAnswer{IDYES};
    // The device manager's functions the program object gets (none answer by default).
    const orvia::faxengine::DevmanApi* devman{};
};

} // namespace orvia::telesend::test
