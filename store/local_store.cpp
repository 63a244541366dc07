#include "store/local_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>
#include <memory>

#include "platform/sys/user_dirs.h"

namespace local_store {
namespace {

// Statement texts. Values are "?" parameters bound at run time, so a name or
// password with a quote is stored exactly and can never change a statement.
constexpr const char* sql_table_exists = "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?";
constexpr const char* sql_read_version = "select version from app_local_data_ver";
constexpr const char* sql_drop_version = "drop table app_local_data_ver";
constexpr const char* sql_drop_flag = "drop table app_flag";
constexpr const char* sql_drop_account = "drop table account_info";
constexpr const char* sql_create_version = "CREATE TABLE app_local_data_ver (version INT);";
constexpr const char* sql_create_flag = "CREATE TABLE app_flag (first_run INT, first_upload INT);";
constexpr const char* sql_create_account =
    "CREATE TABLE account_info (user_name CHAR, user_pwd CHAR, session_id CHAR, remember_me INT, "
    "last_login INT);";
constexpr const char* sql_write_version = "insert into app_local_data_ver (version) values (?);";
constexpr const char* sql_first_flag_row = "insert into app_flag (first_run, first_upload) values (?, ?);";
constexpr const char* sql_read_first_run = "select first_run from app_flag";
constexpr const char* sql_clear_first_run = "update app_flag set first_run=?";
constexpr const char* sql_count_accounts = "select count(*) from account_info";
constexpr const char* sql_read_user_name = "select user_name from account_info";
constexpr const char* sql_new_account =
    "insert into account_info (user_name, user_pwd, session_id, remember_me, last_login)"
    "                 values (?, ?, ?, ?, ?);";
constexpr const char* sql_replace_account =
    "update account_info set user_name=?, user_pwd=?, session_id=?, remember_me=?, last_login=?";
constexpr const char* sql_same_account = "update account_info set user_pwd=?, remember_me=? ";
constexpr const char* sql_session_other_name = "update account_info set user_name=?, session_id=?";
constexpr const char* sql_session_same_name = "update account_info set session_id=?";
// Files written by earlier builds held passwords in clear text; they are
// emptied on open. secure_delete makes SQLite zero freed and overwritten
// content, so no old password (or dropped table) lingers in the file's bytes.
constexpr const char* sql_secure_delete = "PRAGMA secure_delete = ON";
constexpr const char* sql_forget_passwords = "update account_info set user_pwd='' where user_pwd<>''";

// One line on stdout per failure: the operation and SQLite's message.
constexpr const char* log_store_failed = "local_store %s failed: %s\n";
// A file of a newer program is neither migrated nor used.
constexpr const char* log_store_newer =
    "local_store open_store: %s has schema %lld, newer than this program's %d; left untouched, running without "
    "the store\n";

std::unique_ptr<SQLite::Database> g_db;

// Stages the statement text in the caller's buffer and prepares it from there.
SQLite::Statement prepare(SQLite::Database& db, statement_buffer sql, const char* text) {
    std::snprintf(sql.data(), sql.size(), "%s", text);
    return SQLite::Statement(db, sql.data());
}

void run(SQLite::Database& db, statement_buffer sql, const char* text) {
    prepare(db, sql, text).exec();
}

bool table_exists(SQLite::Database& db, statement_buffer sql, const char* table) {
    SQLite::Statement q = prepare(db, sql, sql_table_exists);
    q.bind(1, table);
    return q.executeStep() && q.getColumn(0).getInt64() == 1;
}

// The schema version the file names; 0 when it names none (an empty version
// table is as unknown as a missing one).
long long stored_version(SQLite::Database& db, statement_buffer sql) {
    if (!table_exists(db, sql, "app_local_data_ver")) return 0;
    SQLite::Statement q = prepare(db, sql, sql_read_version);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

bool has_current_version(SQLite::Database& db, statement_buffer sql) {
    return stored_version(db, sql) == schema_version;
}

void migrate(SQLite::Database& db, statement_buffer sql) {
    if (!has_current_version(db, sql)) {
        if (table_exists(db, sql, "app_local_data_ver")) run(db, sql, sql_drop_version);
        if (table_exists(db, sql, "app_flag")) run(db, sql, sql_drop_flag);
        if (table_exists(db, sql, "account_info")) run(db, sql, sql_drop_account);
        run(db, sql, sql_create_version);
        SQLite::Statement v = prepare(db, sql, sql_write_version);
        v.bind(1, schema_version);
        v.exec();
    }
    if (!table_exists(db, sql, "app_flag")) {
        run(db, sql, sql_create_flag);
        SQLite::Statement f = prepare(db, sql, sql_first_flag_row);
        f.bind(1, 1);
        f.bind(2, 1);
        f.exec();
    }
    if (!table_exists(db, sql, "account_info")) run(db, sql, sql_create_account);
    run(db, sql, sql_forget_passwords);
}

long long account_count(SQLite::Database& db, statement_buffer sql) {
    SQLite::Statement q = prepare(db, sql, sql_count_accounts);
    return q.executeStep() ? q.getColumn(0).getInt64() : 0;
}

// The first row's name, or empty when there is no row.
std::string stored_user_name(SQLite::Database& db, statement_buffer sql) {
    SQLite::Statement q = prepare(db, sql, sql_read_user_name);
    return q.executeStep() ? q.getColumn(0).getString() : std::string();
}

void log_failure(const char* operation, const SQLite::Exception& e) {
    std::string message = e.what();
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::printf(log_store_failed, operation, message.c_str());
    std::fflush(stdout);
}

// Runs one store operation on the open connection; a closed store does
// nothing, and a failure is logged instead of leaving the store.
template <typename Operation>
void guarded(const char* name, Operation&& operation) {
    if (!g_db) return;
    try {
        operation(*g_db);
    } catch (const SQLite::Exception& e) {
        log_failure(name, e);
    }
}

}  // namespace

std::string default_path() {
    return platform::data_folder() + db_file_name;
}

int open_store(statement_buffer sql, const std::string& db_path) {
    g_db.reset();
    try {
        auto db = std::make_unique<SQLite::Database>(db_path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The pragma answers with a row, so it goes through exec, not a statement.
        std::snprintf(sql.data(), sql.size(), "%s", sql_secure_delete);
        db->exec(sql.data());
        // A newer program's file would lose its rows to the migration below
        // (an unknown schema is dropped): it is only read, and closed again.
        const long long version = stored_version(*db, sql);
        if (version > schema_version) {
            std::printf(log_store_newer, db_path.c_str(), version, schema_version);
            std::fflush(stdout);
            return -1;
        }
        SQLite::Transaction schema_change(*db);
        migrate(*db, sql);
        schema_change.commit();
        g_db = std::move(db);
        return 0;
    } catch (const SQLite::Exception& e) {
        log_failure("open_store", e);
        return -1;
    }
}

void close_store(statement_buffer) {
    g_db.reset();
}

bool is_open() {
    return g_db != nullptr;
}

int get_first_run(statement_buffer sql) {
    int first_run = 0;
    guarded("get_first_run", [&](SQLite::Database& db) {
        SQLite::Statement q = prepare(db, sql, sql_read_first_run);
        if (q.executeStep()) first_run = q.getColumn(0).getInt();
    });
    return first_run;
}

void clear_first_run(statement_buffer sql) {
    guarded("clear_first_run", [&](SQLite::Database& db) {
        SQLite::Statement u = prepare(db, sql, sql_clear_first_run);
        u.bind(1, 0);
        u.exec();
    });
}

void save_account(statement_buffer sql, const std::string& user, const std::string& /*pwd*/, int remember) {
    // The password is never written: user_pwd keeps its column but is always
    // empty, so the file never holds a secret in clear text.
    static const std::string no_password;
    static const std::string no_session;
    guarded("save_account", [&](SQLite::Database& db) {
        if (account_count(db, sql) == 0) {
            SQLite::Statement s = prepare(db, sql, sql_new_account);
            s.bind(1, user);
            s.bind(2, no_password);
            s.bind(3, no_session);
            s.bind(4, remember);
            s.bind(5, 0);
            s.exec();
        } else if (stored_user_name(db, sql) != user) {
            SQLite::Statement s = prepare(db, sql, sql_replace_account);
            s.bind(1, user);
            s.bind(2, no_password);
            s.bind(3, no_session);
            s.bind(4, remember);
            s.bind(5, 0);
            s.exec();
        } else {
            SQLite::Statement s = prepare(db, sql, sql_same_account);
            s.bind(1, no_password);
            s.bind(2, remember);
            s.exec();
        }
    });
}

void save_session(statement_buffer sql, const std::string& user, const std::string& session_id) {
    guarded("save_session", [&](SQLite::Database& db) {
        if (account_count(db, sql) != 1) return;
        if (stored_user_name(db, sql) != user) {
            SQLite::Statement s = prepare(db, sql, sql_session_other_name);
            s.bind(1, user);
            s.bind(2, session_id);
            s.exec();
        } else {
            SQLite::Statement s = prepare(db, sql, sql_session_same_name);
            s.bind(1, session_id);
            s.exec();
        }
    });
}

}  // namespace local_store
