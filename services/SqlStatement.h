#pragma once
#include <cstdint>
#include <span>
#include <vector>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace services {

// One prepared SQLite statement of the services' tables: bind, step, read columns, and reset for the next
// use. Owns the statement (finalized at its end); borrows the connection, which must outlive it. A statement
// that failed to prepare, or whose bind failed, answers every step with the failure, so a caller checks
// once, at the step. Private to services/*.cpp; the SQLite types stay behind it and PreferenceStore.
class SqlStatement {
public:
    SqlStatement() = default;
    /// Prepares `sql` on `db` (null: no database); `persistent` for a statement kept for many uses.
    SqlStatement(sqlite3* db, const char* sql, bool persistent = false);
    ~SqlStatement();
    SqlStatement(SqlStatement&& other) noexcept;
    SqlStatement& operator=(SqlStatement&& other) noexcept;
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    /// Whether it was prepared.
    bool prepared() const { return stmt_ != nullptr; }
    /// The SQLite result of the prepare (SQLITE_OK when prepared).
    int prepareResult() const { return prepareResult_; }

    /// Binds a text (any bytes; an empty one stays an empty text, not NULL) to parameter `i` [from 1]. The
    /// text is not copied: it must last until the step.
    void bind(int i, std::string_view text);
    void bind(int i, std::int64_t value);
    /// Binds bytes as a blob (an empty span stays an empty blob); not copied, as for a text.
    void bindBytes(int i, std::span<const std::uint8_t> bytes);
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    /// A blob (or text) column's bytes; empty for NULL.
    std::vector<std::uint8_t> bytes(int column) const;
    /// Clears the bindings and the last step, for the next use; keeps the preparation.
    void reset();

    /// Resets the statement when the call that uses it returns, so that no read keeps a transaction open
    /// and no bound text outlives the caller's buffer.
    class Use {
    public:
        explicit Use(SqlStatement& s) : s_(s) {}
        ~Use() { s_.reset(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        SqlStatement& s_;
    };

private:
    sqlite3_stmt* stmt_ = nullptr;
    int prepareResult_ = 0;
    int bindResult_ = 0;   ///< The first failed bind since the last reset; SQLITE_OK when none.
};

}  // namespace services
