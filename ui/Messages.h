// Window messages and notification codes of the dialog layer, with the numbers the windows were
// designed around, and the program's own messages (WM_APP + n).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

using Window = uint32_t;  // a window of the layer; 0 is none
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

inline constexpr unsigned WM_NULL = 0x0000;
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_ACTIVATE = 0x0006;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_SETFONT = 0x0030;
inline constexpr unsigned WM_NOTIFY = 0x004E;
inline constexpr unsigned WM_NCDESTROY = 0x0082;
inline constexpr unsigned WM_INITDIALOG = 0x0110;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_CTLCOLORDLG = 0x0136;
inline constexpr unsigned WM_CTLCOLORSTATIC = 0x0138;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
inline constexpr unsigned WM_SIZING = 0x0214;
inline constexpr unsigned WM_DEVICECHANGE = 0x0219;
inline constexpr unsigned WM_DROPFILES = 0x0233;
inline constexpr unsigned WM_APP = 0x8000;

// The program's own messages.
inline constexpr unsigned UM_TRAY_NOTIFY = WM_APP + 0x64;
inline constexpr unsigned UM_BUSY_ON = WM_APP + 0x65;
inline constexpr unsigned UM_BUSY_OFF = WM_APP + 0x66;
inline constexpr unsigned UM_STATUS_TEXT = WM_APP + 0x67;
inline constexpr unsigned UM_OWNER_ACTIVATED = WM_APP + 0x68;
inline constexpr unsigned UM_ENABLE_BUTTON = WM_APP + 0x69;
inline constexpr unsigned UM_OPEN_MAIN = WM_APP + 0x6A;
inline constexpr unsigned UM_SYNC_STATE = WM_APP + 0x6B;
// To the core window: the run that just ended could not sync everything; show the list.
inline constexpr unsigned UM_SHOW_SYNC_FAILURES = WM_APP + 0x6C;
// To the tray icon's owner: the tray menu is about to show.
inline constexpr unsigned UM_TRAY_MENU_OPENING = WM_APP + 0x6D;
// The stick, and so the profile the per-stick settings live in, is about to change (the open
// page stores its choices where they came from and closes) or has changed (it opens again).
inline constexpr unsigned UM_PROFILE_CHANGING = WM_APP + 0x70;
inline constexpr unsigned UM_PROFILE_CHANGED = WM_APP + 0x71;

// WM_ACTIVATE states.
inline constexpr int WA_INACTIVE = 0;
inline constexpr int WA_ACTIVE = 1;

// WM_COMMAND notification codes.
inline constexpr int BN_CLICKED = 0;
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int ACCELERATOR_COMMAND = 1;

// WM_NOTIFY codes.
inline constexpr int NM_CLICK = -2;
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RCLICK = -5;
inline constexpr int NM_RELEASEDCAPTURE = -16;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int LVN_KEYDOWN = -155;

// Key codes (LVN_KEYDOWN, a window's key hook): the virtual-key numbers; a letter or digit key
// is its upper-case character ('A', '7', 0xC4 for an umlaut A). Keys without a code here are 0.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;  // Page Up
inline constexpr int VK_NEXT = 0x22;   // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;  // to VK_F1 + 11 for F12

// Modifier keys held with a key (a window's key hook). Shift+Tab is VK_TAB with MOD_SHIFT.
inline constexpr int MOD_ALT = 0x0001;
inline constexpr int MOD_CONTROL = 0x0002;
inline constexpr int MOD_SHIFT = 0x0004;
inline constexpr int MOD_WIN = 0x0008;  // the logo key, or another modifier of the desktop's

// Device events (WM_DEVICECHANGE's wParam).
inline constexpr WParam DBT_DEVICEARRIVAL = 0x8000;
inline constexpr WParam DBT_DEVICEREMOVEPENDING = 0x8003;
inline constexpr WParam DBT_DEVICEREMOVECOMPLETE = 0x8004;

constexpr WParam MakeWParam(unsigned low, unsigned high) {
    return (WParam(high & 0xFFFF) << 16) | (low & 0xFFFF);
}
constexpr unsigned LowWord(WParam w) {
    return unsigned(w & 0xFFFF);
}
constexpr unsigned HighWord(WParam w) {
    return unsigned((w >> 16) & 0xFFFF);
}

// What WM_NOTIFY's lParam points at.
struct cNotify {
    Window from = 0;
    int id = 0;
    int code = 0;
    int item = -1;     // the row, or -1
    int subItem = 0;   // the column
    int x = 0, y = 0;  // the point in the control's client area
    int key = 0;       // LVN_KEYDOWN: the key code (VK_...)
};

// What WM_CTLCOLORSTATIC and WM_CTLCOLORDLG ask for: the slot fills in what it wants and the
// layer applies it to the control (or the dialog's background).
struct cStaticLook {
    int fontHeight = 0;  // pixels; 0 keeps the dialog font
    int fontWeight = 0;  // 700 is bold; 0 keeps it
    bool antialiased = false;
    bool hasTextColor = false;
    uint32_t textColor = 0;  // 0xRRGGBB
    bool muted = false;      // a secondary text: the palette's placeholder colour, light or dark
    bool transparent = false;
    bool hasBackground = false;
    uint32_t background = 0;  // 0xRRGGBB
};

// The files of a drop (WM_DROPFILES's wParam points at one).
struct cDropFiles {
    std::vector<std::u16string> paths;
    int x = 0, y = 0;  // where, in the dialog's client area
};

// A proposed window rectangle (WM_SIZING).
struct cRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace ui
