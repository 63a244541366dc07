// The local store: a small SQLite file that remembers whether the first
// successful sign-in has happened and the account last signed in with
// "remember me". One process-wide connection, owned here. open_store runs on
// the thread that starts the core, before the core's worker runs; every other
// operation runs on the core's worker thread. There is no lock: one thread at
// a time uses the connection and the caller's statement buffer.
//
// No exception leaves these functions. A store failure (a file that cannot be
// opened, a malformed statement, a full disk) is logged to stdout in one line
// and the caller carries on: after a failed open the store stays closed and
// every operation is a quiet no-op; after a failed statement the connection
// stays open for the next one.
#pragma once
#include <cstddef>
#include <span>
#include <string>

namespace local_store {

// The core owns a buffer of this size; each statement's text is staged in it
// before it is prepared. Values never enter the text: they are bound.
inline constexpr std::size_t statement_buffer_size = 4096;
using statement_buffer = std::span<char, statement_buffer_size>;

inline constexpr const char* db_file_name = "app_local_data.db";
inline constexpr int schema_version = 11;

// platform::data_folder() + db_file_name. Does not create the folder.
std::string default_path();

// Opens (creating when missing) the database at db_path, closing an open one
// first, and brings it to schema version 11; an older or unknown schema is
// dropped and recreated empty. A file whose schema is newer than 11 (written
// by a later version of the program) is left exactly as it is: one line says
// so and the store stays closed. Returns 0, or -1 when the store could not be
// opened or is newer (logged; the store then stays closed).
int open_store(statement_buffer sql, const std::string& db_path);

// Closes the connection, if open.
void close_store(statement_buffer sql);

// Whether a connection is open.
bool is_open();

// The first-run flag: 1 until clear_first_run, 0 when the store is closed.
int get_first_run(statement_buffer sql);
void clear_first_run(statement_buffer sql);

// Remembers the account: inserts the row when there is none, replaces it when
// it belongs to another name, else updates the remember flag. The password is
// deliberately not stored: user_pwd always receives an empty text. The
// session id is emptied whenever the row changes hands.
void save_account(statement_buffer sql, const std::string& user, const std::string& pwd, int remember);

// Records the session id of the one stored account (with user's name when the
// stored name differs). Does nothing unless exactly one account row exists.
void save_session(statement_buffer sql, const std::string& user, const std::string& session_id);

}  // namespace local_store
