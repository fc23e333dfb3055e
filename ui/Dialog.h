// The dialog framework: a dialog is built from a template and driven by one iDialog object, bound
// to its window by the class's dialog procedure. Controls are reached by id through typed handles.
#pragma once

#include <string>
#include <vector>

#include "resources/dialogs/Templates.h"
#include "ui/Controls.h"
#include "ui/Messages.h"
#include "ui/Window.h"

namespace core {
template <class T>
class tSetting;
}

namespace ui {

class iDialog {
public:
    explicit iDialog(Window window) : m_window(window) {}
    iDialog(const iDialog&) = delete;
    iDialog& operator=(const iDialog&) = delete;

    virtual bool OnInitDialog(LParam init) = 0;
    virtual bool OnClose();
    virtual bool OnDestroy();
    virtual bool OnCommand(int code, int id, Window control);
    virtual LResult OnNotify(int id, const cNotify* notify);
    virtual bool OnTimer(unsigned id);
    virtual bool OnActivate(int state, Window other);
    virtual bool OnOwnerActivated();
    virtual bool OnDropFiles(const cDropFiles* drop);
    virtual bool OnSyncState(bool syncing);
    virtual bool OnSizing(int edge, cRect* rect);
    // Asked once per static control after OnInitDialog; non-zero when look was filled in.
    virtual LResult OnCtlColorStatic(cStaticLook* look, int controlId);
    virtual ~iDialog() = default;
    virtual LResult HandleMessage(Window window, unsigned message, WParam w, LParam l);

    Window GetWindow() const { return m_window; }

    // Control handles; a handle of an id the dialog lacks does nothing and reads empty.
    cStatic Static(int id) const { return cStatic(m_window, id); }
    cButton Button(int id) const { return cButton(m_window, id); }
    cCombo Combo(int id) const { return cCombo(m_window, id); }
    cEdit Edit(int id) const { return cEdit(m_window, id); }
    cProgress Progress(int id) const { return cProgress(m_window, id); }
    cListView ListView(int id) const { return cListView(m_window, id); }
    cTrackbar Trackbar(int id) const { return cTrackbar(m_window, id); }
    cControl Control(int id) const { return cControl(m_window, id); }

    // Shared helpers of the dialog classes.
    void SetButtonIcon(int id, unsigned iconId) { Button(id).SetIcon(iconId); }
    bool SetStaticPng(int id, unsigned pngId) { return Static(id).SetPng(pngId); }
    void ClearStaticImage(int id) { Static(id).ClearImage(); }
    // Appends the string-table texts of ids (ending in 0); an id without a text is left out.
    void FillComboFromStrings(int id, const unsigned* stringIds);
    // Checks the box when the setting (default true) is true; never unchecks.
    void CheckIfConfigSet(const char16_t* key, int section, int id);
    // The same for a setting of the table, with the table's default.
    void CheckIfConfigSet(const core::tSetting<bool>& setting, int id);

protected:
    Window m_window;

private:
    template <class T>
    friend class tDialogClass;
    // Kept by the class's dialog procedure: how many of the object's handlers are running
    // (a handler may wait in a modal loop), and whether its window went meanwhile.
    int m_handlersRunning = 0;
    bool m_windowGone = false;
};

// Builds the dialog of a template with proc as its procedure: the first message (WM_SETFONT)
// lets the class bind its object, then WM_INITDIALOG with init. Modeless: returns the window
// (0 when the template is missing). Modal: runs until EndDialog and returns its code (-1 when
// the dialog could not be made).
Window CreateDialogParam(unsigned templateId, Window parent, WindowProc proc, LParam init);
int DialogBoxParam(unsigned templateId, Window parent, WindowProc proc, LParam init);
// The same from a template in memory rather than the program's table.
Window CreateDialogIndirectParam(const resources::cDialogTemplate& dialogTemplate, Window parent,
                                 WindowProc proc, LParam init);
bool EndDialog(Window dialog, int code);
// Lets the dialog take files dropped on it (WM_DROPFILES).
void DragAcceptFiles(Window dialog, bool accept);
// The icon of a top-level dialog's frame: the program's icon iconId.
void SetWindowIcon(Window dialog, unsigned iconId);
// Makes a dialog wider (or narrower again): controls that reach its right edge stretch (lists,
// fields, lines, pictures, texts) or move along (the rest); pages inside keep their width.
void SetDialogWidth(Window dialog, int width);
// A wrapped text that needs more lines than its control holds grows to show them, by at most
// maxMoreLines lines (a longer text is cut off); what lies below it moves down and the dialog
// grows by as much. It never shrinks.
void GrowTextDown(Window dialog, int staticId, int maxMoreLines);

// The per-class statics: the instance pointer, the class's dialog procedure and the openers.
// The object is made on the first message a window of the class receives and deleted on
// WM_NCDESTROY, or, when the window goes while one of the object's own handlers still runs (it
// asked a question and the program quit meanwhile), as soon as that handler returns; it then
// finds its window 0. A modeless class has one window at a time: opening it again brings the
// open one forward. Modal dialogs may nest (a question from the sync thread over another box),
// so each window of a modal class keeps its own object and the instance pointer names the
// innermost.
template <class T>
class tDialogClass {
public:
    static T* Instance() { return s_instance; }

    static LResult DialogProc(Window window, unsigned message, WParam w, LParam l) {
        T* object = static_cast<T*>(GetWindowData(window));
        if (message == WM_NCDESTROY) {
            if (object) {
                if (s_instance == object) s_instance = nullptr;
                SetWindowData(window, nullptr);
                object->HandleMessage(window, message, w, l);
                if (object->m_handlersRunning > 0)
                    object->m_windowGone = true;  // deleted when its handler returns
                else
                    delete object;
            }
            return 0;
        }
        if (!object) {
            object = new T(window);
            SetWindowData(window, object);
            s_instance = object;
        }
        ++object->m_handlersRunning;
        LResult result = object->HandleMessage(window, message, w, l);
        if (--object->m_handlersRunning == 0 && object->m_windowGone) delete object;
        return result;
    }

    // Both openers run on the window thread; from another thread the caller waits.
    static int DoModal(Window parent, unsigned templateId, LParam init) {
        if (!IsWindowThread()) {
            int code = -1;
            RunOnWindowThread([&] { code = DoModal(parent, templateId, init); });
            return code;
        }
        // The outer box may have gone while this one was open: it is found again by its window.
        Window outer = s_instance ? s_instance->GetWindow() : 0;
        int code = DialogBoxParam(templateId, parent, &DialogProc, init);
        s_instance = outer && IsWindow(outer) ? static_cast<T*>(GetWindowData(outer)) : nullptr;
        return code;
    }

    static Window CreateModeless(Window parent, unsigned templateId, LParam init) {
        if (!IsWindowThread()) {
            Window window = 0;
            RunOnWindowThread([&] { window = CreateModeless(parent, templateId, init); });
            return window;
        }
        if (s_instance && IsWindow(s_instance->GetWindow())) {
            SetForegroundWindow(s_instance->GetWindow());
            return s_instance->GetWindow();
        }
        return CreateDialogParam(templateId, parent, &DialogProc, init);
    }

private:
    static inline T* s_instance = nullptr;
};

// Sort key of a list row: the first four characters, lower-cased, as the key's four bytes.
uint32_t MakeSortKey(const char16_t* text);
int CompareSortKeys(intptr_t key1, intptr_t key2, intptr_t sortParameter);

}  // namespace ui
