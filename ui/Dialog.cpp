#include "ui/Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <cctype>
#include <cstring>

#include "core/Config.h"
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

LResult iDialog::HandleMessage(Window, unsigned message, WParam w, LParam l) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog(l) ? 1 : 0;
        case WM_CLOSE:
            return OnClose() ? 1 : 0;
        case WM_DESTROY:
            return OnDestroy() ? 1 : 0;
        case WM_COMMAND:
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

void iDialog::FillComboFromStrings(int id, const unsigned* stringIds) {
    cCombo combo = Combo(id);
    for (; stringIds && *stringIds; ++stringIds) {
        core::cTextBuffer text(64);
        if (text.LoadString(*stringIds)) combo.AddString(text.Text());
    }
}

void iDialog::CheckIfConfigSet(const char16_t* key, int section, int id) {
    if (core::cConfig::Instance()->GetBool(key, static_cast<core::ConfigSection>(section), true))
        Button(id).Check(true);
}

void iDialog::MoveControlBy(Window parent, int id, int dx, int dy) {
    if (QWidget* control = ControlOf(parent, id)) {
        control->move(control->pos() + QPoint(dx, dy));
        control->show();
    }
}

void iDialog::GrowControlBy(Window parent, int id, int dw, int dh) {
    if (QWidget* control = ControlOf(parent, id)) {
        control->resize(control->width() + dw, control->height() + dh);
        control->show();
    }
}

namespace backend {

void ApplyLook(QWidget* widget, const cStaticLook& look, bool background) {
    if (look.fontHeight || look.fontWeight) {
        QFont font = widget->font();
        if (look.fontHeight) font.setPixelSize(look.fontHeight);
        if (look.fontWeight) font.setWeight(look.fontWeight >= 700 ? QFont::Bold : QFont::Normal);
        font.setStyleStrategy(look.antialiased ? QFont::PreferAntialias : QFont::PreferDefault);
        widget->setFont(font);
        // A static given a font taller than its box (a bold title) grows to hold one line of it,
        // rather than losing the line's foot.
        const int lineHeight = QFontMetrics(font).height();
        if (!background && widget->height() < lineHeight) widget->resize(widget->width(), lineHeight);
    }
    QPalette palette = widget->palette();
    auto colour = [](uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); };
    if (look.hasTextColor) palette.setColor(QPalette::WindowText, colour(look.textColor));
    if (look.hasBackground) {
        palette.setColor(QPalette::Window, colour(look.background));
        palette.setColor(QPalette::Button, colour(look.background));
    }
    widget->setPalette(palette);
    if (background) {
        widget->setAutoFillBackground(look.hasBackground);
    } else {
        widget->setAutoFillBackground(look.hasBackground && !look.transparent);
        widget->setAttribute(Qt::WA_TranslucentBackground, look.transparent);
    }
}

}  // namespace backend

namespace {

// A static's SS_CENTERIMAGE bit: for a text, one line centred in the control's height.
constexpr uint32_t kCenterImage = 0x0200;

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
            QObject::connect(box, &QCheckBox::clicked,
                             [=] { SendNow(dialog, WM_COMMAND, MakeWParam(unsigned(id), BN_CLICKED)); });
            return box;
        }
        case kControlCombo: {
            auto* combo = new QComboBox(parent);
            int id = c.id;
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
    return nullptr;
}

// The templates are laid out in dialog units of an 8-point dialog font, and their texts fill the
// boxes they are given nearly to the edge. The desktop's default font (9 points or more here) is
// wider than those boxes, so before the first dialog is built the application takes the
// desktop's family at 8 points: the base units are measured from it and the texts drawn in it,
// and the layout holds as it was drawn.
void UseDialogFont() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    QFont font = QApplication::font();
    font.setPointSizeF(8);
    QApplication::setFont(font);
}

// Builds the widget and its controls and records the window; no message is sent yet.
Window BuildDialog(const cDialogTemplate& t, Window parent, WindowProc proc) {
    UseDialogFont();
    QWidget* parentWidget = WidgetOf(parent);
    const bool child = t.style & WS_CHILD;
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
    widget->setFixedSize(UnitsToPixelsX(t.cx), UnitsToPixelsY(t.cy));
    if (child) widget->move(UnitsToPixelsX(t.x), UnitsToPixelsY(t.y));

    auto record = std::make_unique<cWindowRecord>();
    record->parent = parent;
    record->proc = proc;
    record->object = widget;
    record->widget = widget;
    record->dialogTemplate = &t;
    Window window = Register(std::move(record));
    widget->m_window = window;
    cWindowRecord* rec = Find(window);

    int ordinal = 0;
    for (size_t i = 0; i < t.controlCount; ++i) {
        const cControlTemplate& c = t.controls[i];
        QWidget* control = MakeControl(c, window, widget);
        if (!control) continue;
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
        if (c.id != -1) rec->controls[c.id] = control;
    }
    if (!child && (t.style & DS_CENTER)) {
        QRect area = parentWidget ? parentWidget->window()->frameGeometry()
                                  : QApplication::primaryScreen()->availableGeometry();
        widget->move(area.center() - QPoint(widget->width() / 2, widget->height() / 2));
    }
    return window;
}

// WM_SETFONT (the first message, which binds the object), WM_INITDIALOG, then the look of each
// static, and the window is shown when the template says so.
void StartDialog(Window window, LParam init) {
    SendNow(window, WM_SETFONT);
    SendNow(window, WM_INITDIALOG, 0, init);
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
        cStaticLook look;
        if (SendNow(window, WM_CTLCOLORSTATIC, reinterpret_cast<WParam>(&look),
                    control->property("corvaneId").toInt()))
            ApplyLook(control, look, false);
    }
    cStaticLook background;
    if (SendNow(window, WM_CTLCOLORDLG, reinterpret_cast<WParam>(&background)))
        ApplyLook(widget, background, true);
    if (Find(window) && (record->dialogTemplate->style & WS_VISIBLE)) widget->show();
}

}  // namespace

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
    record->modalLoop = &loop;
    StartDialog(window, init);
    record = Find(window);
    if (!record) return 0;
    record->widget->show();
    if (!record->ended) loop.exec(QEventLoop::DialogExec);
    record = Find(window);
    int code = record ? record->endCode : 0;
    if (record) {
        record->modalLoop = nullptr;
        DestroyWindow(window);
    }
    return code;
}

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
        widget->setAcceptDrops(accept);
    }
}

uint32_t MakeSortKey(const char16_t* text) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && text && text[i]; ++i)
        bytes[i] = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(text[i] & 0xFF)));
    uint32_t key;
    std::memcpy(&key, bytes, 4);
    return key;
}

int CompareSortKeys(intptr_t key1, intptr_t key2, intptr_t) {
    char a[5] = {}, b[5] = {};
    uint32_t k1 = static_cast<uint32_t>(key1), k2 = static_cast<uint32_t>(key2);
    std::memcpy(a, &k1, 4);
    std::memcpy(b, &k2, 4);
    return std::strcmp(a, b);
}

}  // namespace ui
