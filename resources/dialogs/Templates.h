// The program's dialog templates, tray menu and accelerator table as data. Positions and sizes
// are in dialog units; the dialog layer turns them into pixels from the dialog font. A language
// pack replaces texts by (dialog id, control id).
#pragma once

#include <cstddef>
#include <cstdint>

namespace resources {

// Window and control style bits, with the values the templates were laid out with.
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t DS_CENTER = 0x0800;
inline constexpr uint32_t SS_CENTER = 0x0001;
inline constexpr uint32_t SS_RIGHT = 0x0002;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr uint32_t PBS_SMOOTH = 0x0001;
inline constexpr uint32_t PBS_MARQUEE = 0x0008;
inline constexpr uint32_t ES_READONLY = 0x0800;
inline constexpr uint32_t LVS_REPORT = 0x0001;
inline constexpr uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr uint32_t LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;

enum eControlKind : uint8_t {
    kControlStatic,      // text
    kControlPicture,     // static showing a bitmap or PNG
    kControlEtchedLine,  // horizontal etched line
    kControlButton,      // push button (text and/or icon)
    kControlCheckBox,    // auto check box
    kControlCombo,       // drop-down list
    kControlEdit,        // single-line edit (read-only with ES_READONLY)
    kControlProgress,    // progress bar
    kControlListView,    // report view; tile view is chosen at run time
    kControlTrackbar,    // slider
    kControlGroupBox,
};

struct cControlTemplate {
    int id;  // -1 for controls that are never addressed
    eControlKind kind;
    const char16_t* text;
    uint32_t style;
    int x, y, cx, cy;
    unsigned icon = 0;  // icon resource shown on a button, 0 for none
};

struct cDialogTemplate {
    unsigned id;
    const char16_t* caption;
    uint32_t style;
    int x, y, cx, cy;
    const cControlTemplate* controls;
    size_t controlCount;
};

// Null when the program has no template of that id.
const cDialogTemplate* FindDialogTemplate(unsigned id);
// Every template, for tests and the screenshot tool.
const cDialogTemplate* DialogTemplates(size_t* count);

struct cMenuItem {
    unsigned command;  // 0 for a separator
    const char16_t* text;
    bool grayed;  // state when loaded
};

struct cMenuTemplate {
    unsigned id;
    const cMenuItem* items;
    size_t itemCount;
};

const cMenuTemplate* FindMenuTemplate(unsigned id);

// One accelerator: a key (Qt key code semantics are the layer's business; here the virtual-key
// code) with or without Control, giving a command id.
struct cAccelerator {
    unsigned virtualKey;
    bool control;
    unsigned command;
};

// Accelerator table 240, the only one the program has.
const cAccelerator* Accelerators(size_t* count);

}  // namespace resources
