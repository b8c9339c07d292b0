/*
 * Wraps one SQLite statement so that its errors surface in one place. The constructor and the
 * binds only record their result codes, and step returns a recorded failure instead of running the
 * SQL. Column reads are valid only after step has returned SQLITE_ROW and before the next step or
 * reset. A reset forgets a failed bind, while a failed prepare stays.
 */
#include "services/SqlStatement.h"

#include <utility>

#include <sqlite3.h>

namespace services {

SqlStatement::SqlStatement(sqlite3* db, const char* sql, bool persistent) {
    if (db == nullptr) {
        prepareResult_ = SQLITE_MISUSE;
        return;
    }
    prepareResult_ = sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
    if (prepareResult_ != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

SqlStatement::~SqlStatement() { sqlite3_finalize(stmt_); }

SqlStatement::SqlStatement(SqlStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), prepareResult_(other.prepareResult_), bindResult_(other.bindResult_) {}

SqlStatement& SqlStatement::operator=(SqlStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        prepareResult_ = other.prepareResult_;
        bindResult_ = other.bindResult_;
    }
    return *this;
}

void SqlStatement::bind(int i, std::string_view text) {
    if (stmt_ == nullptr) return;
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    const int rc = sqlite3_bind_text64(stmt_, i, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
    // Keeps the first failure: when parameter 1 fails and parameter 2 then binds well, step still
    // reports the code of parameter 1.
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

void SqlStatement::bind(int i, std::int64_t value) {
    if (stmt_ == nullptr) return;
    const int rc = sqlite3_bind_int64(stmt_, i, value);
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

void SqlStatement::bindBytes(int i, std::span<const std::uint8_t> bytes) {
    if (stmt_ == nullptr) return;
    // SQLite binds NULL for a null blob pointer, so an empty span borrows this address; it is
    // static because SQLITE_STATIC leaves the bytes uncopied.
    static const std::uint8_t none = 0;
    const int rc = sqlite3_bind_blob64(stmt_, i, bytes.empty() ? &none : bytes.data(), bytes.size(), SQLITE_STATIC);
    if (bindResult_ == SQLITE_OK) bindResult_ = rc;
}

int SqlStatement::step() {
    // A default-constructed or moved-from statement can have no handle while prepareResult_ is 0,
    // which a caller could take for success.
    if (stmt_ == nullptr) return prepareResult_ != SQLITE_OK ? prepareResult_ : SQLITE_ERROR;
    if (bindResult_ != SQLITE_OK) return bindResult_;
    return sqlite3_step(stmt_);
}

std::int64_t SqlStatement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string SqlStatement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (data == nullptr) return {};
    // The length is read after sqlite3_column_text, whose conversion to UTF-8 can change it.
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<std::uint8_t> SqlStatement::bytes(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt_, column));
}

void SqlStatement::reset() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    // sqlite3_reset alone keeps the bindings, and with them pointers into the caller's buffers.
    sqlite3_clear_bindings(stmt_);
    bindResult_ = SQLITE_OK;
}

}  // namespace services
