/*
 * Runs Qt's folder and file choosers on the window thread and returns the picks as UTF-16 strings,
 * with an empty result for a cancelled dialog.
 */
#include "ui/FileDialogs.h"

#include <QFileDialog>

#include "ui/Backend.h"
#include "ui/Window.h"

namespace ui {

using namespace backend;

std::u16string BrowseForFolder(Window owner, const char16_t* title, const std::u16string& start) {
    std::u16string result;
    // The lambda fills a local by reference, which works because the caller waits until it has
    // run.
    RunOnWindowThread([&] {
        QString folder =
            QFileDialog::getExistingDirectory(WidgetOf(owner), ToQString(title), ToQString(start));
        result = FromQString(folder);
    });
    return result;
}

std::vector<std::u16string> OpenFiles(Window owner, const char16_t* title, const char16_t* filter,
                                      bool several) {
    std::vector<std::u16string> result;
    RunOnWindowThread([&] {
        QWidget* parent = WidgetOf(owner);
        if (several) {
            for (const QString& file :
                 QFileDialog::getOpenFileNames(parent, ToQString(title), {}, ToQString(filter)))
                result.push_back(FromQString(file));
        } else {
            QString file = QFileDialog::getOpenFileName(parent, ToQString(title), {}, ToQString(filter));
            // A cancelled single choice yields an empty name, which must not become an entry;
            // getOpenFileNames yields an empty list instead.
            if (!file.isEmpty()) result.push_back(FromQString(file));
        }
    });
    return result;
}

}  // namespace ui
