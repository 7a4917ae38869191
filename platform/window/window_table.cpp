// The process's window and class tables.
#include "platform/window/window_table.h"

#include <algorithm>
#include <random>
#include <time.h>
#include <unistd.h>

namespace orvia::window {

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string upperAscii(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

std::uint64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint64_t(ts.tv_sec) * 1000000000ULL + std::uint64_t(ts.tv_nsec);
}

WindowTable::WindowTable() {
    // A random start keeps a handle of an exited process from naming a window of a later
    // process that got the same pid.
    std::random_device rd;
    m_next = 0x100 + (rd() & 0x3FFFFF) * 0x100;
}

WindowTable& WindowTable::instance() {
    static WindowTable* table = new WindowTable;
    return *table;
}

pid_t windowProcess(HWND hwnd) {
    return static_cast<pid_t>(reinterpret_cast<std::uintptr_t>(hwnd) >> 32);
}

Window* WindowTable::find(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    return it == m_windows.end() ? nullptr : it->second.get();
}

HWND WindowTable::add(std::unique_ptr<Window> window) {
    std::uintptr_t value = (std::uintptr_t(getpid()) << 32) | (m_next += 4);
    HWND hwnd = reinterpret_cast<HWND>(value);
    window->handle = hwnd;
    m_windows[hwnd] = std::move(window);
    return hwnd;
}

std::unique_ptr<Window> WindowTable::remove(HWND hwnd) {
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end()) {
        return nullptr;
    }
    auto w = std::move(it->second);
    m_windows.erase(it);
    return w;
}

std::vector<HWND> WindowTable::topLevel() const {
    std::vector<const Window*> list;
    for (const auto& [h, w] : m_windows) {
        if (!(w->style & WS_CHILD) && !w->destroying) {
            list.push_back(w.get());
        }
    }
    std::sort(list.begin(), list.end(),
              [](const Window* a, const Window* b) { return a->createdNs > b->createdNs; });
    std::vector<HWND> out;
    for (const Window* w : list) {
        out.push_back(w->handle);
    }
    return out;
}

const WindowClass* WindowTable::findClass(const std::string& name) const {
    for (const auto& c : m_classes) {
        if (equalNoCase(c.name, name)) {
            return &c;
        }
    }
    return nullptr;
}

bool WindowTable::addClass(const WindowClass& cls) {
    if (findClass(cls.name)) {
        return false;
    }
    m_classes.push_back(cls);
    return true;
}

bool WindowTable::removeClass(const std::string& name) {
    auto it = std::find_if(m_classes.begin(), m_classes.end(),
                           [&](const WindowClass& c) { return equalNoCase(c.name, name); });
    if (it == m_classes.end()) {
        return false;
    }
    m_classes.erase(it);
    return true;
}

} // namespace orvia::window
