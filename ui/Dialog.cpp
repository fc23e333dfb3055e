/*
 * Turns dialog templates into Qt widgets and drives them with window messages. BuildDialog makes
 * and registers the widget and its controls; StartDialog then sends the opening messages, applies
 * the looks and lets FitDialog make room for the texts. Messages that reach a dialog object pass
 * through HandleMessage, which unpacks them for the overridable handlers. The functions that
 * create dialogs move themselves to the window thread. A handler may destroy its own window, so
 * records are looked up again by handle after messages have been sent.
 */
#include "ui/Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Config.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "ui/Art.h"
#include "ui/Backend.h"
#include "ui/ControlWidgets.h"
#include "ui/LanguageTexts.h"

namespace ui {

using namespace backend;
using namespace resources;

bool iDialog::OnClose() {
    DestroyWindow(m_window);
    return false;
}

// Forgets the handle. An override that still needs m_window, to store the window's place for
// instance, must use it before it calls this one.
bool iDialog::OnDestroy() {
    m_window = 0;
    return false;
}

bool iDialog::OnCommand(int, int, Window) {
    return false;
}
LResult iDialog::OnNotify(int, const cNotify*) {
    return 0;
}
bool iDialog::OnTimer(unsigned) {
    return false;
}
bool iDialog::OnActivate(int, Window) {
    return false;
}
bool iDialog::OnOwnerActivated() {
    return false;
}
bool iDialog::OnDropFiles(const cDropFiles*) {
    return false;
}
bool iDialog::OnSyncState(bool) {
    return false;
}
bool iDialog::OnSizing(int, cRect*) {
    return false;
}
LResult iDialog::OnCtlColorStatic(cStaticLook*, int) {
    return 0;
}

// Handlers that return bool answer 1 or 0, while OnNotify and OnCtlColorStatic return their own
// result. Pointers packed into w or l stay the sender's: StartDialog passes a look from its own
// stack, so a handler must not keep one.
LResult iDialog::HandleMessage(Window, unsigned message, WParam w, LParam l) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(l) ? 1 : 0;
        case WM_CLOSE:
            return OnClose() ? 1 : 0;
        case WM_DESTROY:
            return OnDestroy() ? 1 : 0;
        case WM_COMMAND:
            // The low word holds the control's id and the high word the notification code, as the
            // connections in MakeControl pack them.
            return OnCommand(int(HighWord(w)), int(LowWord(w)), Window(l)) ? 1 : 0;
        case WM_NOTIFY:
            return OnNotify(int(w), reinterpret_cast<const cNotify*>(l));
        case WM_TIMER:
            return OnTimer(unsigned(w)) ? 1 : 0;
        case WM_ACTIVATE:
            return OnActivate(int(LowWord(w)), Window(l)) ? 1 : 0;
        case UM_OWNER_ACTIVATED:
            return OnOwnerActivated() ? 1 : 0;
        case WM_DROPFILES:
            return OnDropFiles(reinterpret_cast<const cDropFiles*>(w)) ? 1 : 0;
        case UM_SYNC_STATE:
            return OnSyncState(l != 0) ? 1 : 0;
        case WM_SIZING:
            return OnSizing(int(w), reinterpret_cast<cRect*>(l)) ? 1 : 0;
        case WM_CTLCOLORSTATIC:
            return OnCtlColorStatic(reinterpret_cast<cStaticLook*>(w), int(l));
        default:
            return 0;
    }
}

// The list ends at the first 0, and a null list adds nothing. A string that fails to load is
// skipped and the later ones move up, so an entry's index in the combo need not be its index in
// stringIds.
void iDialog::FillComboFromStrings(int id, const unsigned* stringIds) {
    cCombo combo = Combo(id);
    for (; stringIds && *stringIds; ++stringIds) {
        core::cTextBuffer text(64);
        if (text.LoadString(*stringIds)) combo.AddString(text.Text());
    }
}

// Only ever sets the check mark: a setting that is off leaves the box in the state it already has.
void iDialog::CheckIfConfigSet(const char16_t* key, int section, int id) {
    if (core::cConfig::Instance()->GetBool(key, static_cast<core::ConfigSection>(section), true))
        Button(id).Check(true);
}

void iDialog::CheckIfConfigSet(const core::tSetting<bool>& setting, int id) {
    if (setting.Get()) Button(id).Check(true);
}

namespace backend {

// Scales with rounding to the nearest pixel. With a 16-pixel desktop font a look of 15 becomes (15
// * 16 + 5) / 11 = 22; with a font of 11 pixels or less it stays 15.
int ScaledFontPixels(int pixels) {
    // The looks' pixel sizes were chosen beside an 8-point dialog font (11 pixels at 96 dots
    // per inch); a larger desktop font makes them larger in step.
    constexpr int kReferencePixels = 11;
    // QFontInfo reports the pixels really used; QFont::pixelSize() is -1 for a font set in points.
    const int font = QFontInfo(QApplication::font()).pixelSize();
    return font > kReferencePixels ? (pixels * font + kReferencePixels / 2) / kReferencePixels : pixels;
}

// Applies the filled-in fields of a look and leaves the widget's own font and colours where a
// field is zero or false. background is true for the dialog itself and false for a static on it.
void ApplyLook(QWidget* widget, const cStaticLook& look, bool background) {
    if (look.fontHeight || look.fontWeight) {
        QFont font = widget->font();
        if (look.fontHeight) font.setPixelSize(ScaledFontPixels(look.fontHeight));
        if (look.fontWeight) font.setWeight(look.fontWeight >= 700 ? QFont::Bold : QFont::Normal);
        font.setStyleStrategy(look.antialiased ? QFont::PreferAntialias : QFont::PreferDefault);
        widget->setFont(font);
        // A static given a font taller than its box (a bold title) grows to hold one line of it,
        // rather than losing the line's foot.
        const int lineHeight = QFontMetrics(font).height();
        if (!background && widget->height() < lineHeight) widget->resize(widget->width(), lineHeight);
    }
    QPalette palette = widget->palette();
    // Colours are 0xRRGGBB, so 0xFF8000 is red 255, green 128, blue 0. This is the reverse of the
    // byte order of a Windows COLORREF.
    auto colour = [](uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
    if (look.hasTextColor) {
        palette.setColor(QPalette::WindowText, colour(look.textColor));
        // A dialog's own colours reach its buttons too, so that they read on its background.
        if (background) palette.setColor(QPalette::ButtonText, colour(look.textColor));
    }
    // Comes after the text colour, so a muted look wins over an explicit colour.
    if (look.muted) palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    if (look.hasBackground) {
        palette.setColor(QPalette::Window, colour(look.background));
        palette.setColor(QPalette::Button, colour(look.background));
    }
    widget->setPalette(palette);
    if (background) {
        widget->setAutoFillBackground(look.hasBackground);
    } else {
        // For a static, transparent wins over a background colour: the colour enters the palette
        // but is not filled in.
        widget->setAutoFillBackground(look.hasBackground && !look.transparent);
        widget->setAttribute(Qt::WA_TranslucentBackground, look.transparent);
    }
}

}  // namespace backend

namespace {

// A static's SS_CENTERIMAGE bit: for a text, one line centred in the control's height.
constexpr uint32_t kCenterImage = 0x0200;

// Makes the bare widget for one control and connects its signals; BuildDialog adds text, place,
// state and id. The parent owns the widget. The dialog's handle goes into the connections, so the
// window must be registered before this is called.
QWidget* MakeControl(const cControlTemplate& c, Window dialog, QWidget* parent) {
    const uint32_t style = c.style;
    switch (c.kind) {
        case kControlStatic: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);  // texts may come from outside: never markup
            const bool oneLine = (style & 0x1F) == 0x0C || (style & kCenterImage);
            label->setWordWrap(!oneLine);
            Qt::Alignment align = (style & kCenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
            align |= (style & SS_CENTER)  ? Qt::AlignHCenter
                     : (style & SS_RIGHT) ? Qt::AlignRight
                                          : Qt::AlignLeft;
            label->setAlignment(align);
            return label;
        }
        case kControlPicture: {
            auto* label = new QLabel(parent);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            return label;
        }
        case kControlEtchedLine: {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case kControlButton: {
            auto* button = new QPushButton(parent);
            // Keeps Qt from making a button the default as the focus moves. The template's own
            // default button is noted in a property instead.
            button->setAutoDefault(false);
            button->setProperty("corvaneDefault", (style & 0x0F) == BS_DEFPUSHBUTTON);
            int id = c.id;
            QObject::connect(button, &QPushButton::clicked,
                             [=] { SendNow(dialog, WM_COMMAND, MakeWParam(unsigned(id), BN_CLICKED)); });
            if (c.icon) button->setIcon(QIcon(ArtIcon(c.icon, 16)));
            if (c.icon && !(c.text && *c.text)) button->setToolTip(IconTip(c.icon));
            return button;
        }
        case kControlCheckBox: {
            auto* box = new QCheckBox(parent);
            int id = c.id;
            // clicked comes from the user or from click(), not from setChecked(), so checking a
            // box from code sends no command.
            QObject::connect(box, &QCheckBox::clicked,
                             [=] { SendNow(dialog, WM_COMMAND, MakeWParam(unsigned(id), BN_CLICKED)); });
            return box;
        }
        case kControlCombo: {
            auto* combo = new QComboBox(parent);
            int id = c.id;
            // activated comes only from a choice by the user, also when the same entry is chosen
            // again. Selecting from code therefore stays silent, which currentIndexChanged would
            // not.
            QObject::connect(combo, &QComboBox::activated,
                             [=] { SendNow(dialog, WM_COMMAND, MakeWParam(unsigned(id), CBN_SELCHANGE)); });
            return combo;
        }
        case kControlEdit: {
            auto* edit = new QLineEdit(parent);
            edit->setReadOnly(style & ES_READONLY);
            return edit;
        }
        case kControlProgress: {
            auto* bar = new cProgressWidget(parent);
            bar->setTextVisible(false);
            bar->setRange(0, 100);
            bar->setValue(0);
            return bar;
        }
        case kControlListView:
            return new cListWidget(dialog, c.id, style, parent);
        case kControlTrackbar:
            return new cSliderWidget(dialog, c.id, parent);
        case kControlGroupBox:
            return new QGroupBox(parent);
    }
    // A kind without a case gives null, and BuildDialog then leaves that control out.
    return nullptr;
}

// The templates are laid out in dialog units, which follow the dialog font: the desktop's own,
// at the size the user chose (never below 8 points, the size the templates were drawn for).
// Texts that come out wider or taller than their boxes in that font or in a translation are
// fitted by FitDialog once the dialog has its texts.
void UseDialogFont() {
    // Runs once per process, before the first conversion of dialog units, since a later change of
    // font would give dialogs different scales.
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    QFont font = QApplication::font();
    // pointSizeF() is -1 for a font set in pixels; such a font is left as it is.
    if (font.pointSizeF() > 0 && font.pointSizeF() < 8) {
        font.setPointSizeF(8);
        QApplication::setFont(font);
    }
}

// Builds the widget and its controls and records the window; no message is sent yet.
Window BuildDialog(const cDialogTemplate& t, Window parent, WindowProc proc) {
    UseDialogFont();
    QWidget* parentWidget = WidgetOf(parent);
    const bool child = t.style & WS_CHILD;
    // A child page belongs to the parent widget itself, any other dialog to the parent's top-level
    // window, so a dialog opened from a page is owned by the window around that page.
    auto* widget =
        new cDialogWidget(child ? parentWidget : (parentWidget ? parentWidget->window() : nullptr));
    if (child) {
        widget->setWindowFlags(Qt::Widget);
    } else {
        Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (t.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        // Every window has the size its template gives it: none offers to maximize.
        flags &= ~Qt::WindowMaximizeButtonHint;
        flags |= Qt::MSWindowsFixedSizeDialogHint;
        widget->setWindowFlags(flags);
    }
    const char16_t* caption = core::LanguageDialogText(t.id, 0, 0);
    widget->setWindowTitle(ToQString(caption ? caption : t.caption));
    // Fixes minimum and maximum to the same size. WidenDialog recognises a fixed dialog by this,
    // and FitDialog may replace the size later.
    widget->setFixedSize(UnitsToPixelsX(t.cx), UnitsToPixelsY(t.cy));
    if (child) widget->move(UnitsToPixelsX(t.x), UnitsToPixelsY(t.y));

    auto record = std::make_unique<cWindowRecord>();
    record->parent = parent;
    record->proc = proc;
    record->object = widget;
    record->widget = widget;
    // A pointer, not a copy: StartDialog reads the style again after the messages, so a template
    // passed to CreateDialogIndirectParam must live at least that long.
    record->dialogTemplate = &t;
    // Registered before the controls are made, because their signal connections carry the handle.
    Window window = Register(std::move(record));
    widget->m_window = window;
    cWindowRecord* rec = Find(window);

    int ordinal = 0;
    for (size_t i = 0; i < t.controlCount; ++i) {
        const cControlTemplate& c = t.controls[i];
        QWidget* control = MakeControl(c, window, widget);
        if (!control) continue;
        // Controls with id -1 share that id, so their translations are found by position: the
        // first one made asks for 1, the second for 2. Reordering them in a template swaps their
        // translated texts.
        const char16_t* text = c.id == -1 ? core::LanguageDialogText(t.id, -1, ++ordinal)
                                          : core::LanguageDialogText(t.id, c.id, 0);
        if (!text) text = c.text;
        if (auto* label = qobject_cast<QLabel*>(control); label && c.kind == kControlStatic)
            label->setText(ToQString(text));
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(ToQString(text));
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(ToQString(text));
        else if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->setText(ToQString(text));
        int height = UnitsToPixelsY(c.cy);
        if (c.kind == kControlCombo) height = control->sizeHint().height();  // the template counts the list
        control->setGeometry(UnitsToPixelsX(c.x), UnitsToPixelsY(c.y), UnitsToPixelsX(c.cx), height);
        control->setEnabled(!(c.style & WS_DISABLED));
        control->setVisible(c.style & WS_VISIBLE);
        control->setProperty("corvaneKind", int(c.kind));
        control->setProperty("corvaneId", c.id);
        // Controls with id -1 are not recorded, so they cannot be looked up by id. If an id occurs
        // twice, the later control takes the entry.
        if (c.id != -1) rec->controls[c.id] = control;
    }
    // Centres on the frame of the parent's top-level window, or on the primary screen's free area
    // when there is no parent. A child keeps its template position.
    if (!child && (t.style & DS_CENTER)) {
        QRect area = parentWidget ? parentWidget->window()->frameGeometry()
                                  : QApplication::primaryScreen()->availableGeometry();
        widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
    return window;
}

// --- fitting the texts ----------------------------------------------------------------------

enum class eFit { kNone, kLine, kWrapped, kFixed };

// How a control takes part: a one-line text that may widen (kLine), a wrapped text that may
// grow taller (kWrapped), a control on a row that keeps its width but may move (kFixed).
eFit FitKind(QWidget* control) {
    if (!control->property("corvaneKind").isValid()) return eFit::kNone;
    switch (control->property("corvaneKind").toInt()) {
        case kControlStatic: {
            auto* label = qobject_cast<QLabel*>(control);
            // A label that shows a picture has no text to fit.
            if (!label || !label->pixmap().isNull()) return eFit::kNone;
            // A wrapped text the template gives one line's height is a caption beside its
            // control: it widens rather than breaking into lines.
            if (!label->wordWrap() || label->height() < 2 * label->fontMetrics().lineSpacing())
                return eFit::kLine;
            // A wrapped text with a word wider than its box cannot be helped by more lines:
            // it widens like a one-line text.
            const QFontMetrics metrics = label->fontMetrics();
            // With a box 40 pixels wide, one word of 55 is enough to make the label kLine.
            for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (metrics.horizontalAdvance(word) > label->contentsRect().width()) return eFit::kLine;
            return eFit::kWrapped;
        }
        case kControlButton:
        case kControlCheckBox:
            return eFit::kLine;
        case kControlCombo:
        case kControlEdit:
        case kControlTrackbar:
            return eFit::kFixed;
        default:
            return eFit::kNone;
    }
}

}  // namespace

namespace backend {

// The width at which the text fits on one line, even for a label that wraps. Returns 0 for an
// empty text or another kind of control, which callers take as no demand.
int NeededTextWidth(QWidget* control) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (label->text().isEmpty()) return 0;
        const QMargins m = label->contentsMargins();
        return label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right() +
               2 * label->margin() + 1;
    }
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->text().isEmpty() ? 0 : box->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // The style's minimum width of a push button is not a need of its text.
        QString text = button->text();
        // An ampersand only marks the shortcut letter and takes up no width when drawn.
        text.remove(QLatin1Char('&'));
        if (text.isEmpty()) return 0;
        QStyle* style = button->style();
        int need = button->fontMetrics().horizontalAdvance(text) +
                   2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // Room for the icon and a gap: an icon 16 pixels wide adds 20.
        if (!button->icon().isNull()) need += button->iconSize().width() + 4;
        return need;
    }
    return 0;
}

// Only a wrapped label with text has a height to ask for. The 0 for everything else is never more
// than the present height, so it makes nothing grow.
int NeededTextHeight(QWidget* control) {
    auto* label = qobject_cast<QLabel*>(control);
    if (!label || label->text().isEmpty() || !label->wordWrap()) return 0;
    return label->heightForWidth(label->width());
}

// Enlarges controls and dialog until the texts fit, in three passes: wrapped texts grow downwards,
// rows of one-line controls are spread or packed, then the dialog takes the size that holds the
// result. Heights go first because rows are recognised by their vertical positions. A dialog whose
// texts all fit normally keeps its layout.
void FitDialog(QWidget* dialog) {
    std::vector<QWidget*> controls;
    for (QObject* object : dialog->children())
        if (auto* control = qobject_cast<QWidget*>(object); control && FitKind(control) != eFit::kNone)
            controls.push_back(control);
    const QSize before = dialog->size();
    std::vector<QWidget*> packed;  // placed by the row packing against the final width
    int bottomMargin = before.height(), rightMargin = before.width();
    for (QWidget* c : controls) {
        // QRect's bottom() and right() name the last pixel inside, hence the extra 1. In a dialog
        // 200 high, a control at y 170 and 20 tall has bottom() 189 and leaves a margin of 10.
        bottomMargin = std::min(bottomMargin, before.height() - c->geometry().bottom() - 1);
        rightMargin = std::min(rightMargin, before.width() - c->geometry().right() - 1);
    }
    bottomMargin = std::max(bottomMargin, 0);
    int leftMargin = before.width();
    for (QWidget* c : controls) leftMargin = std::min(leftMargin, c->x());
    leftMargin = std::max(leftMargin, 2);
    // The space kept free at the right edge is the template's own margin held between 2 and 6: a
    // margin of 10 gives 6, one of 4 gives 4, and one of 0 gives 2.
    const int edge = std::max(2, std::min(rightMargin, 6));
    int width = before.width(), height = before.height();

    // Wrapped texts, from the top: one that needs more lines grows, and what lies below it
    // (in the dialog, or in its group) moves down.
    std::vector<QWidget*> wrapped;
    for (QWidget* c : controls)
        if (FitKind(c) == eFit::kWrapped) wrapped.push_back(c);
    // From the top down, so that each text's position is read after the growing texts above have
    // pushed it down.
    std::sort(wrapped.begin(), wrapped.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    for (QWidget* text : wrapped) {
        // A text 26 tall that needs 39 has a delta of 13: it grows by 13, the group around it
        // grows by 13, and what starts below it moves down by 13.
        const int delta = NeededTextHeight(text) - text->height();
        if (delta <= 0) continue;
        const int oldBottom = text->y() + text->height();
        text->resize(text->width(), text->height() + delta);
        for (QObject* object : dialog->children()) {
            auto* other = qobject_cast<QWidget*>(object);
            if (!other || other == text || !other->property("corvaneKind").isValid()) continue;
            // A group box that starts above the text and reaches at least to its foot encloses it
            // and grows. Whatever starts at or below the old foot moves, with one pixel of overlap
            // allowed. What stands beside the text stays. Lists and lines are covered too, since
            // all template controls are visited.
            const QRect r = other->geometry();
            if (other->property("corvaneKind").toInt() == kControlGroupBox && r.top() < text->y() &&
                r.bottom() >= oldBottom - 1)
                other->resize(r.width(), r.height() + delta);
            else if (r.top() >= oldBottom - 1)
                other->move(r.x(), r.y() + delta);
        }
        height += delta;
    }

    // Rows of one-line controls, left to right: a text that needs more room widens, and what
    // follows it on the row moves right; a row that then passes the edge is packed back from
    // the right, keeping its gaps as far as they go.
    std::vector<QWidget*> line;
    for (QWidget* c : controls)
        if (FitKind(c) == eFit::kLine || FitKind(c) == eFit::kFixed) line.push_back(c);
    // Sorted by left edge, so each row collected below runs from left to right and the packing can
    // treat row[k - 1] as the left neighbour.
    std::sort(line.begin(), line.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    std::vector<bool> done(line.size(), false);
    for (size_t i = 0; i < line.size(); ++i) {
        if (done[i]) continue;
        std::vector<QWidget*> row;
        const QRect first = line[i]->geometry();
        for (size_t j = i; j < line.size(); ++j) {
            const QRect r = line[j]->geometry();
            // A control joins the row when it shares at least half the lesser height with the
            // row's first control. Beside a first control on pixels 10 to 29, one 14 tall at y 22
            // shares 8 and joins (16 >= 14); at y 24 it shares 6 and does not.
            const int overlap = std::min(r.bottom(), first.bottom()) - std::max(r.top(), first.top()) + 1;
            if (!done[j] && overlap * 2 >= std::min(r.height(), first.height())) {
                row.push_back(line[j]);
                done[j] = true;
            }
        }
        bool wants = false;
        for (QWidget* c : row) wants |= FitKind(c) == eFit::kLine && NeededTextWidth(c) > c->width();
        // A row whose texts all fit keeps its places, and stays out of packed so that WidenDialog
        // may still move it.
        if (!wants) continue;
        // A text's box may give back room it does not need (down to its text's width) before
        // anything moves left.
        std::vector<int> x, w, least, gap;
        // Per control: x and w are the wanted place and width, least is the width it can shrink
        // to, and gap is the space to its left neighbour, at least 2. Only a text can give up
        // width; fields, combos and trackbars keep theirs.
        for (size_t k = 0; k < row.size(); ++k) {
            const bool text = FitKind(row[k]) == eFit::kLine;
            const int need = text ? NeededTextWidth(row[k]) : 0;
            x.push_back(row[k]->x());
            w.push_back(std::max(row[k]->width(), need));
            least.push_back(text && need > 0 ? need : row[k]->width());
            gap.push_back(k == 0 ? 0 : std::max(2, row[k]->x() - (row[k - 1]->x() + row[k - 1]->width())));
        }
        // Pushes neighbours right. A label at 10 that grows from 50 to 70, followed after a gap of
        // 6 by a field at 66, moves that field to 10 + 70 + 6 = 86.
        for (size_t k = 1; k < row.size(); ++k) x[k] = std::max(x[k], x[k - 1] + w[k - 1] + gap[k]);
        const int limit = width - edge;
        if (x.back() + w.back() > limit) {
            // Makes control k end at right or before it: it first gives up spare width down to
            // least, and moves left only by what is still missing.
            auto fitBefore = [&](size_t k, int right) {
                if (x[k] + w[k] <= right) return;
                w[k] = std::max(least[k], right - x[k]);
                x[k] = std::min(x[k], right - w[k]);
            };
            // Continuing the example with a field 80 wide and a limit of 164: the field would end
            // at 166, so it moves from 86 to 84. The label may then end at 84 - 4 = 80, which it
            // just does. The gap has shrunk from 6 to 4 and the dialog need not widen.
            fitBefore(row.size() - 1, limit);
            for (size_t k = row.size() - 1; k-- > 0;) fitBefore(k, x[k + 1] - std::min(gap[k + 1], 4));
            // Still too wide: the row starts no further left than the dialog's margin, and
            // the dialog widens.
            const int shortfall = std::min(row[0]->x(), leftMargin) - x[0];
            // With a dialog 156 wide and an edge of 6 the limit is 150: the field goes to 70 and
            // the label to -4. If the left margin is 10, the shortfall is 14, the row moves back
            // to 10 and 84, and the dialog becomes 84 + 80 + 6 = 170 wide. Later rows are measured
            // against this new width.
            if (shortfall > 0) {
                for (int& left : x) left += shortfall;
                width = std::max(width, x.back() + w.back() + edge);
            }
        }
        for (size_t k = 0; k < row.size(); ++k) {
            row[k]->setGeometry(x[k], row[k]->y(), w[k], row[k]->height());
            packed.push_back(row[k]);
        }
    }

    // Takes in every fitted control, so the lowest keeps at least the template's bottom margin and
    // the rightmost keeps the edge.
    for (QWidget* c : controls) {
        width = std::max(width, c->geometry().right() + 1 + edge);
        height = std::max(height, c->geometry().bottom() + 1 + bottomMargin);
    }
    if (width != before.width() || height != before.height()) {
        // Taken before the resize, so that a top-level dialog grows evenly around its centre. A
        // child page keeps its top left corner.
        const QPoint centre = dialog->geometry().center();
        // Must come before setFixedSize: WidenDialog works out the difference from the dialog's
        // present width, and would find none afterwards. The packed rows are passed along because
        // they are already placed for the new width.
        WidenDialog(dialog, width, packed);
        dialog->setFixedSize(width, height);
        if (dialog->isWindow()) dialog->move(centre - QPoint(width / 2, height / 2));
    }
}

// Also narrows, when width is less than the present one. From 400 to 450, a list at 10 that is 380
// wide ends within the slack and becomes 430 wide, while a button at 320 that is 70 wide moves to
// 370. Controls named in placed are left alone.
void WidenDialog(QWidget* dialog, int width, const std::vector<QWidget*>& placed) {
    const int dw = width - dialog->width();
    if (dw == 0) return;
    // What reached the old right edge keeps reaching it: what starts in the left half
    // stretches (lists, fields, lines, texts), push buttons and what starts in the right half
    // move along.
    constexpr int kSlack = 12;
    for (QObject* object : dialog->children()) {
        auto* c = qobject_cast<QWidget*>(object);
        // Pages inside the main window keep their own width.
        if (!c || dynamic_cast<cDialogWidget*>(c) ||
            std::find(placed.begin(), placed.end(), c) != placed.end())
            continue;
        const QRect r = c->geometry();
        const QVariant kind = c->property("corvaneKind");
        // A widget without a kind, such as one added outside the template, counts as stretching.
        // Push buttons and combos do not: they keep their width and move.
        const bool stretches = !kind.isValid() || kind.toInt() == kControlListView ||
                               kind.toInt() == kControlEdit || kind.toInt() == kControlEtchedLine ||
                               kind.toInt() == kControlProgress || kind.toInt() == kControlGroupBox ||
                               kind.toInt() == kControlTrackbar || kind.toInt() == kControlPicture ||
                               kind.toInt() == kControlStatic || kind.toInt() == kControlCheckBox;
        // A field that stops short of the edge for a small button beside it stretches too.
        const int reach = stretches && kind.isValid() && kind.toInt() == kControlEdit ? 5 * kSlack : kSlack;
        if (r.right() + 1 < dialog->width() - reach) continue;
        if (stretches && r.left() < dialog->width() / 2)
            c->resize(r.width() + dw, r.height());
        else
            c->move(r.x() + dw, r.y());
    }
    // A dialog of fixed width cannot simply be resized, since its minimum and maximum would hold
    // it; the limits themselves have to change.
    if (dialog->minimumWidth() == dialog->maximumWidth())
        dialog->setFixedWidth(width);
    else
        dialog->resize(width, dialog->height());
}

// Widens one push button when its present text no longer fits, without moving its neighbours. It
// never narrows a button whose text fits, and a null control or another kind of widget is ignored.
void RefitButton(QWidget* control) {
    auto* button = qobject_cast<QPushButton*>(control);
    QWidget* dialog = control ? control->parentWidget() : nullptr;
    if (!button || !dialog) return;
    const int need = NeededTextWidth(button);
    if (need <= button->width()) return;
    // A button in the right half keeps its right edge, one in the left half its left edge.
    const int grown = std::min(need, dialog->width() - 4);
    const QRect r = button->geometry();
    // In a dialog 300 wide, a button at 220 that is 60 wide and needs 90 has its centre in the
    // right half: left becomes 280 - 90 = 190, and the right edge stays at 280.
    int left = r.center().x() > dialog->width() / 2 ? r.right() + 1 - grown : r.left();
    left = std::clamp(left, 2, std::max(2, dialog->width() - 2 - grown));
    button->setGeometry(left, r.y(), grown, r.height());
}

}  // namespace backend

namespace {

// WM_SETFONT (the first message, which binds the object), WM_INITDIALOG, then the look of each
// static, and the window is shown when the template says so.
void StartDialog(Window window, LParam init) {
    SendNow(window, WM_SETFONT);
    SendNow(window, WM_INITDIALOG, 0, init);
    // The handler of WM_INITDIALOG may have closed the window, so the record is fetched only now
    // and checked before its widget is used.
    cWindowRecord* record = Find(window);
    if (!record || record->destroying) return;
    QWidget* widget = record->widget;
    for (QObject* object : widget->children()) {
        auto* control = qobject_cast<QWidget*>(object);
        if (!control) continue;
        int kind = control->property("corvaneKind").toInt();
        if (!control->property("corvaneKind").isValid() ||
            (kind != kControlStatic && kind != kControlPicture))
            continue;
        // A fresh look for each control, so nothing set for one static carries over to the next.
        // It is applied only when the dialog answers with a nonzero result.
        cStaticLook look;
        if (SendNow(window, WM_CTLCOLORSTATIC, reinterpret_cast<WParam>(&look),
                    control->property("corvaneId").toInt()))
            ApplyLook(control, look, false);
    }
    cStaticLook background;
    if (SendNow(window, WM_CTLCOLORDLG, reinterpret_cast<WParam>(&background)))
        ApplyLook(widget, background, true);
    // With the texts and fonts in place: every text gets the room it needs.
    FitDialog(widget);
    if (Find(window) && (record->dialogTemplate->style & WS_VISIBLE)) widget->show();
}

}  // namespace

// Returns 0 for an unknown template, and also when the dialog was destroyed while it was starting.
// Called from another thread, it runs itself on the window thread; the lambda writes to this
// frame's variables, so it relies on RunOnWindowThread waiting for it.
Window CreateDialogParam(unsigned templateId, Window parent, WindowProc proc, LParam init) {
    if (!IsWindowThread()) {
        Window result = 0;
        RunOnWindowThread([&] { result = CreateDialogParam(templateId, parent, proc, init); });
        return result;
    }
    const cDialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return 0;
    Window window = BuildDialog(*t, parent, proc);
    StartDialog(window, init);
    return IsWindow(window) ? window : 0;
}

Window CreateDialogIndirectParam(const cDialogTemplate& t, Window parent, WindowProc proc, LParam init) {
    if (!IsWindowThread()) {
        Window result = 0;
        RunOnWindowThread([&] { result = CreateDialogIndirectParam(t, parent, proc, init); });
        return result;
    }
    Window window = BuildDialog(t, parent, proc);
    StartDialog(window, init);
    return IsWindow(window) ? window : 0;
}

// Runs a modal dialog and returns the code given to EndDialog. The result is -1 when the template
// is unknown, and 0 when the window was destroyed before a code could be read.
int DialogBoxParam(unsigned templateId, Window parent, WindowProc proc, LParam init) {
    if (!IsWindowThread()) {
        int result = -1;
        RunOnWindowThread([&] { result = DialogBoxParam(templateId, parent, proc, init); });
        return result;
    }
    const cDialogTemplate* t = FindDialogTemplate(templateId);
    if (!t) return -1;
    Window window = BuildDialog(*t, parent, proc);
    cWindowRecord* record = Find(window);
    record->widget->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Set before StartDialog, as the dialog may already call EndDialog while it handles
    // WM_INITDIALOG. The loop lives on this stack, so the pointer is cleared before the window is
    // destroyed.
    record->modalLoop = &loop;
    StartDialog(window, init);
    record = Find(window);
    if (!record) return 0;
    record->widget->show();
    // A quit() sent before exec() has no effect on the loop, so a dialog that ended while starting
    // is recognised by its ended flag; otherwise the loop would wait for an end that has already
    // happened.
    if (!record->ended) loop.exec(QEventLoop::DialogExec);
    record = Find(window);
    int code = record ? record->endCode : 0;
    if (record) {
        record->modalLoop = nullptr;
        DestroyWindow(window);
    }
    return code;
}

// Records the code, hides the dialog and stops its loop, but destroys nothing: DialogBoxParam does
// that once the loop returns. A dialog made by CreateDialogParam has no loop, so here it is only
// hidden.
bool EndDialog(Window dialog, int code) {
    cWindowRecord* record = Find(dialog);
    if (!record) return false;
    record->endCode = code;
    record->ended = true;
    if (record->widget) record->widget->hide();
    if (record->modalLoop) record->modalLoop->quit();
    return true;
}

void DragAcceptFiles(Window dialog, bool accept) {
    if (auto* widget = static_cast<cDialogWidget*>(WidgetOf(dialog))) {
        widget->m_acceptFiles = accept;
        // Without this Qt delivers no drag or drop events to the widget.
        widget->setAcceptDrops(accept);
    }
}

void SetWindowIcon(Window dialog, unsigned iconId) {
    if (QWidget* widget = WidgetOf(dialog)) widget->setWindowIcon(QIcon(ArtIcon(iconId, 16)));
}

void SetDialogWidth(Window dialog, int width) {
    if (QWidget* widget = WidgetOf(dialog)) WidenDialog(widget, width);
}

// Gives a static the height its text needs, by at most maxMoreLines lines, and makes the dialog
// taller by as much. A label 26 high that needs 65, with lines of 13 and a maximum of 2, grows by
// min(39, 26) = 26, and the direct children that start at or below its old foot move down by 26.
void GrowTextDown(Window dialog, int staticId, int maxMoreLines) {
    QWidget* box = WidgetOf(dialog);
    auto* label = qobject_cast<QLabel*>(ControlOf(dialog, staticId));
    if (!box || !label) return;
    const int grow = std::min(label->heightForWidth(label->width()) - label->height(),
                              maxMoreLines * label->fontMetrics().lineSpacing());
    if (grow <= 0) return;
    const int below = label->y() + label->height();
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != label && child->y() >= below) child->move(child->x(), child->y() + grow);
    label->resize(label->width(), label->height() + grow);
    box->setFixedSize(box->width(), box->height() + grow);
}

// Packs the first four characters, lowercased and cut to their low byte, into the key in memory
// order, with zeros after a shorter text. A null text gives 0. Texts alike in their first four
// characters get the same key, as "Photos" and "photo" do. The key's numeric order depends on the
// machine's byte order, so keys are to be compared with CompareSortKeys.
uint32_t MakeSortKey(const char16_t* text) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && text && text[i]; ++i)
        bytes[i] = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(text[i] & 0xFF)));
    uint32_t key;
    std::memcpy(&key, bytes, 4);
    return key;
}

// Unpacks both keys into their characters and compares those as text; the fifth byte stays zero
// and ends each string. "ab" sorts before "abc". The signature is the one cListView::Sort takes,
// and its parameter is not used.
int CompareSortKeys(intptr_t key1, intptr_t key2, intptr_t) {
    char a[5] = {}, b[5] = {};
    // Only the low 32 bits hold the key; the cast drops whatever widening to intptr_t added above
    // them.
    uint32_t k1 = static_cast<uint32_t>(key1), k2 = static_cast<uint32_t>(key2);
    std::memcpy(a, &k1, 4);
    std::memcpy(b, &k2, 4);
    return std::strcmp(a, b);
}

}  // namespace ui
