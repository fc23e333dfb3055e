// Reads another program's SQLite database (a music player's library, a browser's bookmarks) without
// ever writing to it or locking its owner out. The file is outside input: a damaged or hostile one
// gives errors, never a crash or a query that does not end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace media {

class cDatabase;

// One prepared query over an open database. Column texts stay valid until the next Step.
class cQuery {
public:
    enum eStep { kRow, kDone, kError };

    cQuery() = default;
    ~cQuery();
    cQuery(cQuery&& other) noexcept;
    cQuery& operator=(cQuery&& other) noexcept;
    cQuery(const cQuery&) = delete;
    cQuery& operator=(const cQuery&) = delete;

    // False when the text did not compile against this database (a missing table or column).
    bool IsValid() const { return m_statement != nullptr; }
    // A row, the end, or an error (damaged file, the step budget spent, the owner holding a write
    // lock past the wait). A query that is not valid steps straight to kError.
    eStep Step();
    bool Bind(int index, int64_t value);  // index from 1, as SQLite counts

    bool IsNull(int column) const;
    int64_t Integer(int column) const;
    // Text and blob values alike as bytes (some players store text as a blob); empty for null.
    std::string_view Bytes(int column) const;

private:
    friend class cDatabase;
    cQuery(sqlite3_stmt* statement, cDatabase* owner) : m_statement(statement), m_owner(owner) {}

    sqlite3_stmt* m_statement = nullptr;
    cDatabase* m_owner = nullptr;
};

class cDatabase {
public:
    cDatabase() = default;
    ~cDatabase();
    cDatabase(const cDatabase&) = delete;
    cDatabase& operator=(const cDatabase&) = delete;

    // Opens the file at path (UTF-8) read-only. Waits up to busyMilliseconds whenever the owner
    // holds a lock. False when it is missing, not a database, or cannot be read; Error() says why.
    bool Open(const std::string& path, int busyMilliseconds = 2000);
    bool IsOpen() const { return m_db != nullptr; }

    // A query that is not valid when the text does not compile; Error() says why.
    cQuery Prepare(std::string_view sql);
    // True when the database has a table or view of that name.
    bool HasTable(std::string_view name);

    const std::string& Error() const { return m_error; }

    // What the last error was, for callers that tell the user what to do about it: a lock
    // that did not go within the wait is worth trying again, a damaged file is not.
    enum eFailure { kNoFailure, kBusy, kTooLong, kCannotOpen, kDamaged };
    eFailure Failure() const { return m_failure; }

private:
    friend class cQuery;
    void NoteError();
    static int Progress(void* context);

    sqlite3* m_db = nullptr;
    std::string m_error;
    eFailure m_failure = kNoFailure;
    uint64_t m_budget = 0;  // virtual-machine steps left before a query is stopped
};

// How many SQLite virtual-machine steps one database may take in all before its queries are
// stopped: far more than reading a player's library needs, few enough that a crafted view whose
// query never ends is cut off within about two seconds.
inline constexpr uint64_t kDatabaseStepBudget = 250'000'000;

}  // namespace media
