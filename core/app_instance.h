// app_instance: the core object. It owns the core message queue and the worker
// thread app_proc_thread that serves it one message at a time, the table of
// user sessions, the running flag, the local store's statement buffer and the
// command listener's thread. The process has one, reached through
// get_instance(); tests may construct their own (one at a time, since the
// store connection and the window adapter are process-wide). Posting
// operations and is_running may be called from any thread; start and the
// destructor from the owning (window) thread; the handlers (get_message to
// close_session, quit) run on the worker thread only.
//
// Automatic sign-in after a failed login is bounded: at most
// kMaxAutoLoginRetries (3) automatic retries in a row; a successful login
// resets the count. A failed login beyond the bound only forgets the stored
// session id and logs kAutoLoginGivenUpLine.
#pragma once
#include "core/app_constants.h"

#include "core/base_value.h"
#include "core/bcst_simple_lock.h"
#include "core/simple_thread.h"
#include "store/local_store.h"

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class cgi_caller;
class user_session;
class web_remote_server;

// Ids of the core messages (member "id" of a record in the core queue).
struct core_msg {
    static constexpr int login = 1;
    static constexpr int logout = 2;
    static constexpr int save_account = 3;
    static constexpr int quit = 4;
    static constexpr int start_broadcast = 4097;  // accepted, no handler
    static constexpr int stop_broadcast = 4098;   // accepted, no handler
};

// Payload members of the core messages.
struct core_key {
    static constexpr char user[] = "user";
    static constexpr char pwd[] = "pwd";
    static constexpr char session_id[] = "session_id";
    static constexpr char remember[] = "remember";
    static constexpr char quit_type[] = "quit_type";
    static constexpr char pl_id[] = "pl_id";
};

// Quit types of message 4.
struct quit_type {
    static constexpr int main_window = 0;
    static constexpr int login_cancel = 1;
};

class app_instance {
public:
    // Standard-output lines of the core.
    static constexpr char kQuitStartLine[] = "app_instance quit start\n";
    static constexpr char kQuitStep1Line[] = "app_instance quit step 1:close user session\n";
    static constexpr char kQuitStep7Line[] = "app_instance quit step 7:unload user local option data\n";
    static constexpr char kQuitStep10Line[] = "app_instance quit step 10:quit UI\n";
    static constexpr const char* kWorkerEndLine = kThreadQuitLine;
    static constexpr char kAutoLoginGivenUpLine[] = "app_instance login failed: automatic sign-in given up\n";

    static constexpr char kLoginProgressText[] = "Login...";
    static constexpr char kBrandWord[] = "airvane";
    static constexpr int kIdleSleepMs = 20;
    static constexpr int kThreadWaitMs = 3000;
    static constexpr int kMaxAutoLoginRetries = 3;

    // How a session signs in: user_session::login unless a test gives another
    // (to see the failure path, which the real session never takes).
    using sign_in_fn =
        std::function<int(user_session& session, const std::string& pwd, const std::string& session_id, bool remember)>;

    // The process's core instance, constructed on first call and destroyed at
    // process exit (its destructor stops the threads).
    static app_instance* get_instance();

    // Threads idle, not running; reads the configuration file.
    explicit app_instance(sign_in_fn sign_in = {});
    // Stops the worker, then the listener; then releases the queue, the
    // sessions and the request executor.
    ~app_instance();
    app_instance(const app_instance&) = delete;
    app_instance& operator=(const app_instance&) = delete;

    // Sets the running flag, builds the endpoint table, sets brand and device
    // type, opens the local store in platform::data_folder(), runs the worker
    // and the command listener, starts the web remote (port get_web_port(),
    // page from get_web_folder()) and queues the automatic login. Window
    // thread.
    void start();
    // Stops the worker, then the listener (each bounded by kThreadWaitMs),
    // then the web remote (which forgets every allowed phone).
    // The destructor does this; the application calls it earlier when the
    // window adapter must go away before process exit. Not on the worker.
    void stop_threads();

    // The running flag, read under the queue lock.
    bool is_running();
    // Messages waiting in the core queue (under the queue lock).
    std::size_t pending_messages();
    // Names of the users that have a session (under the session-table lock).
    std::vector<std::string> session_users();

    // Postings: build the message and queue a copy while running; dropped
    // silently otherwise.
    void post_login(const std::string& user, const std::string& pwd, const std::string& session_id, int remember);
    void post_logout(const std::string& user);
    void post_save_account(const std::string& user, const std::string& pwd, bool remember);
    void post_quit(int quit_type);
    void post_start_broadcast(const std::string& pl_id);
    void post_stop_broadcast();
    void post_message(const base_value& message);
    // Posts the login of the built-in account (settings get_account_user /
    // get_account_pwd), empty session id, remember 1.
    void auto_login();

    // Worker side. get_message takes the front message while running (true
    // with its id and a copy); false on an empty queue or when stopped.
    bool get_message(int& id, base_value& message);
    void handle_message(int id, const base_value& message);
    // Creates the user's session unless one exists; true when created.
    bool open_session(const std::string& user, const std::string& host);
    // 0 handled, -1 no session for the user.
    int login(const std::string& user, const std::string& pwd, const std::string& session_id, int remember);
    // 0 done, -1 no session or the session refused.
    int logout(const std::string& user);
    int save_account_info(const std::string& user, const std::string& pwd, int remember);
    void close_session(const std::string& user);
    // The quit sequence (type 1: store closed, window told, nothing else;
    // other types: the current user's session, when there is one, signed out
    // and destroyed, then store closed and window told; without a session the
    // window still closes).
    void quit(int quit_type);

    // Procedure of the worker thread; the argument is the SimpleThread.
    static unsigned app_proc_thread(void* simple_thread);

private:
    user_session* find_session(const std::string& user);
    void clear_running();
    local_store::statement_buffer sql() { return local_store::statement_buffer(statement_buffer_); }

    bool running_ = false;  // guarded by queue_lock_
    std::unique_ptr<cgi_caller> caller_;
    std::array<char, local_store::statement_buffer_size> statement_buffer_{};
    std::map<std::string, std::unique_ptr<user_session>> sessions_;
    BcstSimpleLock session_lock_;
    SimpleThread worker_thread_;
    SimpleThread listener_thread_;
    std::unique_ptr<web_remote_server> web_remote_;
    std::deque<base_value> queue_;
    BcstSimpleLock queue_lock_;
    sign_in_fn sign_in_;
    int failed_login_retries_ = 0;  // worker thread only
};
