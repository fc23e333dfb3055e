// The layer's windows: every dialog and the core's hidden message window is a numbered window with
// one procedure. Messages reach the procedure through Send (at once, or from another thread
// queued to the window thread while the sender waits) and Post (queued, no wait). A window that
// is gone answers 0.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Messages.h"

class QObject;
class QWidget;

namespace ui {

using WindowProc = LResult (*)(Window window, unsigned message, WParam w, LParam l);

// The thread that owns every window: Qt's GUI thread.
bool IsWindowThread();

// Runs f on the window thread and waits for it; at once when called there. Does nothing when no
// application object exists.
void RunOnWindowThread(const std::function<void()>& f);
// Queues f to the window thread and returns at once; false (and f never runs) when no
// application object exists.
bool PostToWindowThread(std::function<void()> f);

LResult Send(Window window, unsigned message, WParam w = 0, LParam l = 0);
bool Post(Window window, unsigned message, WParam w = 0, LParam l = 0);

// The hidden message window: never shown; sends WM_CREATE to proc before it returns.
Window CreateMessageWindow(WindowProc proc);
// Destroys the window and every window it owns: WM_DESTROY, the owned windows, WM_NCDESTROY.
bool DestroyWindow(Window window);
bool IsWindow(Window window);
Window ParentOf(Window window);

// Per-window timers delivered as WM_TIMER with the id; setting an id again restarts it.
void SetTimer(Window window, unsigned id, int milliseconds);
void KillTimer(Window window, unsigned id);
bool HasTimer(Window window, unsigned id);

// The object bound to a window by its class's dialog procedure.
void* GetWindowData(Window window);
void SetWindowData(Window window, void* data);

// The widget of a dialog (null for the message window or a window that is gone).
QWidget* WidgetOf(Window window);
// The control of a dialog by id, or null.
QWidget* ControlOf(Window dialog, int id);

// Bring a window forward and give it the keyboard.
void SetForegroundWindow(Window window);
// Shows or hides a dialog; a page shows inside the window it belongs to.
void ShowWindow(Window window, bool show = true);

// Geometry in pixels. A window's rectangle is a top-level window's place on the screen with its
// frame, or a page's in its parent's client area; the client rectangle starts at 0, 0.
cRect GetWindowRect(Window window);
cRect GetClientRect(Window window);
// Moves the window's rectangle (with its frame) to x, y.
void MoveWindow(Window window, int x, int y);
// Fixes the client area's height; the user cannot change it.
void SetFixedHeight(Window window, int height);
// The primary screen's area without the desktop's panels.
cRect GetWorkArea();
// Moves a top-level window (up and left first) as far as it takes for its frame to lie in the
// work area of its screen.
void KeepOnScreen(Window window);

// Keys pressed anywhere in a window, also while one of its controls or pages has the keyboard,
// reach hook first (key is a VK_ code, modifiers MOD_ flags); true takes the key. While a modal
// dialog is open its keys are its own. One hook per window; null removes it, and it goes with
// the window.
using KeyHook = std::function<bool(int key, int modifiers)>;
void SetWindowKeyHook(Window window, KeyHook hook);
// The desktop's name of a key with modifiers, e.g. u"Alt+O".
std::u16string KeyName(int key, int modifiers);
// For each text, the key of its first letter that no earlier text took (0 when none is left),
// as Alt+letter choices are made.
std::vector<int> ChooseLetterKeys(const std::vector<std::u16string>& texts);

// The busy cursor over every window of the program, for work the user waits for; calls nest.
void BeginBusyCursor();
void EndBusyCursor();

// Opening files and web pages with the desktop's opener. Only http and https addresses are
// opened as URLs; anything else is refused, so that outside text cannot start a program.
bool OpenPath(const std::u16string& path);
bool OpenUrl(const std::u16string& url);
// Tests see what would be opened instead of a browser starting; null restores the desktop.
using OpenHook = std::function<bool(const std::u16string& target)>;
void SetOpenHook(OpenHook hook);

}  // namespace ui
