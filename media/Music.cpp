#include "media/Music.h"

#include <memory>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/Parallel.h"
#include "core/Settings.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "media/MusicCache.h"
#include "media/MusicSources.h"
#include "resources/StringIds.h"

using namespace syncing;

namespace media {

using core::cConfig;
using core::cString;
using core::cTextBuffer;

namespace {
// Where the songs go on the stick, relative to its root.
constexpr const char16_t* kFolder = u"PSP/MUSIC";
}  // namespace

bool cSyncMusic::RemovesNothingFrom(std::u16string_view root) const {
    return HoldsNothing(root, kFolder);
}

void cSyncMusic::Load(cSyncRun& run) {
    SetBasePath(run, kFolder);
    m_items.DeleteAll();
    if (run.Settings().syncDropboxes) AddDropbox(run, u"Music", u"Dropbox", 1);
    // Songs grouped by playlist go into folders named as the Music page shows their playlists,
    // which every source's playlists decide; otherwise only the sources the chosen names can
    // stand for are read (searching the music folder for playlist files takes a while).
    const cSourceFolders folders = cSourceFolders::FromSettings();
    const std::unique_ptr<cMusicSources> read =
        run.Settings().organizeMusic == 0
            ? std::make_unique<cMusicSources>(folders)
            : std::make_unique<cMusicSources>(folders, run.Settings().playlists);
    cMusicSources& sources = *read;
    sources.GetTracks(run.Settings().playlists, m_items, run.Settings().firmwareVersion,
                      run.Settings().convertMusic, [&run] { return run.IsCancelled(); });
    // A chosen playlist that could not be read this time (its player holds its database locked,
    // its file is damaged) has songs on the stick all the same: they are kept, not taken for
    // unwanted, and the run says what was not read.
    const std::vector<cMusicSources::cUnread> unread = sources.UnreadChoices(run.Settings().playlists);
    KeepUnwanted(!unread.empty());
    for (const cMusicSources::cUnread& what : unread) run.AddFailure(what.what, what.why);
    // Each track builds its place on the stick from the run's stick and music settings.
    for (auto* track : core::Each<cTrack>(m_items)) track->SetRun(&run);
}

void cSyncMusic::Prepare(cSyncRun& run) {
    // A plan converts nothing (that would write the cache): a song converted before counts
    // with its converted size, the others as they are.
    if (run.IsPlanning()) {
        PlanSongs(run, m_items);
        LookUpTracks();
        iSyncModule::Prepare(run);
        return;
    }
    ConvertSongs(run, m_items);
    // A run cancelled half-way through converting compares nothing: the songs not yet converted
    // would look unwanted and their copies on the stick would go.
    if (run.IsCancelled()) return;
    LookUpTracks();
    iSyncModule::Prepare(run);
    bool failed = false;
    for (auto* track : core::Each<cTrack>(m_items)) {
        // Never the unconverted file under a converted name.
        if (!track->ConversionFailed() && !(track->NeedsConversion() && !track->OriginalSource().Text()))
            continue;
        track->SetNeedsCopy(false);
        failed = true;
    }
    if (failed) ComputeTotal(run);
}

void cSyncMusic::LookUpTracks() {
    // Each track's file time is compared with its copy's on the stick. A library's tracks lie
    // one or two to a folder, so each is a stat of its own that walks the whole path: they are
    // looked up on a few threads while the index of the items' paths is built here. First each
    // track's place on the stick (made from its tags) is worked out on those threads, as the
    // index reads it; the times are written where the index never looks, and every track has
    // its source text before either starts.
    constexpr size_t kTracksPerThread = 1000;
    std::vector<cTrack*> tracks;
    tracks.reserve(m_items.Count());
    for (auto* track : core::Each<cTrack>(m_items)) {
        track->GetSource();
        tracks.push_back(track);
    }
    core::ForEachRange(tracks.size(), kTracksPerThread, [&tracks](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) tracks[i]->GetDestination();
    });
    auto times = [&tracks] {
        core::ForEachRange(tracks.size(), kTracksPerThread, [&tracks](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) tracks[i]->GetSourceTime();
        });
    };
    std::thread helper;
    if (tracks.size() >= 2 * kTracksPerThread) {
        try {
            helper = std::thread(times);
        } catch (...) {
        }
    }
    BuildIndex();
    if (helper.joinable())
        helper.join();
    else
        times();
}

unsigned cSyncMusic::GetStatusTextId() {
    return IDS_SYNCING_MUSIC;
}

unsigned LoadChosenPlaylists(core::cLinkList& list) {
    unsigned count = 0;
    for (;; ++count) {
        std::u16string name = core::settings::kPlaylist.Get(static_cast<int>(count));
        if (name.empty()) break;
        list.Add(new cString(std::u16string_view(name)));  // the list owns its entries
    }
    return count;
}

void SaveChosenPlaylists(core::cLinkList& list) {
    cConfig* config = cConfig::Instance();
    // Two names saved over three would otherwise leave Playlist_2 behind, to be read as still
    // ticked.
    config->ClearSection(core::kSectionMusic);
    int index = 0;
    for (auto* name : core::Each<cString>(list)) {
        // An empty value would end the next load at its number.
        if (name->Length() == 0) continue;
        core::settings::kPlaylist.Set(index++, std::u16string(name->View()));
    }
}

}  // namespace media
