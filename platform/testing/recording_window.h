// A window for tests that records every message it gets (with the data area that travelled
// with a sent message) and answers chosen messages as the test says; the rest go to
// DefWindowProc. Tests of the window layer, the MFC layer and the programs that talk to windows
// use it in place of a window procedure of their own.
#pragma once

#include "platform/window/message_ids.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvia::testing {

struct RecordedMessage {
    HWND hwnd{};
    UINT msg{};
    WPARAM wParam{};
    LPARAM lParam{};
    std::string data; // the data area that came with a sent message, if any
};

class RecordingWindow {
public:
    // What a message answers; `handled` false passes it on to DefWindowProc after recording.
    using Answer = std::function<LRESULT(const RecordedMessage& m, bool& handled)>;

    struct Setup {
        DWORD style{}; // top-level unless WS_CHILD
        HWND parent{};
        int id{};
        RECT rect{10, 20, 310, 220};
        std::map<UINT, Answer> answers; // in force from WM_NCCREATE on
        // Messages of the program range (WM_USER and up) other processes may send it; the
        // window layer refuses the rest.
        std::vector<UINT> remote;
    };
    RecordingWindow(const char* title, Setup setup);
    explicit RecordingWindow(const char* title = "");
    ~RecordingWindow();
    RecordingWindow(const RecordingWindow&) = delete;
    RecordingWindow& operator=(const RecordingWindow&) = delete;

    HWND hwnd() const { return m_hwnd; }
    operator HWND() const { return m_hwnd; }

    void answer(UINT msg, Answer fn) { m_answers[msg] = std::move(fn); }
    // Only these messages are recorded (all when empty).
    void recordOnly(std::vector<UINT> messages) { m_only = std::move(messages); }
    const std::vector<RecordedMessage>& messages() const { return m_messages; }
    std::vector<RecordedMessage> messages(UINT msg) const;
    void clear() { m_messages.clear(); }
    // What every recording window of the process recorded, in the order it came (for the order
    // of messages across windows); tests clear it.
    static std::vector<RecordedMessage>& journal();

    // Serves the thread's messages (and Qt's events) until `count` messages `msg` were recorded
    // or the time is up; true when they were.
    bool waitFor(UINT msg, std::size_t count = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The recorder behind a window (nullptr for any other window).
    static RecordingWindow* of(HWND hwnd);
    static constexpr const char* kClassName = "OrviaRecordingWindow";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_hwnd{};
    std::map<UINT, Answer> m_answers;
    std::vector<UINT> m_only;
    std::vector<UINT> m_remote;
    std::vector<RecordedMessage> m_messages;
};

// Serves the calling thread's messages and Qt's events until `done` is true or the time is up.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace orvia::testing
