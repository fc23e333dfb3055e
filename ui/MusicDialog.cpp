#include "ui/MusicDialog.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/Settings.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "media/Music.h"
#include "media/MusicSources.h"
#include "media/Track.h"
#include "resources/StringIds.h"
#include "resources/dialogs/MusicIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "ui/MusicOptions.h"

using namespace syncing;
using namespace media;

namespace ui {
namespace {

// The sources are read, asked for their playlists and destroyed before the page sees them: the
// page keeps only the names, counts and sources it lists, and the readers give their memory back
// to the system as they go.
bool ReadSourcePlaylists(const cSourceFolders& folders, core::cLinkList& playlists) {
    cMusicSources sources(folders);
    sources.GetPlaylists(playlists);
    for (const cMusicSource& source : sources.Sources())
        if (!source.read.why.empty()) return false;
    return true;
}

std::atomic<cMusicDialog::PlaylistReader> g_reader{&ReadSourcePlaylists};

struct cKindIcon {
    uint32_t kind;
    unsigned icon;
};
// Image list order: the image index of a row is its playlist's kind.
const cKindIcon kKindIcons[] = {
    {cPlaylist::kOrdinary, IDI_PLAYLIST},
    {cPlaylist::kSmart, IDI_PLAYLIST_SMART},
    {cPlaylist::kLibrary, IDI_PLAYLIST_LIBRARY},
    {cPlaylist::kPodcasts, IDI_PLAYLIST_PODCASTS},
};
// The order the kinds are listed in: the whole library first, ordinary playlists last.
const uint32_t kListOrder[] = {cPlaylist::kLibrary, cPlaylist::kPodcasts, cPlaylist::kSmart,
                               cPlaylist::kOrdinary};

// Column 0 holds the check box and the kind icon side by side, so it is wider than a check box
// alone; the name column gives up the difference, and room for the source.
constexpr int kCheckColumnWidth = 40;
constexpr int kNameColumnWidth = 150;
constexpr int kSongsColumnWidth = 50;
constexpr int kSourceColumnWidth = 98;

}  // namespace

// Shared by the page and its loader thread. Everything but done is read and written on the
// window thread only, so the page's closing and the loader's work on the list cannot interleave.
struct cMusicDialog::cLoaderState {
    cMusicDialog* page = nullptr;  // valid while not abandoned
    Window mainWindow = 0;
    PlaylistReader reader = nullptr;
    cSourceFolders folders;  // read from the settings on the window thread
    bool abandoned = false;
    std::atomic<bool> done{false};
};

cMusicDialog::cMusicDialog(Window window) : iDialog(window) {}

cMusicDialog::~cMusicDialog() {
    StopLoader();
}

void cMusicDialog::SetPlaylistReader(PlaylistReader reader) {
    g_reader = reader ? reader : &ReadSourcePlaylists;
}

bool cMusicDialog::OnInitDialog(LParam) {
    LoadChosenPlaylists(m_selection);

    cListView list = ListView(IDC_MUSIC_LIST);
    list.SetCheckBoxes(true);
    core::cTextBuffer title(64);
    list.AddColumn(u"", kCheckColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_PLAYLIST), kNameColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_SONGS), kSongsColumnWidth);
    list.AddColumn(title.LoadString(IDS_COLUMN_SOURCE), kSourceColumnWidth);
    list.SetImageSize(16, 16);
    list.ClearImages();
    for (const cKindIcon& k : kKindIcons) list.AddArtImage(k.icon);

    m_loaderState = std::make_shared<cLoaderState>();
    m_loaderState->page = this;
    m_loaderState->mainWindow = ParentOf(m_window);
    m_loaderState->reader = g_reader.load();
    m_loaderState->folders = cSourceFolders::FromSettings();
    m_loader = std::thread(&cMusicDialog::RunLoader, m_loaderState);

    CheckIfConfigSet(core::settings::kSyncMusic, IDC_MUSIC_SYNC);
    // Laid out for a narrower font: the box takes the width its text needs, up to the list's.
    if (const cButton box = Button(IDC_MUSIC_SYNC); box.Exists()) {
        const cRect place = box.Rect();
        box.Resize(
            std::max(place.right - place.left, std::min(box.NeededWidth(), list.Rect().right - place.left)),
            place.bottom - place.top);
    }
    if (cSyncManager::Instance()->IsSyncing()) Button(IDC_MUSIC_SYNC).Enable(false);
    SetButtonIcon(IDC_MUSIC_DROPBOX, IDI_DROPBOX);
    return true;  // hidden until the loader has listed the playlists
}

void cMusicDialog::RunLoader(std::shared_ptr<cLoaderState> state) {
    // Each step that touches a window runs on the window thread and first looks whether the
    // page has gone: a loader left behind by a closed page does nothing more.
    RunOnWindowThread([&] {
        if (!state->abandoned && state->mainWindow) Send(state->mainWindow, UM_BUSY_ON);
    });
    core::cLinkList playlists(true);
    bool complete = state->reader(state->folders, playlists);
    RunOnWindowThread([&] {
        if (state->abandoned) return;
        cMusicDialog* page = state->page;
        page->m_listed = complete || playlists.Count() > 0;
        page->m_complete = complete;
        page->Fill(playlists);
        if (state->mainWindow) Send(state->mainWindow, UM_BUSY_OFF);
        ShowWindow(page->m_window);
    });
    state->done = true;
}

void cMusicDialog::Fill(core::cLinkList& playlists) {
    cListView list = ListView(IDC_MUSIC_LIST);
    list.DeleteAll();
    // Chosen names that no listed playlist answers to.
    m_unlisted.clear();
    for (auto* name : core::Each<core::cString>(m_selection)) {
        bool listed = false;
        for (auto* playlist : core::Each<cPlaylist>(playlists))
            if ((listed = playlist->Name().Length() && playlist->IsCalled(name->View()))) break;
        if (!listed) m_unlisted.emplace_back(name->View());
    }
    int row = 0;
    for (uint32_t kind : kListOrder) {
        if (!playlists.First()) break;
        do {
            auto* playlist = playlists.CurrentAs<cPlaylist>();
            if (!playlist || playlist->Kind() != kind) continue;
            if (playlist->Name().Length()) {
                list.InsertRow(row, u"", 0, int(kind));
                list.SetSubItem(row, 1, playlist->Name().Text());
                core::cTextBuffer count(16);
                list.SetSubItem(row, 2, count.Format(u"%u", playlist->Count()));
                // A playlist that cannot be synced says why beside its source.
                core::cTextBuffer source(640);
                if (playlist->Syncable())
                    source.Copy(playlist->Source());
                else
                    source.FormatString(IDS_SOURCE_REASON_FMT, playlist->Source(), playlist->Reason());
                list.SetSubItem(row, 3, source.Text());
                if (!playlist->Syncable()) {
                    list.SetSubItemTip(row, 1, source.Text());
                    list.SetSubItemTip(row, 3, source.Text());
                }
                bool chosen = false;
                for (auto* name : core::Each<core::cString>(m_selection)) {
                    chosen = playlist->IsCalled(name->View());
                    if (chosen) break;
                }
                if (chosen) list.SetChecked(row, true);
                ++row;
            }
            playlists.RemoveCurrent();
        } while (playlists.Next());
    }
}

void cMusicDialog::StopLoader() {
    if (!m_loaderState) return;
    // The loader may be waiting for this very thread to run its next step, so the page waits
    // only briefly; a loader still busy then is left to end by itself, told that the page is gone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoaderWaitMs);
    while (!m_loaderState->done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m_loaderState->done) {
        m_loader.join();
    } else {
        m_loaderState->abandoned = true;
        m_loaderState->page = nullptr;
        if (m_loaderState->mainWindow) Send(m_loaderState->mainWindow, UM_BUSY_OFF);
        m_loader.detach();
    }
    m_loaderState.reset();
}

void cMusicDialog::SaveSelection() {
    if (!m_listed) return;
    m_selection.DeleteAll();
    cListView list = ListView(IDC_MUSIC_LIST);
    for (int row = 0; row < list.Count(); ++row)
        if (list.IsChecked(row)) m_selection.Add(new core::cString(list.GetSubItem(row, 1)));
    // A source that could not be read this time does not lose its chosen playlists.
    if (!m_complete)
        for (const std::u16string& name : m_unlisted)
            m_selection.Add(new core::cString(std::u16string_view(name)));
    SaveChosenPlaylists(m_selection);
}

bool cMusicDialog::OnDestroy() {
    StopLoader();
    SaveSelection();
    return iDialog::OnDestroy();
}

bool cMusicDialog::OnCommand(int, int id, Window) {
    switch (id) {
        case IDC_MUSIC_SYNC:
            core::settings::kSyncMusic.Set(Button(IDC_MUSIC_SYNC).IsChecked());
            return true;
        case IDC_MUSIC_OPTIONS:
            cMusicOptions::DoModal(m_window, IDD_MUSIC_OPTIONS, 0);
            return true;
        case IDC_MUSIC_DROPBOX:
            RevealDropboxes(u"Music");
            return true;
        default:
            return false;
    }
}

bool cMusicDialog::OnSyncState(bool syncing) {
    Button(IDC_MUSIC_SYNC).Enable(!syncing);
    // The sync reads the choice as soon as this message returns.
    if (syncing) SaveSelection();
    return false;
}

}  // namespace ui
