// The layer's windows: every dialog and the core's hidden message window is a numbered window with
// one procedure. Messages reach the procedure through Send (at once, or from another thread
// queued to the window thread while the sender waits) and Post (queued, no wait). A window that
// is gone answers 0.
#pragma once

#include <functional>
#include <string>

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

// Opening files and web pages with the desktop's opener. Only http and https addresses are
// opened as URLs; anything else is refused, so that outside text cannot start a program.
bool OpenPath(const std::u16string& path);
bool OpenUrl(const std::u16string& url);
// Tests see what would be opened instead of a browser starting; null restores the desktop.
using OpenHook = std::function<bool(const std::u16string& target)>;
void SetOpenHook(OpenHook hook);

}  // namespace ui
