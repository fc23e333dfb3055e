// Every dialog in every language pack, at the desktop's font and at a larger one: each static
// text, check box and push button holds its whole text, stays inside its dialog and keeps
// clear of the other texts; secondary notes stay readable on a dark palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Language.h"
#include "resources/dialogs/AdvancedIds.h"
#include "resources/dialogs/DialogIds.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/AdvancedDialog.h"
#include "ui/Dialog.h"

using namespace ui;

namespace {

// A dialog with no behaviour of its own: the template's texts as the language gives them.
struct cBareDialog : iDialog, iDialogClass<cBareDialog> {
    using iDialog::iDialog;
    // Leaves the controls as the template and the language made them, so the test measures those
    // texts in those boxes.
    bool OnInitDialog(LParam) override { return true; }
};

// Picks the controls that Misfit and the overlap check look at. A label that shows a picture or
// has no text is left out, as is a button without a caption; widgets of other kinds, such as edit
// fields, do not count as texts.
bool IsText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->pixmap().isNull() && !label->text().isEmpty();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return !button->text().isEmpty();
    return false;
}

// What is wrong with a control's text in its box, or empty.
std::string Misfit(QWidget* w) {
    // The metrics come from the widget's own font, so the widths follow the font set for the
    // current pass.
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const int room = label->contentsRect().width();
        // A label that does not wrap has to fit as a single line, so its full width is compared
        // with the room inside the label's margins.
        if (!label->wordWrap()) {
            if (metrics.horizontalAdvance(label->text()) > room) return "one-line text too wide";
            if (metrics.height() > label->height()) return "one-line text too tall";
            return {};
        }
        // Wrapping breaks lines between words, so one word wider than the box would be cut off.
        // The height check below would not notice that, because it only looks at how tall the
        // lines stack.
        for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (metrics.horizontalAdvance(word) > room) return "a word wider than the box";
        // heightForWidth gives the height the text needs once it is wrapped at the label's present
        // width.
        if (label->heightForWidth(label->width()) > label->height()) return "wrapped text too tall";
        return {};
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // The size hint counts the check mark and its spacing as well as the caption, so it is the
        // whole width the control needs.
        if (box->sizeHint().width() > box->width()) return "check box text too wide";
        return {};
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        // The style's margin is counted on both sides of the caption: a text of 60 pixels with a
        // margin of 4 needs 68, and an icon 16 wide raises that to 84.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        int need = metrics.horizontalAdvance(button->text()) + 2 * margin;
        if (!button->icon().isNull()) need += button->iconSize().width();
        if (need > button->width()) return "button text too wide";
    }
    // Other buttons that IsText accepts, such as radio buttons, end here unmeasured; the test
    // still checks their place in the dialog.
    return {};
}

class LayoutTest : public ::testing::Test {
protected:
    // The application object has to exist before the font is read from it. The font is kept here
    // because the test replaces it for the whole application.
    void SetUp() override {
        testsupport::EnsureApplication();
        core::cConfig::Instance()->Reload();
        m_font = QApplication::font();
    }
    // The language pack and the font belong to the whole process, so both are put back for the
    // tests that follow.
    void TearDown() override {
        core::UnloadLanguagePack();
        QApplication::setFont(m_font);
    }
    testsupport::TestWorld world;
    QFont m_font;
};

TEST_F(LayoutTest, EveryTextFitsItsControlInEveryLanguage) {
    // The empty name stands for the built-in English texts, which have no pack file to load.
    const std::vector<std::string> languages = {"", "French", "German", "Italian", "Spanish"};
    size_t count = 0;
    const resources::cDialogTemplate* templates = resources::DialogTemplates(&count);
    // 0.0 means the font found at SetUp, unchanged; 13.0 sets that size. With five languages this
    // makes ten passes over all templates.
    for (double points : {0.0, 13.0}) {
        QFont font = m_font;
        if (points > 0) font.setPointSizeF(points);
        // Set before this pass creates its dialogs, so that they are built and measured with the
        // new font.
        QApplication::setFont(font);
        for (const std::string& language : languages) {
            // The second font pass starts while the Spanish pack from the first is still loaded,
            // so English needs an explicit unload.
            if (language.empty()) {
                core::UnloadLanguagePack();
            } else {
                // A pack that fails to load stops the test, since the dialogs would otherwise be
                // measured under the wrong language's name.
                ASSERT_TRUE(core::LoadLanguagePack(std::string(CORVANE_SOURCE_FOLDER) + "/resources/lang/" +
                                                   language + ".lang"));
            }
            for (size_t t = 0; t < count; ++t) {
                Window dialog = CreateDialogIndirectParam(templates[t], 0, &cBareDialog::DialogProc, 0);
                ASSERT_NE(dialog, 0u);
                QWidget* widget = WidgetOf(dialog);
                std::vector<QWidget*> texts;
                // Only the dialog's direct children are collected, so their geometries share one
                // coordinate system and can be compared with each other.
                for (QObject* object : widget->children())
                    if (auto* w = qobject_cast<QWidget*>(object); w && IsText(w)) texts.push_back(w);
                for (QWidget* w : texts) {
                    // Names the failing control in the messages below. std::to_string writes six
                    // decimals, so the passes read as 0.000000pt and 13.000000pt.
                    const std::string what =
                        (language.empty() ? "English" : language) + " " + std::to_string(points) +
                        "pt, dialog " + std::to_string(templates[t].id) + ", control " +
                        std::to_string(w->property("corvaneId").toInt()) + " \"" +
                        (qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                  : qobject_cast<QAbstractButton*>(w)->text())
                            .toStdString() +
                        "\"";
                    // These are expectations, not assertions, so one run lists the misfits of all
                    // dialogs instead of ending at the first.
                    EXPECT_EQ(Misfit(w), "") << what;
                    EXPECT_TRUE(widget->rect().contains(w->geometry())) << what << " leaves its dialog";
                    for (QWidget* other : texts) {
                        // A pair is looked at from its left member: with controls at x 10 and x
                        // 80, the comparison happens when w is the one at 10. This avoids
                        // reporting the same overlap twice.
                        if (other == w || other->x() <= w->x()) continue;
                        EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                            << what << " overlaps control " << other->property("corvaneId").toInt();
                    }
                }
                DestroyWindow(dialog);
                // Carries out deletions Qt has put off, which would otherwise wait for an event
                // loop this test never enters.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
    }
}

// The Advanced page's notes take the palette's secondary text colour, which a dark theme
// makes light: they must stand out from the background on both.
TEST_F(LayoutTest, NotesReadOnLightAndDarkPalettes) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    // Lightness runs from 0 to 255, and for a grey it equals the channel value. A note in the
    // placeholder grey, 0xa0 or 160, lies 117 above this background of 0x2b or 43 and passes the
    // limit of 80; black text would differ by only 43 and fail.
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    for (const QPalette& palette : {original, dark}) {
        // The palette is in place before the page is created, so a page that picks its note colour
        // during creation sees the right one.
        QApplication::setPalette(palette);
        Window page = cAdvancedDialog::CreateModeless(0, IDD_ADVANCED, 0);
        ASSERT_NE(page, 0u);
        for (int id : {IDC_ADV_DROPBOX_NOTE, IDC_ADV_PROFILES_NOTE}) {
            QWidget* note = ControlOf(page, id);
            ASSERT_NE(note, nullptr);
            // A label draws its text in the WindowText role, so the note's own palette tells the
            // colour it is shown in.
            const QColor text = note->palette().color(QPalette::WindowText);
            const QColor back = palette.color(QPalette::Window);
            EXPECT_GT(std::abs(text.lightness() - back.lightness()), 80)
                << id << ": text " << text.name().toStdString() << " on " << back.name().toStdString();
        }
        DestroyWindow(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // TearDown restores the language and the font but not the palette, so it is put back here.
    QApplication::setPalette(original);
}

}  // namespace
