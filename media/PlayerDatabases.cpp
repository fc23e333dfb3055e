// Strawberry and Clementine keep their saved playlists in their SQLite library database: the
// playlists table, its items (by the playlist's ROWID) and, for an item from the library, the
// song's row. Read only, through the read-only database reader, while the player may be running.
// Their full-text tables are never named: they need the player's own tokenizer.
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Log.h"
#include "media/Database.h"
#include "media/PlayerEntries.h"
#include "media/PlayerLibraries.h"
#include "platform/Files.h"
#include "resources/StringIds.h"

namespace media {

namespace {

// One player's schema. The items query gives, per item in ROWID order: the playlist's ROWID;
// the kind (kLibraryItem, kFileItem, anything else is not a local file); the item's own
// location (two columns: the second is used when the first is empty); the item's title,
// artist, album, track; whether the library song was found; the song's location, title,
// artist, album, track.
struct cPlayerSchema {
    const char16_t* player;
    const char* itemsQuery;
};

constexpr int64_t kLibraryItem = 2;
constexpr int64_t kFileItem = 1;

enum eItemColumn {
    kPlaylist,
    kKind,
    kItemLocation,
    kItemUrl,
    kItemTitle,
    kItemArtist,
    kItemAlbum,
    kItemTrack,
    kSongFound,
    kSongLocation,
    kSongTitle,
    kSongArtist,
    kSongAlbum,
    kSongTrack,
};

// Strawberry: item type 2 is a song of the collection (collection_id is the song's ROWID),
// 1 a file outside it with its own url and tags, 5 a stream; the others are services'.
constexpr cPlayerSchema kStrawberry = {
    u"Strawberry",
    "SELECT i.playlist, CASE i.type WHEN 2 THEN 2 WHEN 1 THEN 1 ELSE 0 END,"
    " i.url, NULL, i.title, i.artist, i.album, i.track,"
    " s.ROWID IS NOT NULL, s.url, s.title, s.artist, s.album, s.track"
    " FROM playlist_items AS i LEFT JOIN songs AS s ON i.type = 2 AND s.ROWID = i.collection_id"
    " ORDER BY i.ROWID",
};

// Clementine: 'Library' items refer to songs.ROWID by library_id, 'File' items carry their
// own file; 'Stream', 'Radio' and the services' kinds are not local files. The file is in
// filename, a blob of the percent-encoded URL although the column is declared as text.
constexpr cPlayerSchema kClementine = {
    u"Clementine",
    "SELECT i.playlist, CASE i.type WHEN 'Library' THEN 2 WHEN 'File' THEN 1 ELSE 0 END,"
    " i.filename, i.url, i.title, i.artist, i.album, i.track,"
    " s.ROWID IS NOT NULL, s.filename, s.title, s.artist, s.album, s.track"
    " FROM playlist_items AS i LEFT JOIN songs AS s ON i.type = 'Library' AND s.ROWID = i.library_id"
    " ORDER BY i.ROWID",
};

// A query that failed, in the user's terms. A query that did not compile found no table or
// column it needs: another player's file, or a version whose schema we do not know.
void FailQuery(cSourceRead& result, const cPlayerSchema& schema, cDatabase& db, bool compiled) {
    unsigned why = IDS_SOURCE_DAMAGED;
    switch (db.Failure()) {
        case cDatabase::kBusy:
            why = IDS_SOURCE_LOCKED;
            break;
        case cDatabase::kTooLong:
            why = IDS_SOURCE_TOO_SLOW;
            break;
        case cDatabase::kCannotOpen:
            why = IDS_SOURCE_UNREADABLE_FMT;
            break;
        default:
            why = compiled ? IDS_SOURCE_DAMAGED : IDS_SOURCE_UNKNOWN_FORMAT;
            break;
    }
    FailSource(result, schema.player, why, db.Error());
}

void TakeTags(const cQuery& query, int title, cSourceTrack& track) {
    track.title = PlayerText(query.Bytes(title));
    track.artist = PlayerText(query.Bytes(title + 1));
    track.album = PlayerText(query.Bytes(title + 2));
    track.trackNumber = PlayerTrackNumber(query.Integer(title + 3));
}

// The item's file and tags; false when it is no local file (a stream, a service's track, a
// library song that is gone).
bool TakeItem(const cQuery& query, cSourceTrack& track) {
    const int64_t kind = query.Integer(kKind);
    if (kind == kLibraryItem && query.Integer(kSongFound) != 0) {
        if (!LocalFilePath(query.Bytes(kSongLocation), track.path)) return false;
        TakeTags(query, kSongTitle, track);
        return true;
    }
    // A file of its own; a library item whose song has left the library may still carry one.
    if (kind != kFileItem && kind != kLibraryItem) return false;
    std::string_view location = query.Bytes(kItemLocation);
    if (location.empty()) location = query.Bytes(kItemUrl);
    if (!LocalFilePath(location, track.path)) return false;
    TakeTags(query, kItemTitle, track);
    return true;
}

cSourceRead ReadPlayerDatabase(const std::string& path, const cPlayerSchema& schema) {
    cSourceRead result;
    result.path = path;
    platform::cFileStat stat;
    if (!platform::StatPath(path, stat, true)) return result;  // no such player here
    if (stat.type != platform::eFileType::kFile) {
        FailSource(result, schema.player, IDS_SOURCE_UNKNOWN_FORMAT, "not a regular file");
        return result;
    }
    cDatabase db;
    if (!db.Open(path)) {
        FailQuery(result, schema, db, true);
        return result;
    }

    // The playlists by ROWID, which is what the items refer to.
    std::unordered_map<int64_t, size_t> byRowid;
    cSourceBudget budget;
    uint32_t nameless = 0;
    {
        cQuery playlists = db.Prepare("SELECT ROWID, name FROM playlists ORDER BY ROWID");
        cQuery::eStep step;
        while ((step = playlists.Step()) == cQuery::kRow) {
            cSourcePlaylist playlist;
            playlist.name = PlayerText(playlists.Bytes(1));
            // A chosen playlist is stored by its name, and an empty name cannot be stored.
            if (playlist.name.empty()) {
                ++nameless;
                continue;
            }
            if (!budget.Take(sizeof playlist + 2 * playlist.name.size())) {
                FailSource(result, schema.player, IDS_SOURCE_TOO_LARGE,
                           "more playlists than any library holds");
                return result;
            }
            if (byRowid.try_emplace(playlists.Integer(0), result.playlists.size()).second)
                result.playlists.push_back(std::move(playlist));
        }
        if (step != cQuery::kDone) {
            FailQuery(result, schema, db, playlists.IsValid());
            return result;
        }
    }
    if (nameless > 0) core::LogF(u"%s: %u playlists without a name left out", schema.player, nameless);

    cQuery items = db.Prepare(schema.itemsQuery);
    cQuery::eStep step;
    while ((step = items.Step()) == cQuery::kRow) {
        auto owner = byRowid.find(items.Integer(kPlaylist));
        if (owner == byRowid.end()) continue;  // an item of a playlist that is gone
        cSourcePlaylist& playlist = result.playlists[owner->second];
        cSourceTrack track;
        if (!TakeItem(items, track)) {
            ++playlist.skipped;
            continue;
        }
        if (!budget.Take(track)) {
            FailSource(result, schema.player, IDS_SOURCE_TOO_LARGE, "more tracks than any library holds");
            return result;
        }
        playlist.tracks.push_back(std::move(track));
    }
    if (step != cQuery::kDone) {
        FailQuery(result, schema, db, items.IsValid());
        return result;
    }
    for (const cSourcePlaylist& playlist : result.playlists)
        if (playlist.skipped > 0)
            core::LogF(u"%s playlist %s: %u entries that are no local file left out", schema.player,
                       playlist.name.c_str(), playlist.skipped);
    result.read = true;
    return result;
}

}  // namespace

cSourceRead ReadStrawberry(const std::string& databasePath) {
    return ReadPlayerDatabase(databasePath, kStrawberry);
}

cSourceRead ReadClementine(const std::string& databasePath) {
    return ReadPlayerDatabase(databasePath, kClementine);
}

}  // namespace media
