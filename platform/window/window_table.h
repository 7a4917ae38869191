// The process's windows and window classes. Handles carry the owning process id in their
// upper 32 bits, so a handle of another process routes to that process.
#pragma once

#include "platform/window/window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvia::window {

struct WindowClass {
    std::string name;
    WNDCLASS info{};
};

struct Window {
    HWND handle{};
    std::string className;
    WNDPROC proc{};
    std::string text;
    RECT rect{}; // in the parent's client coordinates; screen coordinates for a top-level window
    HWND parent{};
    HWND owner{};
    DWORD style{};
    bool restoreMaximized{false}; // minimised from maximised: a restore maximises it again
    DWORD exStyle{};
    LONG_PTR id{};
    LONG_PTR userData{};
    LONG_PTR dialogResult{};
    HINSTANCE instance{};
    HFONT font{};
    HMENU menu{}; // a top-level window's menu bar
    DWORD threadId{};
    std::uint64_t createdNs{}; // CLOCK_MONOTONIC, system-wide: orders windows across processes
    std::vector<HWND> children;
    std::map<std::string, HANDLE> props; // names upper-cased
    WindowPeer* peer{};
    bool destroying{false};
    // Set once WM_CREATE has returned: other processes find a window only from then on, so
    // what its creation declares (the messages it takes from them) holds when they first see it.
    bool created{false};
    std::vector<RECT> update; // the update region: disjoint, client coordinates
    bool eraseUpdate{false};
    std::vector<UINT> remoteAccepted; // program messages other processes may send it
};

// Compares names the way Windows compares class names and property names.
bool equalNoCase(const std::string& a, const std::string& b);
std::string upperAscii(std::string s);

class WindowTable {
public:
    static WindowTable& instance();

    std::mutex& lock() { return m_lock; }
    // The following need lock() held.
    Window* find(HWND hwnd);
    HWND add(std::unique_ptr<Window> window);
    std::unique_ptr<Window> remove(HWND hwnd);
    std::vector<HWND> topLevel() const; // newest first
    const WindowClass* findClass(const std::string& name) const;
    bool addClass(const WindowClass& cls);
    bool removeClass(const std::string& name);

private:
    std::mutex m_lock;
    std::map<HWND, std::unique_ptr<Window>> m_windows;
    std::vector<WindowClass> m_classes;
    std::uint32_t m_next;
    WindowTable();
};

std::uint64_t monotonicNs();

} // namespace orvia::window
