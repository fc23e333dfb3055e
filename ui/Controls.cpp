/*
 * Carries calls on the dialog layer's control handles over to the Qt widgets behind them, and
 * turns user input on sliders, lists and the tool bar into messages to the dialog. A handle works
 * from m_dialog and m_id: a call looks the widget up and casts it, and a missing control or one of
 * another kind gives a no-op or an empty, zero or -1 result. In the other direction a widget fills
 * a cNotify, or an action makes a command, and SendNow takes it to the dialog. List rows keep
 * their data, image number and state in roles of column 0, and m_filling mutes change notices
 * while the program fills the list. Set a list's image size before adding art images, and add the
 * images before the rows that show them.
 */
#include "ui/Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

#include "core/Log.h"
#include "core/TextBuffer.h"
#include "imaging/Bitmap.h"
#include "imaging/Png.h"
#include "resources/StringIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "resources/dialogs/Templates.h"
#include "ui/Art.h"
#include "ui/Backend.h"
#include "ui/ControlWidgets.h"

namespace ui {

using namespace backend;

namespace {

// Converts 1, 4, 8, 24 and 32 bit bitmaps into one 32-bit form, pixel by pixel. A null image is
// the only sign of failure: callers test isNull().
QImage ToQImage(const imaging::cBitmap& bitmap) {
    const int width = static_cast<int>(bitmap.m_width), height = static_cast<int>(bitmap.m_height);
    // The product is taken in size_t, so that a large stride times a large height does not wrap in
    // 32 bits and pass the test with too small a pixel buffer.
    if (width <= 0 || height <= 0 || bitmap.m_pixels.size() < size_t{bitmap.m_stride} * bitmap.m_height)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const unsigned bits = bitmap.m_bitsPerPixel;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.Row(static_cast<uint32_t>(y));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (bits == 32) {
                // The bytes lie in the order blue, green, red, alpha, hence the indexes 2, 1, 0,
                // 3.
                const uint8_t* p = row + x * 4;
                out[x] = qRgba(p[2], p[1], p[0], p[3]);
            } else if (bits == 24) {
                const uint8_t* p = row + x * 3;
                out[x] = qRgb(p[2], p[1], p[0]);
            } else if (bits == 8 || bits == 4 || bits == 1) {
                // Packed pixels start at the high end of a byte. With 4 bits, x = 5 reads byte 2
                // unshifted, its low half; with 1 bit, x = 10 reads byte 1 shifted right by 5.
                unsigned index;
                if (bits == 8)
                    index = row[x];
                else if (bits == 4)
                    index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                else
                    index = (row[x / 8] >> (7 - x % 8)) & 1;
                // A palette may be shorter than the depth allows; an index past its end is drawn
                // black instead of reading beyond the entries.
                if (index < bitmap.m_palette.size()) {
                    const imaging::cPaletteEntry& e = bitmap.m_palette[index];
                    out[x] = qRgb(e.m_red, e.m_green, e.m_blue);
                } else {
                    out[x] = qRgb(0, 0, 0);
                }
            } else {
                // Any other depth is refused at the first pixel, so no half-filled image gets out.
                return {};
            }
        }
    }
    return image;
}

// Finds a control as one of the layer's own widget classes. These are declared without Q_OBJECT,
// so qobject_cast cannot tell them from their Qt bases; dynamic_cast can. Null when the control is
// missing or of another class.
template <class W>
W* As(Window dialog, int id) {
    return dynamic_cast<W*>(ControlOf(dialog, id));
}

}  // namespace

// --- cControl -----------------------------------------------------------------------------

QWidget* cControl::Widget() const {
    // Looked up afresh on each call and not kept in the handle, so the result must be tested for
    // null every time.
    return ControlOf(m_dialog, m_id);
}

// Tries the widget kinds in turn. QAbstractButton covers push buttons, check boxes and radio
// buttons alike; a combo box answers with its current item, and a widget of no listed kind with an
// empty string.
std::u16string cControl::GetText() const {
    QWidget* w = Widget();
    if (auto* label = qobject_cast<QLabel*>(w)) return FromQString(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return FromQString(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return FromQString(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return FromQString(combo->currentText());
    return {};
}

// Null counts as empty text. Unlike GetText there is no branch for combo boxes: their text is
// changed through the selection.
void cControl::SetText(const char16_t* text) const {
    QWidget* w = Widget();
    QString value = ToQString(text ? text : u"");
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(value);
        // The new text may be wider than the one the button was laid out for.
        RefitButton(button);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(value);
}

void cControl::Enable(bool enable) const {
    if (QWidget* w = Widget()) w->setEnabled(enable);
}
bool cControl::IsEnabled() const {
    QWidget* w = Widget();
    return w && w->isEnabled();
}
void cControl::Show(bool show) const {
    if (QWidget* w = Widget()) w->setVisible(show);
}
bool cControl::IsVisible() const {
    QWidget* w = Widget();
    // isHidden() tells whether the control itself was hidden. isVisible() would also be false for
    // a control whose dialog is not on the screen yet.
    return w && !w->isHidden();
}
cRect cControl::Rect() const {
    QWidget* w = Widget();
    if (!w) return {};
    QRect r = w->geometry();
    // right and bottom are exclusive, so that right - left is the width. QRect::right() is one
    // less: for left 10 and width 50 it gives 59, where this gives 60.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
void cControl::Move(int x, int y) const {
    if (QWidget* w = Widget()) w->move(x, y);
}
void cControl::Resize(int width, int height) const {
    if (QWidget* w = Widget()) w->resize(width, height);
}
int cControl::NeededWidth() const {
    QWidget* w = Widget();
    // The width Qt asks for with the present text and font, whatever the control's actual width
    // is.
    return w ? w->sizeHint().width() : 0;
}
void cControl::Raise() const {
    if (QWidget* w = Widget()) w->raise();
}
void cControl::Focus() const {
    if (QWidget* w = Widget()) w->setFocus();
}

// --- cStatic ------------------------------------------------------------------------------

namespace {
// Shows a pixmap on a label and makes the label its size. A null pixmap is refused, so a failed
// load leaves the former picture standing.
bool SetPixmap(QWidget* w, const QPixmap& pixmap) {
    auto* label = qobject_cast<QLabel*>(w);
    if (!label || pixmap.isNull()) return false;
    label->setPixmap(pixmap);
    // A pixmap counts device pixels and a widget logical ones: 64 pixels at a ratio of 2 make a
    // label 32 wide.
    label->resize(pixmap.size() / pixmap.devicePixelRatio());
    return true;
}
}  // namespace

bool cStatic::SetArt(unsigned resourceId) const {
    QWidget* w = Widget();
    return w && SetPixmap(w, ArtBitmap(resourceId, w->size()));
}

bool cStatic::SetArtStretched(unsigned resourceId) const {
    // Read before SetArt, which resizes the label to the picture; the place from the template
    // would be lost afterwards.
    const cRect place = Rect();
    const bool shown = SetArt(resourceId);
    if (auto* label = qobject_cast<QLabel*>(Widget())) {
        // With scaled contents the picture follows the label's size, so putting the old size back
        // stretches or shrinks it to the original place.
        label->setScaledContents(true);
        label->resize(place.right - place.left, place.bottom - place.top);
    }
    return shown;
}

bool cStatic::SetPng(unsigned pngId) const {
    // The decoder goes through init, load, decode and bitmap creation, each step needing the one
    // before. The steps are chained without early returns so that PNG_Free runs on every path.
    imaging::cPngDecoder png;
    imaging::PNG_Init(png);
    bool ok = false;
    if (!imaging::PNG_LoadResource(png, pngId)) {
        core::Log(u"PNG_LoadResource() failed");
    } else if (!imaging::PNG_Decode(png)) {
        core::Log(u"PNG_Decode() failed");
    } else if (imaging::BitmapPtr bitmap = imaging::PNG_CreateBitmap(png)) {
        ok = SetBitmap(*bitmap);
    } else {
        core::Log(u"PNG_Decode() failed");
    }
    imaging::PNG_Free(png);
    return ok;
}

bool cStatic::SetBitmap(const imaging::cBitmap& bitmap) const {
    QImage image = ToQImage(bitmap);
    // An unsupported or incomplete bitmap leaves the label as it was and gives false.
    return !image.isNull() && SetPixmap(Widget(), QPixmap::fromImage(image));
}

void cStatic::ClearImage() const {
    // A null pixmap goes straight to the label here because SetPixmap would refuse it. The label
    // keeps its size, and HasImage then answers false.
    if (auto* label = qobject_cast<QLabel*>(Widget())) label->setPixmap(QPixmap());
}

bool cStatic::HasImage() const {
    auto* label = qobject_cast<QLabel*>(Widget());
    return label && !label->pixmap().isNull();
}

// --- cButton ------------------------------------------------------------------------------

namespace backend {

QString IconTip(unsigned iconId) {
    struct cTip {
        unsigned icon;
        unsigned text;
    };
    static const cTip kTips[] = {
        {IDI_MEDIA_ADD, IDS_TIP_ADD},
        {IDI_MEDIA_REMOVE, IDS_TIP_REMOVE},
        {IDI_MEDIA_DROPBOX, IDS_TIP_DROPBOX},  // the Music page's dropbox icon too
        {IDI_MOVIE_PLAY, IDS_TIP_PLAY},
    };
    for (const cTip& tip : kTips)
        if (tip.icon == iconId) {
            core::cTextBuffer text(128);
            return ToQString(text.LoadString(tip.text));
        }
    // An empty tip, which SetIcon passes on and which thereby clears an earlier one.
    return {};
}

}  // namespace backend

// The text is looked at just once, here: set a button's text before its icon, or the button keeps
// the tip meant for one without words.
void cButton::SetIcon(unsigned iconId) const {
    if (auto* button = qobject_cast<QAbstractButton*>(Widget())) {
        button->setIcon(QIcon(ArtIcon(iconId, 16)));
        button->setIconSize(QSize(16, 16));
        // A button with nothing but a picture says in words what it does.
        if (button->text().isEmpty()) button->setToolTip(IconTip(iconId));
    }
}

void cButton::Check(bool checked) const {
    // setChecked() does not emit clicked(), so code that waits for a click is not run when the
    // program sets the box.
    if (auto* button = qobject_cast<QAbstractButton*>(Widget())) button->setChecked(checked);
}

bool cButton::IsChecked() const {
    auto* button = qobject_cast<QAbstractButton*>(Widget());
    return button && button->isChecked();
}

void cButton::Click() const {
    auto* button = qobject_cast<QAbstractButton*>(Widget());
    // Acts as a user could: a button that is disabled or not on the screen ignores it. click()
    // also toggles a check box before its handlers run.
    if (button && button->isEnabled() && button->isVisible()) button->click();
}

// --- cCombo -------------------------------------------------------------------------------

int cCombo::AddString(const char16_t* text) const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo) return -1;
    combo->addItem(ToQString(text));
    // Items are appended, so the new one's index is the count less one.
    return combo->count() - 1;
}
void cCombo::Clear() const {
    if (auto* combo = qobject_cast<QComboBox*>(Widget())) combo->clear();
}
int cCombo::Count() const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    return combo ? combo->count() : 0;
}
int cCombo::GetSelection() const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    return combo ? combo->currentIndex() : -1;
}
void cCombo::SetSelection(int index) const {
    if (auto* combo = qobject_cast<QComboBox*>(Widget()))
        combo->setCurrentIndex(index < combo->count() ? index : -1);
}
std::u16string cCombo::ItemText(int index) const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    return combo && index >= 0 && index < combo->count() ? FromQString(combo->itemText(index))
                                                         : std::u16string();
}
// Picks an item as the user would, in contrast to SetSelection: out-of-range indexes and disabled
// boxes are ignored, and activated() is emitted, which setCurrentIndex() alone does not do.
void cCombo::Pick(int index) const {
    auto* combo = qobject_cast<QComboBox*>(Widget());
    if (!combo || !combo->isEnabled() || index < 0 || index >= combo->count()) return;
    // Comes before the signal, so that a handler asking for the selection gets the new one.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void cEdit::SetReadOnly(bool readOnly) const {
    if (auto* edit = qobject_cast<QLineEdit*>(Widget())) edit->setReadOnly(readOnly);
}

// --- cProgress ----------------------------------------------------------------------------

void cProgress::SetRange(int minimum, int maximum) const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    if (!bar) return;
    bar->m_minimum = minimum;
    // Keeps the maximum at or above the minimum, which std::clamp in SetPos requires. A range of
    // 10 to 5 becomes 10 to 10.
    bar->m_maximum = std::max(minimum, maximum);
    // During a marquee the bar itself must stay at 0 to 0, so the range is only remembered and
    // SetMarquee(false) applies it.
    if (!bar->m_marquee) bar->setRange(bar->m_minimum, bar->m_maximum);
}
void cProgress::SetPos(int position) const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    if (!bar) return;
    // Clamped to the range in force, so set the range first: with 0 to 100, position 130 is stored
    // as 100. GetPos reads this stored value, which stays right during a marquee.
    bar->m_position = std::clamp(position, bar->m_minimum, bar->m_maximum);
    if (!bar->m_marquee) bar->setValue(bar->m_position);
}
int cProgress::GetPos() const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    return bar ? bar->m_position : 0;
}
int cProgress::GetMaximum() const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    return bar ? bar->m_maximum : 0;
}
void cProgress::SetMarquee(bool on) const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    // Repeated calls end here, so a running marquee is not started over.
    if (!bar || bar->m_marquee == on) return;
    bar->m_marquee = on;
    if (on) {
        bar->setRange(0, 0);  // Qt's busy indicator
    } else {
        // The switch to 0 to 0 can reset the bar's own value, so range and position both come back
        // from the remembered members, including changes made during the marquee.
        bar->setRange(bar->m_minimum, bar->m_maximum);
        bar->setValue(bar->m_position);
    }
}
bool cProgress::IsMarquee() const {
    auto* bar = As<cProgressWidget>(m_dialog, m_id);
    return bar && bar->m_marquee;
}

// --- cTrackbar ----------------------------------------------------------------------------

void cTrackbar::SetRange(int minimum, int maximum) const {
    if (auto* s = As<cSliderWidget>(m_dialog, m_id)) s->setRange(minimum, maximum);
}
void cTrackbar::SetPos(int position) const {
    // Moves the thumb without sending NM_RELEASEDCAPTURE; Release does both.
    if (auto* s = As<cSliderWidget>(m_dialog, m_id)) s->setValue(position);
}
int cTrackbar::GetPos() const {
    auto* s = As<cSliderWidget>(m_dialog, m_id);
    return s ? s->value() : 0;
}
// Stands for the user letting go of the thumb at a position. The value is set before the notice,
// so that a handler calling GetPos reads the new one.
void cTrackbar::Release(int position) const {
    auto* s = As<cSliderWidget>(m_dialog, m_id);
    if (!s || !s->isEnabled()) return;
    s->setValue(position);
    s->NotifyRelease();
}

namespace backend {

cSliderWidget::cSliderWidget(Window dialog, int id, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_dialog(dialog), m_id(id) {}

void cSliderWidget::NotifyRelease() {
    // Lives on the stack and travels as a pointer in the LParam, so it has to be handled before
    // this function returns: a posted message would arrive with a dangling pointer.
    cNotify notify;
    notify.from = m_dialog;
    notify.id = m_id;
    notify.code = NM_RELEASEDCAPTURE;
    SendNow(m_dialog, WM_NOTIFY, WParam(m_id), reinterpret_cast<LParam>(&notify));
}
void cSliderWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first and finishes the drag, so the dialog is told of a settled value.
    QSlider::mouseReleaseEvent(event);
    NotifyRelease();
}
void cSliderWidget::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    // A held key yields a stream of releases marked as auto-repeat. Only the real one counts, so
    // the dialog hears once per key stroke, not once per step.
    if (!event->isAutoRepeat()) NotifyRelease();
}

// --- list view ----------------------------------------------------------------------------

cListWidget::cListWidget(Window dialog, int id, uint32_t style, QWidget* parent)
    : QTreeWidget(parent), m_dialog(dialog), m_id(id) {
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    // Qt's list starts with one column, which AddColumn hands to the first title.
    setColumnCount(1);
    setHeaderHidden(style & resources::LVS_NOCOLUMNHEADER);
    setSelectionMode((style & resources::LVS_SINGLESEL) ? SingleSelection : ExtendedSelection);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    // Qt emits this signal for a change of text, icon, flags or any role, not just for a tick.
    // Only column 0 holds the check box, so other columns are dropped, and m_filling drops what
    // the program itself is writing.
    connect(this, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int column) {
        if (m_filling || column != 0) return;
        Notify(LVN_ITEMCHANGED, indexOfTopLevelItem(item), QPoint());
    });
}

// Sends one list notice to the dialog. A row of -1 means no row, the point is in the viewport's
// coordinates, and key matters only for LVN_KEYDOWN.
void cListWidget::Notify(int code, int row, QPoint point, int key) {
    cNotify notify;
    notify.from = m_dialog;
    notify.id = m_id;
    notify.code = code;
    notify.item = row;
    notify.x = point.x();
    notify.y = point.y();
    notify.key = key;
    SendNow(m_dialog, WM_NOTIFY, WParam(m_id), reinterpret_cast<LParam>(&notify));
}

void cListWidget::UpdateTileMode() {
    // A tile is drawn wholly within column 0, subitem texts included, so the other columns are
    // hidden but keep their texts. AddColumn calls this again so that a column added later is
    // hidden too.
    for (int c = 1; c < columnCount(); ++c) setColumnHidden(c, m_tiles);
    if (m_tiles) {
        setItemDelegateForColumn(0, new cTileDelegate(this));
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
    } else {
        setItemDelegateForColumn(0, nullptr);
        header()->setSectionResizeMode(0, QHeaderView::Interactive);
    }
    if (m_tiles) setHeaderHidden(true);
}

void cListWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first: by the time of NM_CLICK the selection and a clicked check box are
    // up to date, and LVN_ITEMCHANGED for the tick has already gone out.
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    // A click beside the rows is reported as well, with row -1, so handlers must test the row.
    Notify(event->button() == Qt::LeftButton ? NM_CLICK : NM_RCLICK, item ? indexOfTopLevelItem(item) : -1,
           point);
}

// Qt delivers a further release after the double click, so the dialog can get NM_CLICK, NM_DBLCLK
// and NM_CLICK again for one double click.
void cListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    Notify(NM_DBLCLK, item ? indexOfTopLevelItem(item) : -1, point);
}

void cListWidget::keyPressEvent(QKeyEvent* event) {
    // Sent before the base class acts, so the row is the one that was current when the key went
    // down. The list is still used afterwards, so the handler must not destroy it.
    Notify(LVN_KEYDOWN, currentItem() ? indexOfTopLevelItem(currentItem()) : -1, QPoint(),
           ToKeyCode(event->key()));
    QTreeWidget::keyPressEvent(event);
}

void cTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Text and icon are blanked so that the style paints only the item's ground and selection; the
    // picture and the lines are drawn by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, m_list);
    QRect r = option.rect.adjusted(4, 4, -4, -4);
    int image = index.data(kRoleImage).toInt();
    // Looked up at each painting, so a picture added later appears in a tile without touching its
    // row. -1, or a number past the end, draws none.
    if (image >= 0 && image < int(m_list->m_images.size())) {
        const QPixmap& pixmap = m_list->m_images[size_t(image)];
        painter->drawPixmap(r.left(), r.top() + (r.height() - pixmap.height()) / 2, pixmap);
    }
    // Measured from the list's image size and not from this picture, so the texts of tiles with
    // narrow pictures or none still line up.
    int left = r.left() + m_list->m_imageSize.width() + 6;
    QTreeWidgetItem* item = m_list->topLevelItem(index.row());
    if (!item) return;
    int lineHeight = option.fontMetrics.height();
    // Centres a block of three lines even when the list has fewer columns. In 60 pixels with lines
    // of 16 it starts 6 below the top.
    int top = r.top() + (r.height() - 3 * lineHeight) / 2;
    painter->save();
    for (int line = 0; line < 3 && line < m_list->columnCount(); ++line) {
        // The first line keeps the pen it finds; the subitems take the fainter placeholder colour.
        // The save and restore around the loop keep that pen from reaching the next item.
        if (line > 0) painter->setPen(option.palette.color(QPalette::PlaceholderText));
        QRect lineRect(left, top + line * lineHeight, r.right() - left, lineHeight);
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(item->text(line), Qt::ElideRight, lineRect.width()));
    }
    painter->restore();
}

QSize cTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The 8 pixels are the margins of 4 that paint() takes off above and below. A picture 38 high
    // beside lines of 15 gives max(38, 45) + 8 = 53.
    return QSize(m_list->m_imageSize.width() + 200,
                 std::max(m_list->m_imageSize.height(), 3 * option.fontMetrics.height()) + 8);
}

}  // namespace backend

namespace {
cListWidget* List(Window dialog, int id) {
    return As<cListWidget>(dialog, id);
}
// The top-level item of a row, or null for a missing list, a negative row or one past the end. An
// item that is not null proves that the list exists, which is why callers test only the item.
QTreeWidgetItem* Row(Window dialog, int id, int row) {
    cListWidget* list = List(dialog, id);
    return list && row >= 0 ? list->topLevelItem(row) : nullptr;
}
// Mutes LVN_ITEMCHANGED for the scope it lives in. It puts back the former value instead of false,
// so that a nested guard does not end the outer one early. The list must not be null and must
// outlive the guard.
struct cFilling {
    explicit cFilling(cListWidget* list) : m_list(list), m_was(list->m_filling) { list->m_filling = true; }
    ~cFilling() { m_list->m_filling = m_was; }
    cListWidget* m_list;
    bool m_was;
};
// Derives a row's icon from its stored image number. The icon is set at this moment: in a plain
// list, a picture added later under that number shows only when this runs again. Tiles get no
// icon, as their delegate paints the picture.
void ShowImage(cListWidget* list, QTreeWidgetItem* item) {
    int image = item->data(0, kRoleImage).toInt();
    if (!list->m_tiles && image >= 0 && image < int(list->m_images.size()))
        item->setIcon(0, QIcon(list->m_images[size_t(image)]));
    else
        item->setIcon(0, QIcon());
}

// Column widths are pixels of a list laid out with a dialog font 6 pixels wide on average, the
// width the program's columns were chosen for, so that together they fill the list. They are
// scaled to this dialog font's width, as the list itself is.
int ScaledColumnWidth(int width) {
    // A horizontal dialog unit is a quarter of the average character width, so width * 2 units / 3
    // equals width * average / 6. With an average of 6, 150 stays 150; with 8 it becomes 300
    // units, 600 pixels, then 200. Zero and negative widths pass unchanged.
    return width > 0 ? UnitsToPixelsX(width * 2) / 3 : width;
}

// A first column that holds a check box and an image needs room for both side by side; the
// style's indicator may be wider than the 16-pixel state image the widths were chosen for.
void FitFirstColumn(cListWidget* list) {
    // Without check boxes there is nothing to make room for, and in tile mode the column is
    // stretched anyway.
    if (!list->m_checkBoxes || list->m_tiles || list->columnCount() < 1) return;
    const int width = list->columnWidth(0);
    if (width <= 0) return;
    QStyle* style = list->style();
    const int need = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) +
                     list->m_imageSize.width() +
                     4 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list);
    // Only ever widens. With an indicator of 20, images of 16 and a margin of 3, the need is 48: a
    // column of 42 grows and one of 60 stays.
    if (width < need) list->setColumnWidth(0, need);
}
}  // namespace

void cListView::SetCheckBoxes(bool on) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return;
    cFilling filling(list);
    list->m_checkBoxes = on;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (on) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Rows inserted before the check boxes came take their tick from the stored state,
            // where 2 means ticked.
            item->setCheckState(0, item->data(0, kRoleState).toInt() == 2 ? Qt::Checked : Qt::Unchecked);
        } else {
            // An empty value takes the box away; Qt::Unchecked would leave an empty box standing.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
    FitFirstColumn(list);
}

void cListView::SetTileView(bool on) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return;
    // Set first, since both UpdateTileMode and ShowImage decide by it.
    list->m_tiles = on;
    list->UpdateTileMode();
    for (int i = 0; i < list->topLevelItemCount(); ++i) ShowImage(list, list->topLevelItem(i));
}

// The number of columns added is kept in a property because Qt's count is already 1 on a fresh
// list. The first call finds 0 and reuses the standing column; the second finds 1, which is not
// below the count of 1, so the list grows to 2.
void cListView::AddColumn(const char16_t* title, int width) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return;
    // A fresh list has one unnamed column standing by; the first column added takes it.
    int column = list->property("corvaneColumns").toInt();
    list->setProperty("corvaneColumns", column + 1);
    if (column >= list->columnCount()) list->setColumnCount(column + 1);
    list->headerItem()->setText(column, ToQString(title));
    list->setColumnWidth(column, ScaledColumnWidth(width));
    list->UpdateTileMode();
    FitFirstColumn(list);
}

int cListView::ColumnCount() const {
    cListWidget* list = List(m_dialog, m_id);
    // Counts the columns given by AddColumn, so a fresh list answers 0 although Qt reports 1.
    return list ? list->property("corvaneColumns").toInt() : 0;
}

void cListView::SetImageSize(int width, int height) const {
    if (cListWidget* list = List(m_dialog, m_id)) {
        list->m_imageSize = QSize(width, height);
        list->setIconSize(list->m_imageSize);
        // Larger images may no longer fit beside the check box.
        FitFirstColumn(list);
    }
}

int cListView::AddImage(const imaging::cBitmap& bitmap) const {
    cListWidget* list = List(m_dialog, m_id);
    QImage image = ToQImage(bitmap);
    // Nothing is added on failure, so the numbers already handed out stay valid. -1 can be given
    // to a row as it is and means no picture.
    if (!list || image.isNull()) return -1;
    list->m_images.push_back(QPixmap::fromImage(image));
    return int(list->m_images.size()) - 1;
}

int cListView::AddArtImage(unsigned resourceId) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return -1;
    // Fetched at the image width set at this time, so SetImageSize has to come first; a later
    // change does not fetch it again.
    list->m_images.push_back(ArtIcon(resourceId, list->m_imageSize.width()));
    return int(list->m_images.size()) - 1;
}

void cListView::ClearImages() const {
    // Numbering starts again at 0, while rows keep their old image numbers. Those then mean
    // whatever pictures are added next.
    if (cListWidget* list = List(m_dialog, m_id)) list->m_images.clear();
}

// Inserts a row and returns where it really went, or -1 without a list. The other columns are
// filled with SetSubItem under the returned index.
int cListView::InsertRow(int index, const char16_t* text, intptr_t data, int image) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return -1;
    cFilling filling(list);
    auto* item = new QTreeWidgetItem();
    item->setText(0, ToQString(text));
    item->setData(0, kRoleData, QVariant::fromValue<qlonglong>(data));
    item->setData(0, kRoleImage, image);
    // State 1 is unticked and 2 ticked, the numbering that SetChecked and IsChecked rely on.
    item->setData(0, kRoleState, 1);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (list->m_checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    int count = list->topLevelItemCount();
    // A position outside the list appends: with 3 rows, both -1 and 10 become 3.
    if (index < 0 || index > count) index = count;
    list->insertTopLevelItem(index, item);
    // The item is in the tree by now, so setting its icon emits itemChanged; the guard above keeps
    // that from the dialog.
    ShowImage(list, item);
    return index;
}

void cListView::SetSubItem(int row, int column, const char16_t* text) const {
    cListWidget* list = List(m_dialog, m_id);
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (!item || column < 0) return;
    cFilling filling(list);
    // Widens Qt's own count only. The number kept by AddColumn is untouched, so a column titled
    // later still takes its turn.
    if (column >= list->columnCount()) list->setColumnCount(column + 1);
    item->setText(column, ToQString(text));
}

std::u16string cListView::GetSubItem(int row, int column) const {
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    return item && column >= 0 ? FromQString(item->text(column)) : std::u16string();
}

void cListView::SetSubItemTip(int row, int column, const char16_t* text) const {
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (item && column >= 0) item->setToolTip(column, ToQString(text));
}

std::u16string cListView::GetSubItemTip(int row, int column) const {
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    return item && column >= 0 ? FromQString(item->toolTip(column)) : std::u16string();
}

void cListView::DeleteRow(int row) const {
    cListWidget* list = List(m_dialog, m_id);
    // takeTopLevelItem() hands the item over to the caller, so it is deleted here. The rows below
    // move up by one: delete several from the bottom upwards.
    if (list && row >= 0 && row < list->topLevelItemCount()) delete list->takeTopLevelItem(row);
}

void cListView::DeleteAll() const {
    // Removes the rows only; columns, titles and images stay for the next filling.
    if (cListWidget* list = List(m_dialog, m_id)) list->clear();
}

int cListView::Count() const {
    cListWidget* list = List(m_dialog, m_id);
    return list ? list->topLevelItemCount() : 0;
}

intptr_t cListView::GetData(int row) const {
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    // A missing row gives 0, which may just as well be stored data, such as the index of a first
    // entry. Check the row against Count() where that matters.
    return item ? static_cast<intptr_t>(item->data(0, kRoleData).toLongLong()) : 0;
}

void cListView::SetData(int row, intptr_t data) const {
    if (QTreeWidgetItem* item = Row(m_dialog, m_id, row)) {
        cFilling filling(List(m_dialog, m_id));
        // Kept as a 64-bit number, wide enough for an intptr_t, and read back by GetData and Sort.
        item->setData(0, kRoleData, QVariant::fromValue<qlonglong>(data));
    }
}

void cListView::SetImage(int row, int image) const {
    if (QTreeWidgetItem* item = Row(m_dialog, m_id, row)) {
        cFilling filling(List(m_dialog, m_id));
        item->setData(0, kRoleImage, image);
        ShowImage(List(m_dialog, m_id), item);
    }
}

int cListView::GetImage(int row) const {
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    return item ? item->data(0, kRoleImage).toInt() : -1;
}

void cListView::SetStateImage(int row, int state) const {
    cListWidget* list = List(m_dialog, m_id);
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (!item) return;
    cFilling filling(list);
    // The number is stored even when check boxes are shown, but there only 2 ticks the box; any
    // other state, 5 for instance, shows as unticked.
    item->setData(0, kRoleState, state);
    if (list->m_checkBoxes) item->setCheckState(0, state == 2 ? Qt::Checked : Qt::Unchecked);
}

int cListView::GetStateImage(int row) const {
    cListWidget* list = List(m_dialog, m_id);
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (!item) return 0;
    // The user's click changes the check state and not kRoleState, so with check boxes the box
    // itself is the truth.
    if (list->m_checkBoxes) return item->checkState(0) == Qt::Checked ? 2 : 1;
    return item->data(0, kRoleState).toInt();
}

void cListView::SetChecked(int row, bool checked) const {
    SetStateImage(row, checked ? 2 : 1);
}
bool cListView::IsChecked(int row) const {
    return GetStateImage(row) == 2;
}

int cListView::GetSelection() const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return -1;
    // Where several rows are selected, the topmost one is given.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected()) return i;
    return -1;
}

void cListView::Select(int row) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return;
    // Cleared before the row is looked up, so Select(-1) serves to deselect everything.
    list->clearSelection();
    if (QTreeWidgetItem* item = Row(m_dialog, m_id, row)) {
        item->setSelected(true);
        list->setCurrentItem(item);
    }
}

// Orders rows by their item data, not by their texts: compare gets the data of two rows and the
// parameter, and a negative result puts the first one ahead. Rows that compare equal keep their
// order, so sorting by a second key and then by the main one works.
void cListView::Sort(int (*compare)(intptr_t, intptr_t, intptr_t), intptr_t parameter) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list || !compare) return;
    cFilling filling(list);
    std::vector<QTreeWidgetItem*> items;
    while (list->topLevelItemCount()) items.push_back(list->takeTopLevelItem(0));
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return compare(static_cast<intptr_t>(a->data(0, kRoleData).toLongLong()),
                       static_cast<intptr_t>(b->data(0, kRoleData).toLongLong()), parameter) < 0;
    });
    // The same items go back in, so texts, images and ticks survive, but taking them out has
    // dropped the selection. Row numbers a caller held no longer apply.
    for (QTreeWidgetItem* item : items) list->addTopLevelItem(item);
}

int cListView::HitTest(int x, int y) const {
    cListWidget* list = List(m_dialog, m_id);
    if (!list) return -1;
    QTreeWidgetItem* item = list->itemAt(QPoint(x, y));
    return item ? list->indexOfTopLevelItem(item) : -1;
}

bool cListView::RowCenter(int row, int& x, int& y) const {
    cListWidget* list = List(m_dialog, m_id);
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (!item) return false;
    // Scrolled into view first, since the rectangle of a row out of sight lies outside the
    // viewport and a click there would miss it. For a missing row x and y are left untouched.
    list->scrollToItem(item);
    QRect r = list->visualItemRect(item);
    x = r.center().x();
    y = r.center().y();
    return r.isValid();
}

// Plays a user's click on a row. A tick is changed without the cFilling guard, so LVN_ITEMCHANGED
// goes out as for a real click, and NM_CLICK comes last, when tick and selection are in place.
void cListView::ClickRow(int row, bool onCheckBox) const {
    cListWidget* list = List(m_dialog, m_id);
    QTreeWidgetItem* item = Row(m_dialog, m_id, row);
    if (!list || !item || !list->isEnabled()) return;
    int x = 0, y = 0;
    RowCenter(row, x, y);
    if (onCheckBox && list->m_checkBoxes)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    Select(row);
    list->Notify(NM_CLICK, row, QPoint(x, y));
}

void cListView::PressKey(int qtKey) const {
    if (cListWidget* list = List(m_dialog, m_id)) {
        // Takes a Qt key code and runs the widget's own key handling at once, so the dialog gets
        // LVN_KEYDOWN with the translated code before this returns.
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(list->viewport() ? static_cast<QWidget*>(list) : list, &event);
    }
}

// --- tool bar -----------------------------------------------------------------------------

namespace backend {

cToolBarWidget::cToolBarWidget(Window dialog, QWidget* parent)
    : QToolBar(parent), m_dialog(dialog), m_group(new QActionGroup(this)) {
    // At most one button is down at a time; checking one releases the other.
    m_group->setExclusive(true);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(32, 32));
    setMovable(false);
    setFloatable(false);
    // Seven pages must fit the window's width side by side, as the buttons size to their texts.
    setStyleSheet(
        QStringLiteral("QToolBar { spacing: 0px; padding: 0px; border: 0px; }"
                       "QToolButton { padding: 1px 0px; margin: 0px; }"));
    setContentsMargins(0, 0, 0, 0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    setFont(small);
}

QAction* cToolBarWidget::Find(unsigned command) const {
    for (QAction* action : actions())
        if (action->data().toUInt() == command) return action;
    return nullptr;
}

}  // namespace backend

void CreateToolBar(Window dialog, int id) {
    cWindowRecord* record = Find(dialog);
    // A number already taken is refused, so a second call neither adds another bar nor replaces
    // the entry in the record.
    if (!record || !record->widget || record->controls.count(id)) return;
    auto* bar = new cToolBarWidget(dialog, record->widget);
    bar->setProperty("corvaneId", id);
    bar->move(0, 0);
    // A child created after its parent is on the screen stays hidden until shown explicitly.
    bar->show();
    record->controls[id] = bar;
}

void cToolBar::AddButton(unsigned command, unsigned iconId, const char16_t* text) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    if (!bar) return;
    QAction* action = bar->addAction(QIcon(ArtIcon(iconId, 32)), ToQString(text));
    // The command number is stored with the action; Find uses it to get from a command back to its
    // button.
    action->setData(command);
    action->setCheckable(true);
    bar->m_group->addAction(action);
    // A local copy for the lambda. Using the member would capture this, and the handle may be gone
    // long before the button is pressed.
    Window dialog = m_dialog;
    QObject::connect(action, &QAction::triggered,
                     [=] { SendNow(dialog, WM_COMMAND, MakeWParam(command, BN_CLICKED)); });
    // The bar is placed by hand, so it has to be resized after each button.
    bar->adjustSize();
}

void cToolBar::EnableButton(unsigned command, bool enable) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    if (QAction* action = bar ? bar->Find(command) : nullptr) action->setEnabled(enable);
}

void cToolBar::SetButtonTip(unsigned command, const std::u16string& tip) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    if (QAction* action = bar ? bar->Find(command) : nullptr) action->setToolTip(ToQString(tip));
}

std::u16string cToolBar::ButtonTip(unsigned command) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    QAction* action = bar ? bar->Find(command) : nullptr;
    return action ? FromQString(action->toolTip()) : std::u16string();
}

bool cToolBar::IsButtonEnabled(unsigned command) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    QAction* action = bar ? bar->Find(command) : nullptr;
    return action && action->isEnabled();
}

void cToolBar::CheckButton(unsigned command) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    // setChecked() does not emit triggered(), so the dialog gets no WM_COMMAND; use Press to have
    // the command carried out.
    if (QAction* action = bar ? bar->Find(command) : nullptr) action->setChecked(true);
}

unsigned cToolBar::CheckedButton() const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    QAction* action = bar ? bar->m_group->checkedAction() : nullptr;
    // 0 means that no button is down, so 0 cannot serve as a command number here.
    return action ? action->data().toUInt() : 0;
}

void cToolBar::Press(unsigned command) const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    QAction* action = bar ? bar->Find(command) : nullptr;
    // trigger() marks the button and emits triggered(), which sends the WM_COMMAND connected in
    // AddButton.
    if (action && action->isEnabled()) action->trigger();
}

int cToolBar::Height() const {
    auto* bar = As<cToolBarWidget>(m_dialog, m_id);
    // The height the bar asks for with its present buttons, which does not depend on its current
    // size.
    return bar ? bar->sizeHint().height() : 0;
}

}  // namespace ui
