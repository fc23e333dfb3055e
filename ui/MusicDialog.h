// The Music page: the playlists of every music source with a check box each, the music switch, the
// Music Options dialog and the music dropbox. The playlists are read by a loader thread so that
// a large library does not hold up the window; the page shows itself once they are listed.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/LinkList.h"
#include "media/MusicSources.h"
#include "ui/Dialog.h"

namespace ui {

class cMusicDialog : public iDialog, public iDialogClass<cMusicDialog> {
public:
    explicit cMusicDialog(Window window);
    ~cMusicDialog() override;

    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    bool OnSyncState(bool syncing) override;

    // Where the loader takes the playlists from: false when a source could not be read, so
    // that what it lists may be incomplete. Runs on the loader thread. The default reads every
    // music source.
    using PlaylistReader = bool (*)(const media::cSourceFolders& folders, core::cLinkList& playlists);
    static void SetPlaylistReader(PlaylistReader reader);

    // How long the page waits for an unfinished loader when it closes before leaving it behind.
    static constexpr int kLoaderWaitMs = 10;

private:
    struct cLoaderState;
    static void RunLoader(std::shared_ptr<cLoaderState> state);
    void Fill(core::cLinkList& playlists);
    void StopLoader();
    void SaveSelection();

    std::thread m_loader;
    std::shared_ptr<cLoaderState> m_loaderState;
    // The chosen playlist names; the loader reads them (on the window thread) to set the checks.
    core::cLinkList m_selection{true};
    // The list shows the sources' playlists: only then do its check marks replace the choice
    // that is stored, so an early close or an unreadable library keeps what the user chose.
    bool m_listed = false;
    // Every source was read; when one was not, the chosen names that no row answers to are
    // kept when the choice is stored.
    bool m_complete = false;
    std::vector<std::u16string> m_unlisted;
};

}  // namespace ui
