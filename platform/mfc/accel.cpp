// Accelerator tables and the keyboard mapping of characters to virtual keys.
#include "platform/mfc/accel.h"

#include "platform/window/message.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// An HACCEL is the address of one of these, valid while it is in tables().
struct Table {
    std::vector<ACCEL> entries;
};
// Guards both the table set and the key states. It is not recursive, so a function that locks it
// must not be called while it is held.
std::mutex g_lock;
std::set<Table*>& tables() {
    // Allocated and not deleted, so it remains usable while other static objects are destroyed at
    // exit.
    static auto* s = new std::set<Table*>;
    return *s;
}
std::map<int, bool>& keyState() {
    static auto* m = new std::map<int, bool>;
    return *m;
}

// Call with g_lock held. The handle is only compared with known addresses, so a null or destroyed
// one gives nullptr without being dereferenced.
Table* lookup(HACCEL h) {
    auto* t = reinterpret_cast<Table*>(h);
    return tables().count(t) ? t : nullptr;
}

} // namespace

namespace orvia::mfc {
void setKeyState(int virtualKey, bool down) {
    std::lock_guard g(g_lock);
    keyState()[virtualKey] = down;
}
} // namespace orvia::mfc

SHORT GetKeyState(int virtualKey) {
    std::lock_guard g(g_lock);
    auto it = keyState().find(virtualKey);
    // The high bit makes the SHORT negative, which is why callers test for < 0. Keys not yet
    // reported count as up.
    return (it != keyState().end() && it->second) ? SHORT(0x8000) : SHORT(0);
}

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
    if (!entries || count <= 0) {
        return nullptr;
    }
    // The entries are copied, so the caller may free its array afterwards.
    auto* t = new Table{std::vector<ACCEL>(entries, entries + count)};
    std::lock_guard g(g_lock);
    tables().insert(t);
    return reinterpret_cast<HACCEL>(t);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard g(g_lock);
    Table* t = lookup(table);
    if (!t) {
        return FALSE;
    }
    tables().erase(t);
    delete t;
    return TRUE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
    std::lock_guard g(g_lock);
    Table* t = lookup(table);
    if (!t) {
        return 0;
    }
    // A null buffer asks for the number of entries, so a caller can size its array first.
    if (!entries) {
        return int(t->entries.size());
    }
    int n = std::min(count, int(t->entries.size()));
    std::memcpy(entries, t->entries.data(), sizeof(ACCEL) * std::size_t(n));
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg) {
    if (!msg ||
        (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN && msg->message != WM_CHAR)) {
        return 0;
    }
    // Read before g_lock is taken, because GetKeyState locks it too and would deadlock.
    // WM_SYSKEYDOWN itself implies Alt.
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0,
         alt = GetKeyState(VK_MENU) < 0 || msg->message == WM_SYSKEYDOWN;
    WORD cmd = 0;
    {
        std::lock_guard g(g_lock);
        Table* t = lookup(table);
        if (!t) {
            return 0;
        }
        for (const ACCEL& a : t->entries) {
            bool virt = a.fVirt & FVIRTKEY;
            // Key messages match only FVIRTKEY entries, and WM_CHAR only character entries.
            if (virt != (msg->message != WM_CHAR) || a.key != WORD(msg->wParam)) {
                continue;
            }
            // Modifiers must match exactly: a Ctrl+S entry does not fire while Shift is also down.
            // Character entries skip this test. The first match wins.
            if (virt && (bool(a.fVirt & FSHIFT) != shift || bool(a.fVirt & FCONTROL) != ctrl ||
                         bool(a.fVirt & FALT) != alt)) {
                continue;
            }
            cmd = a.cmd;
            break;
        }
    }
    // Command 0 doubles as "nothing matched", so an entry with that id sends nothing.
    if (!cmd) {
        return 0;
    }
    // Sent after the lock is released, so the handler can use the key state and table functions.
    // The 1 in the high word marks an accelerator as the source.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 1), 0);
    return 1;
}

// The low byte is the virtual key and the high byte is 1 when Shift is needed: 'a' gives 0x41, 'A'
// gives 0x141 and '!' gives 0x131.
SHORT VkKeyScan(CHAR ch) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') {
        return SHORT(c - 'a' + 'A');
    }
    if (c >= 'A' && c <= 'Z') {
        return SHORT(0x100 | c);
    }
    if (c >= '0' && c <= '9') {
        return SHORT(c);
    }
    struct Key {
        char ch;
        BYTE vk;
        BYTE shift;
    };
    // The US layout's punctuation keys (VK_OEM_*) and the control characters.
    static const Key keys[] = {
        {' ', 0x20, 0},  {'\r', 0x0D, 0}, {'\t', 0x09, 0}, {'\b', 0x08, 0}, {27, 0x1B, 0},
        {'!', '1', 1},   {'@', '2', 1},   {'#', '3', 1},   {'$', '4', 1},   {'%', '5', 1},
        {'^', '6', 1},   {'&', '7', 1},   {'*', '8', 1},   {'(', '9', 1},   {')', '0', 1},
        {';', 0xBA, 0},  {':', 0xBA, 1},  {'=', 0xBB, 0},  {'+', 0xBB, 1},  {',', 0xBC, 0},
        {'<', 0xBC, 1},  {'-', 0xBD, 0},  {'_', 0xBD, 1},  {'.', 0xBE, 0},  {'>', 0xBE, 1},
        {'/', 0xBF, 0},  {'?', 0xBF, 1},  {'`', 0xC0, 0},  {'~', 0xC0, 1},  {'[', 0xDB, 0},
        {'{', 0xDB, 1},  {'\\', 0xDC, 0}, {'|', 0xDC, 1},  {']', 0xDD, 0},  {'}', 0xDD, 1},
        {'\'', 0xDE, 0}, {'"', 0xDE, 1},
    };
    for (const Key& k : keys) {
        if (k.ch == ch) {
            return SHORT((k.shift << 8) | k.vk);
        }
    }
    // Reached by characters without a key in this table, including those outside ASCII.
    return -1;
}
