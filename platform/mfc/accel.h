// Accelerator tables: key combinations that become WM_COMMAND messages, and VkKeyScan.
#pragma once

#include "platform/mfc/control_ids.h"

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count);
// If `msg` is a key press of the table, sends WM_COMMAND (HIWORD 1) to `hwnd`: TRUE.
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);
// The virtual-key code of a character (low byte) and the shift state it needs (high byte:
// 1 Shift, 2 Ctrl, 4 Alt), for the US keyboard layout; -1 if no key gives it.
SHORT VkKeyScan(CHAR ch);
// Which modifier keys are down now; set by the layer from the key events it sees.
SHORT GetKeyState(int virtualKey);

namespace orvia::mfc {
void setKeyState(int virtualKey, bool down);
}
