// Typed handles on a dialog's controls, addressed by the dialog and the control's id. They are
// used on the window thread; a handle whose control does not exist does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/Messages.h"

class QWidget;

namespace imaging {
struct cBitmap;
}

namespace ui {

class cControl {
public:
    cControl(Window dialog, int id) : m_dialog(dialog), m_id(id) {}
    bool Exists() const { return Widget() != nullptr; }
    QWidget* Widget() const;
    int Id() const { return m_id; }

    std::u16string GetText() const;
    void SetText(const char16_t* text) const;
    void SetText(const std::u16string& text) const { SetText(text.c_str()); }
    void Enable(bool enable) const;
    bool IsEnabled() const;
    void Show(bool show) const;
    bool IsVisible() const;
    // Geometry in the dialog's client area, in pixels.
    cRect Rect() const;
    void Move(int x, int y) const;
    void Resize(int width, int height) const;
    // The width the control asks for: its text's, or its buttons' side by side.
    int NeededWidth() const;
    // Puts the control above the others it overlaps.
    void Raise() const;
    void Focus() const;

protected:
    Window m_dialog;
    int m_id;
};

class cStatic : public cControl {
public:
    using cControl::cControl;
    // Pictures: an image of the program's art (by resource id), a PNG of the program, or a
    // bitmap; the control takes the picture's size, as a bitmap static does.
    bool SetArt(unsigned resourceId) const;
    // The same, scaled to fill the control's rectangle as it is rather than taking the size.
    bool SetArtStretched(unsigned resourceId) const;
    bool SetPng(unsigned pngId) const;
    bool SetBitmap(const imaging::cBitmap& bitmap) const;
    void ClearImage() const;
    bool HasImage() const;
};

class cButton : public cControl {
public:
    using cControl::cControl;
    void SetIcon(unsigned iconId) const;
    // Check boxes.
    void Check(bool checked) const;
    bool IsChecked() const;
    // Presses the button as a click of the user would (the dialog gets its command).
    void Click() const;
};

class cCombo : public cControl {
public:
    using cControl::cControl;
    int AddString(const char16_t* text) const;
    void Clear() const;
    int Count() const;
    int GetSelection() const;  // -1 when none
    // Selecting from code sends no command, as with CB_SETCURSEL.
    void SetSelection(int index) const;
    std::u16string ItemText(int index) const;
    // Chooses an entry as the user would: the dialog gets CBN_SELCHANGE.
    void Pick(int index) const;
};

class cEdit : public cControl {
public:
    using cControl::cControl;
    void SetReadOnly(bool readOnly) const;
};

class cProgress : public cControl {
public:
    using cControl::cControl;
    void SetRange(int minimum, int maximum) const;
    void SetPos(int position) const;
    int GetPos() const;
    int GetMaximum() const;
    // A marquee shows movement without a position; switching it off restores the range.
    void SetMarquee(bool on) const;
    bool IsMarquee() const;
};

class cTrackbar : public cControl {
public:
    using cControl::cControl;
    void SetRange(int minimum, int maximum) const;
    void SetPos(int position) const;
    int GetPos() const;
    // Releases the thumb at position as the user would: the dialog gets NM_RELEASEDCAPTURE.
    void Release(int position) const;
};

// Report view (rows with columns) or tile view (a picture and up to three lines per row). Rows
// carry item data, an image from the list's image list, and a state image (1 unchecked,
// 2 checked with check boxes on).
class cListView : public cControl {
public:
    using cControl::cControl;
    void SetCheckBoxes(bool on) const;
    void SetTileView(bool on) const;
    void AddColumn(const char16_t* title, int width) const;
    int ColumnCount() const;
    // Images by index, for rows and for state images.
    void SetImageSize(int width, int height) const;
    int AddImage(const imaging::cBitmap& bitmap) const;
    int AddArtImage(unsigned resourceId) const;
    void ClearImages() const;

    int InsertRow(int index, const char16_t* text, intptr_t data = 0, int image = -1) const;
    void SetSubItem(int row, int column, const char16_t* text) const;
    std::u16string GetSubItem(int row, int column) const;
    // The text shown when the pointer rests on a row's column (for text the column cuts short).
    void SetSubItemTip(int row, int column, const char16_t* text) const;
    std::u16string GetSubItemTip(int row, int column) const;
    void DeleteRow(int row) const;
    void DeleteAll() const;
    int Count() const;
    intptr_t GetData(int row) const;
    void SetData(int row, intptr_t data) const;
    void SetImage(int row, int image) const;
    int GetImage(int row) const;
    void SetStateImage(int row, int state) const;
    int GetStateImage(int row) const;
    void SetChecked(int row, bool checked) const;
    bool IsChecked(int row) const;
    int GetSelection() const;  // the first selected row, or -1
    void Select(int row) const;
    // Orders the rows by compare(data1, data2, parameter) < 0, keeping equal rows in order.
    void Sort(int (*compare)(intptr_t, intptr_t, intptr_t), intptr_t parameter) const;
    // The row at a point of the client area, or -1.
    int HitTest(int x, int y) const;
    // The point at the middle of a row, in the client area (for tests and hit tests).
    bool RowCenter(int row, int& x, int& y) const;
    // Clicks a row as the user would: the dialog gets NM_CLICK with the row and the point;
    // onCheckBox clicks the row's check box, which toggles it first.
    void ClickRow(int row, bool onCheckBox = false) const;
    void PressKey(int qtKey) const;
};

// Creates the tool bar of a dialog at the top of it, as control id.
void CreateToolBar(Window dialog, int id);

// The main window's tool bar: buttons with a 32 x 32 icon and a text, one check group.
class cToolBar : public cControl {
public:
    using cControl::cControl;
    void AddButton(unsigned command, unsigned iconId, const char16_t* text) const;
    void EnableButton(unsigned command, bool enable) const;
    void SetButtonTip(unsigned command, const std::u16string& tip) const;
    std::u16string ButtonTip(unsigned command) const;
    bool IsButtonEnabled(unsigned command) const;
    void CheckButton(unsigned command) const;
    unsigned CheckedButton() const;  // 0 when none
    // Presses a button as the user would: it becomes the checked one and sends its command.
    void Press(unsigned command) const;
    int Height() const;
};

}  // namespace ui
