// Browser bookmark files as the browsers leave them, built by the tests: a Firefox places.sqlite
// with the real layout of moz_places and moz_bookmarks in WAL mode, kept open (and locked) as
// a running Firefox keeps it, and a Chromium Bookmarks file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testsupport {

class PlacesFixture {
public:
    // Ids of Firefox's roots as a new profile numbers them.
    static constexpr int64_t kRoot = 1, kMenu = 2, kToolbar = 3, kTags = 4, kUnfiled = 5, kMobile = 6;

    // exclusive: hold the database locked the way Firefox does while it runs.
    explicit PlacesFixture(const std::filesystem::path& path, bool exclusive = true) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot make places.sqlite");
        // The locking mode has to come before the switch to WAL: SQLite then keeps its WAL index
        // in its own memory, makes no -shm file and holds the lock until the connection closes.
        if (exclusive) Exec("PRAGMA locking_mode = EXCLUSIVE");
        Exec("PRAGMA journal_mode = WAL");
        // With automatic checkpoints off, new rows stay in the -wal until Checkpoint or the close,
        // so a reader that looks at the main file alone misses them.
        Exec("PRAGMA wal_autocheckpoint = 0");
        Exec(R"(CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR,
                rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL,
                typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER,
                guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL,
                description TEXT, preview_image_url TEXT, site_name TEXT, origin_id INTEGER,
                recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER,
                recalc_alt_frecency INTEGER NOT NULL DEFAULT 0))");
        Exec(R"(CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL,
                parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT,
                dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0,
                syncChangeCounter INTEGER NOT NULL DEFAULT 1))");
        Exec("CREATE UNIQUE INDEX moz_places_guid_uniqueindex ON moz_places (guid)");
        Exec("CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type)");
        Exec("CREATE INDEX moz_bookmarks_parentindex ON moz_bookmarks (parent, position)");
        // The root's parent is 0, an id no row has. The five folders after it get positions 0 to 4
        // in the order they are added here.
        Row(kRoot, 2, 0, 0, "", "root________");
        Row(kMenu, 2, 0, kRoot, "menu", "menu________");
        Row(kToolbar, 2, 0, kRoot, "toolbar", "toolbar_____");
        Row(kTags, 2, 0, kRoot, "tags", "tags________");
        Row(kUnfiled, 2, 0, kRoot, "unfiled", "unfiled_____");
        Row(kMobile, 2, 0, kRoot, "mobile", "mobile______");
    }
    ~PlacesFixture() { Close(); }
    PlacesFixture(const PlacesFixture&) = delete;
    PlacesFixture& operator=(const PlacesFixture&) = delete;

    // Type 2 is a folder. The first one made by a test gets id 7, since m_nextId starts at kMobile
    // and is raised before use.
    int64_t Folder(int64_t parent, const std::string& title) { return Row(++m_nextId, 2, 0, parent, title); }
    // placeTitle: the page's own title, shown when the bookmark has none.
    int64_t Bookmark(int64_t parent, const std::string& title, const std::string& url,
                     const std::string& placeTitle = "") {
        // Each call makes a new place, even for a URL used before, and the bookmark row then
        // points to it through fk.
        int64_t place = ++m_nextPlace;
        sqlite3_stmt* st = Prepare(
            "INSERT INTO moz_places (id, url, title, rev_host, guid, foreign_count, url_hash) "
            "VALUES (?1, ?2, ?3, 'moc.elpmaxe.', ?4, 1, ?1)");
        sqlite3_bind_int64(st, 1, place);
        sqlite3_bind_text(st, 2, url.c_str(), -1, SQLITE_TRANSIENT);
        // An empty placeTitle is stored as NULL, so the page counts as having no title rather than
        // a blank one.
        if (placeTitle.empty())
            sqlite3_bind_null(st, 3);
        else
            sqlite3_bind_text(st, 3, placeTitle.c_str(), -1, SQLITE_TRANSIENT);
        std::string guid = "place" + std::to_string(place);
        sqlite3_bind_text(st, 4, guid.c_str(), -1, SQLITE_TRANSIENT);
        Done(st);
        return Row(++m_nextId, 1, place, parent, title);
    }
    // Type 3 is a separator: it has no place, and Row stores its empty title as NULL.
    int64_t Separator(int64_t parent) { return Row(++m_nextId, 3, 0, parent, ""); }

    // Folds the -wal into the database file: rows added later live only in the -wal.
    void Checkpoint() { Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }
    // Clearing the pointer makes a second call harmless, which the destructor relies on after a
    // test has closed the database itself.
    void Close() {
        if (m_db) sqlite3_close(m_db);
        m_db = nullptr;
    }
    void Exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before being freed and the throw
            // leaks nothing.
            std::string why = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(sql + ": " + why);
        }
    }

private:
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
        return st;
    }
    void Done(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        // Finalized before the result is checked, so a failed insert releases its statement too
        // and cannot hold up the close.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // The position is the number of rows already under the parent, so siblings count up from 0 in
    // the order they are added. An fk of 0 means no place and is stored as NULL.
    int64_t Row(int64_t id, int type, int64_t fk, int64_t parent, const std::string& title,
                const std::string& guid = "") {
        sqlite3_stmt* st = Prepare(
            "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, dateAdded, lastModified, "
            "guid) "
            "VALUES (?1, ?2, ?3, ?4, (SELECT count(*) FROM moz_bookmarks WHERE parent = ?4 AND id <> ?1), "
            "?5, "
            "1700000000000000, 1700000000000000, ?6)");
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_int(st, 2, type);
        if (fk)
            sqlite3_bind_int64(st, 3, fk);
        else
            sqlite3_bind_null(st, 3);
        sqlite3_bind_int64(st, 4, parent);
        if (title.empty() && type != 2)
            sqlite3_bind_null(st, 5);
        else
            sqlite3_bind_text(st, 5, title.c_str(), -1, SQLITE_TRANSIENT);
        std::string g = guid.empty() ? "bookmark" + std::to_string(id) : guid;
        // Guids are brought to 12 characters: id 7 gives bookmark7___. The roots' guids have that
        // length already and stay as they are.
        g.resize(12, '_');
        sqlite3_bind_text(st, 6, g.c_str(), -1, SQLITE_TRANSIENT);
        Done(st);
        return id;
    }

    sqlite3* m_db = nullptr;
    int64_t m_nextId = kMobile;
    int64_t m_nextPlace = 0;
};

}  // namespace testsupport
