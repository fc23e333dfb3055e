/*
 * Collects the playlists of an iTunes library, playlist files, three players' databases and music
 * folders into one list, and turns the chosen ones into tracks for a sync. ReadSources fills
 * m_sources and m_playlists together: a listed playlist refers to its source by index, so both
 * must keep the order they were read in. NameThePlaylists then tells equal names of different
 * kinds of source apart, and Resolve matches a chosen name against the results. GetTracks and
 * UnreadChoices both go through Resolve, so what one skips as unsyncable the other can report.
 */
#include "media/MusicSources.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "media/ITunesLibrary.h"
#include "media/MusicFormats.h"
#include "media/PlayerLibraries.h"
#include "media/PlaylistFiles.h"
#include "media/Tags.h"
#include "media/Track.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

namespace media {
namespace {

// Both SourceName and SourceNameEnglish look their text up by this id, so a new kind needs its
// case here.
unsigned NameId(eSourceKind kind) {
    switch (kind) {
        case kSourceITunes:
            return IDS_SOURCE_ITUNES;
        case kSourcePlaylistFiles:
            return IDS_SOURCE_PLAYLIST_FILES;
        case kSourceRhythmbox:
            return IDS_SOURCE_RHYTHMBOX;
        case kSourceStrawberry:
            return IDS_SOURCE_STRAWBERRY;
        case kSourceClementine:
            return IDS_SOURCE_CLEMENTINE;
        case kSourceMusicFolder:
            return IDS_SOURCE_MUSIC_FOLDER;
    }
    // Reached only by a value outside the cases above; it takes the iTunes text so that a valid id
    // is still returned.
    return IDS_SOURCE_ITUNES;
}

std::string Native(std::u16string_view path) {
    return core::NativePath(path);
}

// The numbered folder settings, up to the first empty entry.
std::vector<std::string> FolderList(const core::iSettingList<std::u16string>& setting) {
    std::vector<std::string> folders;
    for (int i = 0;; ++i) {
        std::u16string folder = setting.Get(i);
        if (folder.empty()) break;
        // Trailing slashes go so that "/music/" and "/music" become one string, which ReadSources
        // relies on to search a folder once. A lone "/" stays.
        std::string path = Native(folder);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        folders.push_back(std::move(path));
    }
    return folders;
}

// The audio files a folder of music may hold, whether the PSP plays them or not: what it cannot
// play is the track maker's to decide.
bool IsAudioFile(std::string_view name) {
    // LowerExtension would give "mp3" for a file named just ".mp3", so a name whose only dot comes
    // first is refused beforehand.
    if (name.rfind('.') == 0) return false;  // a hidden file, not a song
    const std::string extension = LowerExtension(name);
    static const char* const kAudio[] = {"mp3", "m4a",  "aac",  "wav", "flac", "ogg", "oga", "opus", "wma",
                                         "aif", "aiff", "aifc", "wv",  "ape",  "mpc", "at3", "oma",  "mka"};
    for (const char* audio : kAudio)
        if (extension == audio) return true;
    return false;
}

// Adds the songs below folder to files, in whatever order the folders are listed; the caller sorts
// them. The caller must also have put folder's own identity into folders, or a link back to it
// would be walked again.
void WalkMusic(const std::string& folder, std::set<std::pair<uint64_t, uint64_t>>& folders,
               std::vector<std::string>& files) {
    std::vector<platform::cFolderEntry> entries;
    // A folder that cannot be listed adds nothing, and the walk goes on with its neighbours.
    if (platform::Files().ListFolder(folder, entries) != 0) return;
    for (const platform::cFolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        std::string path = folder + "/" + entry.name;
        platform::eFileType type = entry.type;
        platform::cFileStat st;
        // A plain file needs no further look-up. A link has to be followed to learn what it leads
        // to, and a folder needs its device and inode for the check below.
        if (type == platform::eFileType::kLink || type == platform::eFileType::kFolder ||
            type == platform::eFileType::kNone) {
            if (!platform::StatPath(path, st, true)) continue;  // a dangling link
            type = st.type;
        }
        if (type == platform::eFileType::kFolder) {
            // Each folder is walked once, by its identity: a link to a folder above it would
            // otherwise lead round and round.
            if (folders.insert({st.device, st.inode}).second) WalkMusic(path, folders, files);
        } else if (type == platform::eFileType::kFile && IsAudioFile(entry.name)) {
            // Only folders are kept apart by identity: a file reached under two names is listed
            // under both.
            files.push_back(std::move(path));
        }
    }
}

// "/home/me/Rock" gives "Rock". A trailing slash would give an empty name, which is why
// ReadMusicFolder strips it first.
std::string LastName(const std::string& folder) {
    size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// Wanted recognises the "Name (Source)" form for these kinds alone; a kind missing here would have
// such names treated as plain ones.
constexpr eSourceKind kAllKinds[] = {kSourceITunes,     kSourcePlaylistFiles, kSourceRhythmbox,
                                     kSourceStrawberry, kSourceClementine,    kSourceMusicFolder};

}  // namespace

std::u16string SourceName(eSourceKind kind) {
    core::cTextBuffer text(64);
    return text.LoadString(NameId(kind));
}

// Wanted and NamesOf accept this name beside SourceName's, so a choice stored with either wording
// is found. A text that is not there gives an empty string.
std::u16string SourceNameEnglish(eSourceKind kind) {
    const char16_t* text = resources::FindString(NameId(kind));
    return text ? text : u"";
}

// Makes one playlist, named after the folder, of the songs in its whole tree. When path is no
// folder, read stays false and why stays empty, so AddSource logs nothing and UnreadChoices passes
// over it.
cSourceRead ReadMusicFolder(const std::string& path) {
    cSourceRead result;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    result.path = folder;
    platform::cFileStat st;
    if (!platform::StatPath(folder, st, true) || st.type != platform::eFileType::kFolder) return result;
    result.read = true;
    // The starting folder counts as walked already, so a link further down that leads back to it
    // is not followed.
    std::set<std::pair<uint64_t, uint64_t>> folders{{st.device, st.inode}};
    std::vector<std::string> files;
    WalkMusic(folder, folders, files);
    // Track positions follow this order, so sorting keeps them the same from one read to the next.
    // Full paths are compared byte by byte: "B.mp3" comes before "a.mp3".
    std::sort(files.begin(), files.end());
    cSourcePlaylist playlist;
    playlist.name = platform::FromNativeName(LastName(folder));
    playlist.tracks.reserve(files.size());
    for (std::string& file : files) {
        // Only the path is set here. The tags wait for MakeTrack, so listing a large folder does
        // not read them for playlists nobody chose.
        cSourceTrack track;
        track.path = std::move(file);
        playlist.tracks.push_back(std::move(track));
    }
    result.playlists.push_back(std::move(playlist));
    return result;
}

// Returns null for a song that is to be left out. The plan comes first because it needs only the
// name, so no tags are read for such a song. song is taken by value, as FillMissingTags changes
// it.
std::unique_ptr<cTrack> MakeTrack(cSourceTrack song, std::u16string_view playlist, int32_t position,
                                  int32_t firmware, int32_t convertChoice) {
    auto track = std::make_unique<cTrack>();
    // What the PSP cannot play is converted, or left out when the user chose so.
    if (!track->TakePlan(PlanSong(song.path, firmware, convertChoice))) return nullptr;
    FillMissingTags(song);
    // The path is a file's own, not a URL: no escapes to undo.
    track->SetSource(platform::FromNativeName(song.path).c_str());
    // An empty tag is not passed on, so the track keeps what it already has for that field.
    if (!song.title.empty()) track->SetTitle(song.title);
    if (!song.artist.empty()) track->SetArtist(song.artist);
    if (!song.album.empty()) track->SetAlbum(song.album);
    track->SetTrackNumber(song.trackNumber);
    track->SetPlaylist(playlist);
    track->SetPosition(position);
    platform::cFileStat st;
    // A file whose size cannot be read still gives a track, with the size left as cTrack starts
    // it.
    if (platform::StatPath(song.path, st, true)) track->SetSize(static_cast<int64_t>(st.size));
    return track;
}

cSourceFolders cSourceFolders::FromSettings() {
    return {FolderList(core::settings::kPlaylistFolder), FolderList(core::settings::kMusicFolder)};
}

// The null pointer means that no choice was made and every source is read. An empty list of
// choices is different: Wanted then refuses each step and nothing is read.
cMusicSources::cMusicSources(const cSourceFolders& folders) {
    ReadSources(folders, nullptr);
}

cMusicSources::cMusicSources(const cSourceFolders& folders, const std::vector<std::u16string>& chosen) {
    ReadSources(folders, &chosen);
}

// With a choice, the first pass reads just the steps that can affect the chosen names. If that
// leaves a name unanswered or finds an unsyncable playlist, everything from the first skipped step
// on is read again in full.
void cMusicSources::ReadSources(const cSourceFolders& folders, const std::vector<std::u16string>* chosen) {
    // The kinds of source in the order their playlists are listed: the order that decides which
    // kind a plain name shared by several stands for.
    const std::string data = Native(platform::DataHomeFolder());
    const std::pair<eSourceKind, std::string> players[] = {
        {kSourceRhythmbox, data + "/rhythmbox"},
        {kSourceStrawberry, data + "/strawberry/strawberry/strawberry.db"},
        {kSourceClementine, Native(platform::AppDataFolder()) + "/Clementine/clementine.db"}};
    // The steps capture folders and players by reference, so they may run only during this call.
    // Their order must match kindsOf, which is indexed by the same step number.
    std::function<void()> readers[] = {
        [this] { ReadITunes(); },
        [this, &folders] {
            // Made afresh each time the step runs, so reading the step a second time is not
            // affected by what the first time saw.
            cSeenFiles seen;
            std::vector<std::string> playlistFolders{Native(platform::MusicFolder())};
            for (const std::string& folder : folders.playlistFolders) playlistFolders.push_back(folder);
            // A folder from the settings that repeats the Music folder, or another entry, is
            // searched once. Paths are compared as text.
            std::set<std::string> searched;
            for (const std::string& folder : playlistFolders)
                if (searched.insert(folder).second)
                    AddSource(kSourcePlaylistFiles, ReadPlaylistFiles(folder, seen));
        },
        [this, &players] {
            for (const auto& [kind, path] : players) {
                cSourceRead read = kind == kSourceRhythmbox    ? ReadRhythmbox(path)
                                   : kind == kSourceStrawberry ? ReadStrawberry(path)
                                                               : ReadClementine(path);
                // Gives a source without a path of its own the place that was looked in, so the
                // log and UnreadChoices have something to name.
                if (read.path.empty()) read.path = path;
                AddSource(kind, std::move(read));
            }
        },
        [this, &folders] {
            for (const std::string& folder : folders.musicFolders)
                AddSource(kSourceMusicFolder, ReadMusicFolder(folder));
        },
    };
    const std::vector<eSourceKind> kindsOf[] = {
        {kSourceITunes},
        {kSourcePlaylistFiles},
        {kSourceRhythmbox, kSourceStrawberry, kSourceClementine},
        {kSourceMusicFolder},
    };
    constexpr size_t kSteps = std::size(readers);
    // Where each step's sources and playlists begin, so that the steps from one on can be read
    // again in their place.
    size_t sourcesAt[kSteps] = {}, playlistsAt[kSteps] = {};
    bool done[kSteps] = {};
    auto readFrom = [&](size_t first, bool all) {
        for (size_t step = first; step < kSteps; ++step) {
            // Noted even for a step that is then skipped, since the second pass cuts both lists
            // back to where the first skipped step would have begun.
            sourcesAt[step] = m_sources.size();
            playlistsAt[step] = m_playlists.size();
            // all must be tested first: without a choice, chosen is null and must not be
            // dereferenced.
            done[step] = all || Wanted(*chosen, kindsOf[step]);
            if (!done[step]) continue;
            readers[step]();
            // A later step can bring in a name that an earlier kind already has, so the shown
            // names are worked out again after each step that ran.
            NameThePlaylists();
        }
    };
    readFrom(0, !chosen);
    if (!chosen) return;
    // Every source is listed after all when a chosen name answers to nothing (the run names
    // the sources that could not be read), and when a chosen playlist cannot be read (the run
    // names it as the Music page shows it, which other sources' playlists of its name decide).
    bool everything = false;
    for (const std::u16string& name : *chosen) {
        const std::vector<size_t> hits = Resolve(name);
        if (hits.empty()) everything = true;
        for (size_t i : hits)
            if (!m_playlists[i].syncable) everything = true;
    }
    if (!everything) return;
    // If steps 0 and 2 were read and 1 and 3 skipped, first is 1: step 0 is kept, and steps 1 to 3
    // are read, step 2 for the second time. Adding step 1 at the end instead would break the order
    // that decides who keeps a plain name.
    const size_t first =
        static_cast<size_t>(std::find(std::begin(done), std::end(done), false) - std::begin(done));
    // No step was skipped, so another pass would find nothing new. This is the case after a plain
    // name that no source has, as Wanted lets every step run for it.
    if (first == kSteps) return;
    m_sources.resize(sourcesAt[first]);
    m_playlists.resize(playlistsAt[first]);
    if (first == 0) m_itunes.reset();
    readFrom(first, true);
}

// Tells whether a step yielding these kinds could matter to a chosen name, judged by the playlists
// read so far. It therefore has to be asked just before each step, in order.
bool cMusicSources::Wanted(const std::vector<std::u16string>& chosen,
                           const std::vector<eSourceKind>& kinds) const {
    for (const std::u16string& name : chosen) {
        // "Name (Source)" stands for a playlist of that kind of source.
        bool named = false;
        // The 3 stands for the space and two brackets, so something must be left before them:
        // "Rock (iTunes)" has 13 characters, more than 6 + 3. A playlist of another source may
        // really be called "Mix (Rhythmbox)"; if Rhythmbox has no "Mix", the name resolves to
        // nothing and ReadSources reads the rest after all.
        for (eSourceKind kind : kAllKinds)
            for (const std::u16string& source : {SourceName(kind), SourceNameEnglish(kind)})
                if (name.size() > source.size() + 3 && name.ends_with(u" (" + source + u")")) {
                    if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) return true;
                    named = true;
                }
        if (named) continue;
        // A plain name stands for the playlists of the first kind of source that has it: the
        // sources after that one cannot change what it means.
        bool answered = false;
        for (const cListedPlaylist& p : m_playlists)
            if (p.name == name) {
                answered = true;
                break;
            }
        // Nothing read so far has this name, so the coming step may be the one that does. Before
        // step 0 the list is empty, and any plain name ends up here.
        if (!answered) return true;
    }
    return false;
}

// cITunesLibrary is a complete type here, so m_itunes can delete the library it holds.
cMusicSources::~cMusicSources() = default;

// Unlike AddSource, this leaves the tracks inside the library: a listed playlist gets no index,
// and GetTracks asks m_itunes for its songs by name. One source is added whether or not a library
// was found.
void cMusicSources::ReadITunes() {
    cMusicSource source;
    source.kind = kSourceITunes;
    const std::u16string places[] = {
        core::JoinPath({platform::MusicFolder(), u"iTunes", u"iTunes Music Library.xml"}),
        core::JoinPath({platform::DocumentsFolder(), u"My Music", u"iTunes", u"iTunes Music Library.xml"}),
    };
    source.read.path = Native(places[0]);
    for (const std::u16string& place : places) {
        // A missing file leaves why empty, so an absent library is not reported as a damaged one.
        if (!platform::IsFilePath(Native(place))) continue;
        source.read.path = Native(place);
        auto library = std::make_unique<cITunesLibrary>(place);
        if (library->IsLoaded()) {
            m_itunes = std::move(library);
            break;
        }
        // There, but no library: the other place may still hold one.
        source.read.why = []() {
            core::cTextBuffer text(256);
            return std::u16string(text.LoadString(IDS_SOURCE_DAMAGED));
        }();
    }
    if (!m_itunes) {
        core::Log(u"Unable to locate iTunes xml file");
        if (!source.read.why.empty())
            core::LogAlways(u"iTunes (" + platform::FromNativeName(source.read.path) +
                            u") could not be read");
        // Listed although unread, so that UnreadChoices can give the reason when a chosen name is
        // not found.
        m_sources.push_back(std::move(source));
        return;
    }
    source.read.read = true;
    // The first place may have held a damaged file before the second one loaded; that reason no
    // longer applies.
    source.read.why.clear();
    core::cLinkList playlists(true);
    m_itunes->GetPlaylists(playlists);
    for (auto* p : core::Each<cPlaylist>(playlists)) {
        if (p->Name().Length() == 0) continue;
        cListedPlaylist listed;
        listed.name = std::u16string(p->Name().View());
        // The index this source will have once it is added at the end of the method, so no other
        // source may be added in between.
        listed.source = m_sources.size();
        listed.kind = p->Kind();
        listed.count = p->Count();
        m_playlists.push_back(std::move(listed));
        ++source.playlistCount;
    }
    m_sources.push_back(std::move(source));
}

void cMusicSources::AddSource(eSourceKind kind, cSourceRead read) {
    cMusicSource source;
    source.kind = kind;
    source.read = std::move(read);
    if (!source.read.why.empty())
        core::LogAlways(SourceNameEnglish(kind) + u" (" + platform::FromNativeName(source.read.path) +
                        u") could not be read: " + source.read.why);
    for (size_t i = 0; i < source.read.playlists.size(); ++i) {
        const cSourcePlaylist& playlist = source.read.playlists[i];
        if (playlist.name.empty()) continue;
        cListedPlaylist listed;
        listed.name = playlist.name;
        listed.source = m_sources.size();
        // The index counts unnamed playlists too, although they are not listed: of "A", "" and
        // "B", the listed ones get 0 and 2, while playlistCount is 2.
        listed.index = i;
        // A player's playlist that cannot be synced is built by a query (smart); a damaged
        // playlist file is an ordinary one all the same.
        const bool player =
            kind == kSourceRhythmbox || kind == kSourceStrawberry || kind == kSourceClementine;
        listed.kind = playlist.syncable || !player ? cPlaylist::kOrdinary : cPlaylist::kSmart;
        listed.count = static_cast<uint32_t>(std::min<size_t>(playlist.tracks.size(), UINT32_MAX));
        listed.syncable = playlist.syncable;
        listed.reason = playlist.reason;
        m_playlists.push_back(std::move(listed));
        ++source.playlistCount;
    }
    // Comes last because the loop reads from source, and because the index stored in its playlists
    // is the size of m_sources before this line.
    m_sources.push_back(std::move(source));
}

void cMusicSources::NameThePlaylists() {
    // The kinds of source each name appears in, and the first of them.
    std::map<std::u16string, std::set<eSourceKind>> kinds;
    std::map<std::u16string, eSourceKind> first;
    for (const cListedPlaylist& p : m_playlists) {
        kinds[p.name].insert(m_sources[p.source].kind);
        // try_emplace keeps the first kind it is given, and m_playlists is in step order, so the
        // earliest kind wins.
        first.try_emplace(p.name, m_sources[p.source].kind);
    }
    for (cListedPlaylist& p : m_playlists) {
        const eSourceKind kind = m_sources[p.source].kind;
        // Kinds are counted, not playlists. "Rock" in both iTunes and Rhythmbox gets the source
        // added to each, and the iTunes one still answers to plain "Rock"; two playlist files
        // called "Rock" both stay "Rock".
        const bool shared = kinds[p.name].size() > 1;
        p.shown = shared ? p.name + u" (" + SourceName(kind) + u")" : p.name;
        p.keepsPlainName = shared && first[p.name] == kind;
    }
}

// The first playlist of that name is enough to decide, as NameThePlaylists treats all playlists of
// one name alike.
bool cMusicSources::IsShared(std::u16string_view name) const {
    for (const cListedPlaylist& p : m_playlists)
        if (p.name == name) return p.shown != p.name;
    return false;
}

// Every name a choice may use for p, the shown one first. The same text can occur more than once,
// which callers must allow for. A shared plain name is included only for the kind that keeps it.
std::vector<std::u16string> cMusicSources::NamesOf(const cListedPlaylist& p) const {
    const eSourceKind kind = m_sources[p.source].kind;
    std::vector<std::u16string> names{p.shown, p.name + u" (" + SourceName(kind) + u")",
                                      p.name + u" (" + SourceNameEnglish(kind) + u")"};
    if (p.keepsPlainName) names.push_back(p.name);
    return names;
}

// Gives indices into m_playlists in listed order, empty when nothing matches. Several are
// possible, as when two folders each hold a playlist file of that name.
std::vector<size_t> cMusicSources::Resolve(std::u16string_view chosen) const {
    std::vector<size_t> found;
    for (size_t i = 0; i < m_playlists.size(); ++i) {
        std::vector<std::u16string> names = NamesOf(m_playlists[i]);
        if (std::find(names.begin(), names.end(), chosen) != names.end()) found.push_back(i);
    }
    return found;
}

void cMusicSources::GetTracks(const std::vector<std::u16string>& chosen, core::cLinkList& items,
                              int32_t firmware, int32_t convertChoice,
                              const std::function<bool()>& cancelled) {
    // One playlist can be chosen under two names, such as "Rock" and "Rock (Rhythmbox)"; its
    // tracks must still be added once.
    std::set<size_t> taken;
    std::set<std::u16string> itunesTaken;
    for (const std::u16string& name : chosen) {
        for (size_t i : Resolve(name)) {
            const cListedPlaylist& listed = m_playlists[i];
            if (!listed.syncable || !taken.insert(i).second) continue;
            const cMusicSource& source = m_sources[listed.source];
            if (source.kind == kSourceITunes) {
                // The library takes every playlist of that name at once.
                if (!m_itunes || !itunesTaken.insert(listed.name).second) continue;
                // The tracks outlive this list, as items takes them over in the loop below.
                core::cLinkList tracks(false);
                m_itunes->GetPlaylistTracks(core::cString(std::u16string_view(listed.name)), tracks);
                for (auto* track : core::Each<cTrack>(tracks)) {
                    if (listed.shown != listed.name) track->SetPlaylist(listed.shown);
                    items.Add(track);  // the item list owns it from here
                }
                continue;
            }
            const cSourcePlaylist& playlist = source.read.playlists[listed.index];
            int32_t position = 1;
            for (const cSourceTrack& song : playlist.tracks) {
                // Asked before each song, since MakeTrack looks at the file itself. The tracks
                // added up to then stay in items.
                if (cancelled && cancelled()) return;
                std::unique_ptr<cTrack> track =
                    MakeTrack(song, listed.shown, position, firmware, convertChoice);
                // Skipped before position moves on, so the numbering has no gaps: if the second of
                // three songs is left out, the others get 1 and 2.
                if (!track) continue;
                if (position < INT32_MAX) ++position;
                items.Add(track.release());  // the list owns its items
            }
        }
    }
}

// Reports chosen playlists that are listed but unsyncable. When a name matches nothing, it adds
// every source that failed with a reason, since there is no telling which of them held the
// playlist.
std::vector<cMusicSources::cUnread> cMusicSources::UnreadChoices(
    const std::vector<std::u16string>& chosen) const {
    std::vector<cUnread> unread;
    bool unanswered = false;
    for (const std::u16string& name : chosen) {
        const std::vector<size_t> hits = Resolve(name);
        unanswered = unanswered || hits.empty();
        for (size_t i : hits)
            if (!m_playlists[i].syncable) unread.push_back({m_playlists[i].shown, m_playlists[i].reason});
    }
    if (unanswered)
        for (const cMusicSource& source : m_sources)
            if (!source.read.read && !source.read.why.empty() && source.kind != kSourceITunes)
                unread.push_back({platform::FromNativeName(source.read.path), source.read.why});
    // The iTunes library keeps its playlists in its reader: one that is there but damaged has
    // no listed playlists at all.
    if (unanswered && !m_itunes)
        for (const cMusicSource& source : m_sources)
            if (source.kind == kSourceITunes && !source.read.why.empty())
                unread.push_back({platform::FromNativeName(source.read.path), source.read.why});
    return unread;
}

void cMusicSources::GetPlaylists(core::cLinkList& list) const {
    for (const cListedPlaylist& p : m_playlists) {
        auto playlist = std::make_unique<cPlaylist>(platform::ToUtf8(p.shown).c_str(), p.kind, p.count);
        playlist->SetSource(SourceName(m_sources[p.source].kind));
        // The other accepted names go along as aliases, so a choice stored under one of them can
        // still be matched to this entry. NamesOf includes the shown name itself, hence the test.
        for (const std::u16string& alias : NamesOf(p))
            if (alias != p.shown) playlist->AddAlias(alias);
        // Such a playlist is still listed, together with its reason.
        if (!p.syncable) playlist->SetUnsyncable(p.reason);
        list.Add(playlist.release());  // the list owns its entries
    }
}

}  // namespace media
