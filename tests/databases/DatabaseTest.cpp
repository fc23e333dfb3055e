// The read-only database reader over real SQLite files the tests build: what it reads, that it
// never writes, and that damaged or hostile files end in an error rather than a crash or a hang.
#include "media/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/TestWorld.h"

using media::cDatabase;
using media::cQuery;
using testsupport::TestWorld;

namespace {

// Runs SQL against a fresh file with the full (writing) SQLite, as the owning program would.
void Build(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string why = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << why;
}

struct Stamp {
    off_t size;
    timespec mtime;
};

Stamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return {st.st_size, st.st_mtim};
}

}  // namespace

TEST(Database, ReadsTextBlobIntegerAndNullAndLeavesTheFileAlone) {
    TestWorld world;
    auto path = world.Root() / "library.db";
    Build(path,
          "CREATE TABLE songs(title TEXT, filename TEXT, track INTEGER);"
          "INSERT INTO songs VALUES('One', CAST('file:///m/a%20b.flac' AS BLOB), 3);"
          "INSERT INTO songs VALUES(NULL, NULL, NULL);");
    Stamp before = StampOf(path);

    cDatabase db;
    ASSERT_TRUE(db.Open(path.string())) << db.Error();
    EXPECT_TRUE(db.HasTable("songs"));
    EXPECT_FALSE(db.HasTable("playlists"));
    cQuery query = db.Prepare("SELECT title, filename, track FROM songs ORDER BY ROWID");
    ASSERT_TRUE(query.IsValid());
    ASSERT_EQ(query.Step(), cQuery::kRow);
    EXPECT_EQ(query.Bytes(0), "One");
    EXPECT_EQ(query.Bytes(1), "file:///m/a%20b.flac");  // a blob reads as its bytes
    EXPECT_EQ(query.Integer(2), 3);
    ASSERT_EQ(query.Step(), cQuery::kRow);
    EXPECT_TRUE(query.IsNull(0));
    EXPECT_EQ(query.Bytes(1), "");
    EXPECT_EQ(query.Step(), cQuery::kDone);

    // Read-only means read-only, even when asked to write.
    cQuery write = db.Prepare("INSERT INTO songs VALUES('x','y',1)");
    EXPECT_TRUE(!write.IsValid() || write.Step() == cQuery::kError);
    Stamp after = StampOf(path);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
}

TEST(Database, ReadsWhileTheOwnerHoldsAWalDatabaseOpenForWriting) {
    TestWorld world;
    auto path = world.Root() / "player.db";
    Build(path, "PRAGMA journal_mode=WAL; CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(1);");
    sqlite3* owner = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &owner), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(owner, "BEGIN; INSERT INTO t VALUES(2);", nullptr, nullptr, nullptr), SQLITE_OK);

    cDatabase db;
    ASSERT_TRUE(db.Open(path.string(), 100)) << db.Error();
    cQuery query = db.Prepare("SELECT count(*) FROM t");
    ASSERT_EQ(query.Step(), cQuery::kRow);
    EXPECT_EQ(query.Integer(0), 1);  // the owner's open transaction is not seen, and not waited for

    EXPECT_EQ(sqlite3_exec(owner, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(owner);
}

TEST(Database, DamagedMissingAndHostileFilesEndInAnError) {
    TestWorld world;
    cDatabase db;
    EXPECT_FALSE(db.Open((world.Root() / "missing.db").string()));
    EXPECT_FALSE(std::filesystem::exists(world.Root() / "missing.db"));  // never created

    auto text = world.Root() / "text.db";
    TestWorld::WriteFile(text, "this is not a database at all, only some text of a good length\n");
    EXPECT_FALSE(db.Open(text.string()));
    EXPECT_FALSE(db.Error().empty());

    // A real database cut short in the middle of its pages.
    auto cut = world.Root() / "cut.db";
    std::string rows;
    for (int i = 0; i < 2000; ++i) rows += "INSERT INTO t VALUES('" + std::string(200, 'a' + i % 26) + "');";
    Build(cut, "CREATE TABLE t(v TEXT);" + rows);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    if (db.Open(cut.string())) {
        cQuery query = db.Prepare("SELECT v FROM t");
        cQuery::eStep step;
        while ((step = query.Step()) == cQuery::kRow) {
        }
        EXPECT_EQ(step, cQuery::kError);
    }

    // A view whose query never ends is stopped by the step budget.
    auto endless = world.Root() / "endless.db";
    Build(endless,
          "CREATE VIEW playlists AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
          "SELECT i FROM n WHERE i < 0;");
    ASSERT_TRUE(db.Open(endless.string()));
    cQuery query = db.Prepare("SELECT * FROM playlists");
    ASSERT_TRUE(query.IsValid());
    EXPECT_EQ(query.Step(), cQuery::kError);
    EXPECT_EQ(db.Error(), "the query took too long");
}
