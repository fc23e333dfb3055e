/*
 * Maps tool-bar command ids to functions that open a page. RegisterPages fills the map, FindPage
 * looks an opener up, and a null result leaves it to the caller to use CreatePlaceholderPage
 * instead.
 */
#include "ui/Pages.h"

#include <map>

#include "resources/dialogs/DialogIds.h"
#include "ui/AdvancedDialog.h"
#include "ui/BackupDialog.h"
#include "ui/BookmarksDialog.h"
#include "ui/Dialog.h"
#include "ui/MoviesDialog.h"
#include "ui/MusicDialog.h"
#include "ui/PhotosDialog.h"
#include "ui/StatusDialog.h"

namespace ui {
namespace {

std::map<unsigned, PageOpener>& Registry() {
    // Built on the first call, so a registration works even while other static objects are still
    // being initialized.
    static std::map<unsigned, PageOpener> registry;
    return registry;
}

class cPlaceholderPage : public iDialog, public tDialogClass<cPlaceholderPage> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam) override {
        ShowWindow(m_window);
        return true;
    }
};

}  // namespace

void RegisterPage(unsigned command, PageOpener opener) {
    // Registering a command again replaces its earlier opener.
    Registry()[command] = opener;
}

PageOpener FindPage(unsigned command) {
    // Using find rather than [] keeps a lookup of an unknown command from adding a null entry.
    auto it = Registry().find(command);
    return it == Registry().end() ? nullptr : it->second;
}

void RegisterPages() {
    // Each page of the main window adds its line here.
    RegisterPage(IDC_PAGE_STATUS, &cStatusDialog::CreateModeless);
    RegisterPage(IDC_PAGE_MUSIC, &cMusicDialog::CreateModeless);
    RegisterPage(IDC_PAGE_PHOTOS, &cPhotosDialog::CreateModeless);
    RegisterPage(IDC_PAGE_MOVIES, &cMoviesDialog::CreateModeless);
    RegisterPage(IDC_PAGE_BACKUP, &cBackupDialog::CreateModeless);
    RegisterPage(IDC_PAGE_BOOKMARKS, &cBookmarksDialog::CreateModeless);
    RegisterPage(IDC_PAGE_ADVANCED, &cAdvancedDialog::CreateModeless);
}

Window CreatePlaceholderPage(Window parent, unsigned templateId, LParam init) {
    return cPlaceholderPage::CreateModeless(parent, templateId, init);
}

}  // namespace ui
