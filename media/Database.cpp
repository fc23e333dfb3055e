#include "media/Database.h"

#include <sqlite3.h>

#include <utility>

namespace media {

namespace {

// The progress handler is called every this many steps; it counts the budget down in these units.
constexpr int kProgressInterval = 10'000;
// No single text or blob of a real library comes near this; a larger one is damage or an attack.
constexpr int kLargestValue = 16 << 20;

cDatabase::eFailure FailureOf(int result) {
    switch (result & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return cDatabase::kBusy;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_IOERR:
            return cDatabase::kCannotOpen;
        default:
            return cDatabase::kDamaged;
    }
}

}  // namespace

cQuery::~cQuery() {
    sqlite3_finalize(m_statement);
}

cQuery::cQuery(cQuery&& other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr)), m_owner(other.m_owner) {}

cQuery& cQuery::operator=(cQuery&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
        m_owner = other.m_owner;
    }
    return *this;
}

cQuery::eStep cQuery::Step() {
    if (m_statement == nullptr) return kError;
    int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) return kRow;
    if (result == SQLITE_DONE) return kDone;
    m_owner->NoteError();
    return kError;
}

bool cQuery::Bind(int index, int64_t value) {
    return m_statement != nullptr && sqlite3_bind_int64(m_statement, index, value) == SQLITE_OK;
}

bool cQuery::IsNull(int column) const {
    return m_statement == nullptr || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int64_t cQuery::Integer(int column) const {
    return m_statement == nullptr ? 0 : sqlite3_column_int64(m_statement, column);
}

std::string_view cQuery::Bytes(int column) const {
    if (m_statement == nullptr) return {};
    // The pointer first, then the size, as SQLite asks: the size refers to the converted value.
    const void* data = sqlite3_column_blob(m_statement, column);
    int size = sqlite3_column_bytes(m_statement, column);
    if (data == nullptr || size <= 0) return {};
    return std::string_view(static_cast<const char*>(data), static_cast<size_t>(size));
}

cDatabase::~cDatabase() {
    sqlite3_close_v2(m_db);
}

bool cDatabase::Open(const std::string& path, int busyMilliseconds) {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_error.clear();
    m_failure = kNoFailure;
    sqlite3* db = nullptr;
    // Read-only: SQLite never writes the file or its journal, and a reader takes only shared
    // locks, so the running player keeps writing while we read (in WAL mode it is not even
    // blocked). No URI parsing, so a path cannot smuggle in options.
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        m_error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(result);
        m_failure = FailureOf(result);
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMilliseconds);
    // The schema comes with the file: nothing in it may run functions with side effects, and the
    // defensive mode refuses what could corrupt the file even if asked.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, kLargestValue);
    sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, 0);
    m_budget = kDatabaseStepBudget / kProgressInterval;
    sqlite3_progress_handler(m_db, kProgressInterval, &cDatabase::Progress, this);
    // sqlite3_open_v2 reads nothing yet: touch the schema now so that a file that is not a
    // database fails here, where the caller can say so, rather than at its first query.
    cQuery probe = Prepare("SELECT count(*) FROM sqlite_master");
    if (!probe.IsValid() || probe.Step() != cQuery::kRow) {
        std::string why = m_error;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_error = why.empty() ? "not a database" : why;
        if (m_failure == kNoFailure) m_failure = kDamaged;
        return false;
    }
    // A join over a library looks its songs up in another order than they are stored: with
    // SQLite's default cache (2 MiB) the same pages are read from the file again and again. The
    // cache only grows as pages are read, up to 32 MiB.
    cQuery cache = Prepare("PRAGMA cache_size = -32768");
    cache.Step();
    return true;
}

cQuery cDatabase::Prepare(std::string_view sql) {
    if (m_db == nullptr) return cQuery();
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (result != SQLITE_OK) {
        NoteError();
        sqlite3_finalize(statement);
        return cQuery();
    }
    return cQuery(statement, this);
}

bool cDatabase::HasTable(std::string_view name) {
    cQuery query = Prepare("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name = ?1");
    if (!query.IsValid()) return false;
    sqlite3_bind_text(query.m_statement, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    return query.Step() == cQuery::kRow;
}

void cDatabase::NoteError() {
    m_error = m_budget == 0 ? "the query took too long" : sqlite3_errmsg(m_db);
    m_failure = m_budget == 0 ? kTooLong : FailureOf(sqlite3_errcode(m_db));
}

int cDatabase::Progress(void* context) {
    auto* self = static_cast<cDatabase*>(context);
    if (self->m_budget == 0) return 1;  // stops the query with SQLITE_INTERRUPT
    --self->m_budget;
    return 0;
}

}  // namespace media
