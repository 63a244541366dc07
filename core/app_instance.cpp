/*
 * Runs the program's core as one shared instance: any thread posts login, logout, account,
 * broadcast and quit requests as base_value records into a queue guarded by queue_lock_, and a
 * worker thread takes them one at a time and acts on them. start() must run first, because
 * postings are dropped while running_ is false. The handlers keep a map of user sessions under
 * session_lock_, read and write the local store, and report to the window through the message
 * adapter. quit() closes the store and clears running_, after which the worker takes no more
 * messages.
 */
#include "core/app_instance.h"

#include <filesystem>
#include <system_error>

#include "core/app_constants.h"
#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "platform/sys/user_dirs.h"
#include "remote/command_server.h"
#include "remote/web_remote.h"
#include "service/cgi_api.h"
#include "service/cgi_caller.h"
#include "service/user_session.h"
#include "store/app_config.h"
#include "tools/filesystem_tool.h"

#include <cstdio>
#include <utility>

namespace {

// Used when the constructor gets an empty sign-in function; login() treats its return value 0 as
// success and anything else as failure.
int default_sign_in(user_session& session, const std::string& pwd, const std::string& session_id, bool remember) {
    return session.login(pwd, session_id, remember);
}

}  // namespace

app_instance* app_instance::get_instance() {
    // Built on first use rather than as a namespace-scope object, so the
    // settings it reads and writes while loading the configuration already
    // exist; destroyed at process exit, which stops its threads.
    static app_instance instance;
    return &instance;
}

// A caller may pass its own sign-in function in place of session.login. Both threads start with no
// procedure; start() gives them one before running them.
app_instance::app_instance(sign_in_fn sign_in)
    : caller_(std::make_unique<cgi_caller>()),
      worker_thread_(nullptr, nullptr, kThreadWaitMs),
      listener_thread_(nullptr, nullptr, kThreadWaitMs),
      sign_in_(sign_in ? std::move(sign_in) : sign_in_fn(&default_sign_in)) {
    load_app_config();
}

app_instance::~app_instance() {
    stop_threads();
}

// Stops the worker, then the listener, then drops the web remote; the destructor relies on this,
// so a started instance stops its threads at process exit.
void app_instance::stop_threads() {
    worker_thread_.Stop();
    listener_thread_.Stop();
    web_remote_.reset();
}

void app_instance::start() {
    {
        // Set before anything else in start() because post_message drops records while running_ is
        // false; the auto_login() at the end would otherwise be lost.
        BcstSimpleLock::Guard hold(queue_lock_);
        running_ = true;
    }
    init_cgi_api_table();
    set_brand(kBrandWord);
    set_device_type(app_default::global_device_type);

    const std::string folder = platform::data_folder();
    // The data folder sits inside the XDG data home, which a fresh account
    // may not have yet; make the missing parents first, since
    // check_dir_and_create makes one level only.
    std::error_code ignored;
    // The error_code overload keeps a failure here from throwing; it then shows only in the
    // directory and store calls that follow.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path().parent_path(), ignored);
    filesystem_tool::check_dir_and_create(folder);
    // Opened before the worker starts, so handled messages always find the store open.
    local_store::open_store(sql(), folder + local_store::db_file_name);

    worker_thread_.SetThreadProc(&app_instance::app_proc_thread, this);
    worker_thread_.Run();
    listener_thread_.SetThreadProc(&command_server_proc, this);
    listener_thread_.Run();
    // The web remote starts with the command listener; its link (with a new
    // token each start) is published for the window's second code.
    web_remote_server::options web;
    web.port_text = get_web_port();
    web.web_folder = get_web_folder();
    web.adapter = message_adapter::get_instance();
    web_remote_ = std::make_unique<web_remote_server>(std::move(web));

    // Only queues a login with the stored account; the worker does the sign-in later on its own
    // thread.
    auto_login();
}

bool app_instance::is_running() {
    BcstSimpleLock::Guard hold(queue_lock_);
    return running_;
}

std::size_t app_instance::pending_messages() {
    BcstSimpleLock::Guard hold(queue_lock_);
    return queue_.size();
}

// Copies the names under the lock, so the caller gets a snapshot that later logins and logouts do
// not change.
std::vector<std::string> app_instance::session_users() {
    BcstSimpleLock::Guard hold(session_lock_);
    std::vector<std::string> users;
    for (const auto& entry : sessions_) users.push_back(entry.first);
    return users;
}

void app_instance::clear_running() {
    BcstSimpleLock::Guard hold(queue_lock_);
    running_ = false;
}

// ---- postings (any thread) ----

void app_instance::post_login(const std::string& user, const std::string& pwd, const std::string& session_id,
                              int remember) {
    base_value message;
    message.write_int_value(message_id_key, core_msg::login);
    message.write_string_value(core_key::user, user);
    message.write_string_value(core_key::pwd, pwd);
    message.write_string_value(core_key::session_id, session_id);
    message.write_int_value(core_key::remember, remember);
    post_message(message);
}

void app_instance::post_logout(const std::string& user) {
    base_value message;
    message.write_int_value(message_id_key, core_msg::logout);
    message.write_string_value(core_key::user, user);
    post_message(message);
}

void app_instance::post_save_account(const std::string& user, const std::string& pwd, bool remember) {
    base_value message;
    message.write_int_value(message_id_key, core_msg::save_account);
    message.write_string_value(core_key::user, user);
    message.write_string_value(core_key::pwd, pwd);
    message.write_bool_value(core_key::remember, remember);
    post_message(message);
}

void app_instance::post_quit(int type) {
    base_value message;
    message.write_int_value(message_id_key, core_msg::quit);
    message.write_int_value(core_key::quit_type, type);
    post_message(message);
}

void app_instance::post_start_broadcast(const std::string& pl_id) {
    base_value message;
    message.write_int_value(message_id_key, core_msg::start_broadcast);
    message.write_string_value(core_key::pl_id, pl_id);
    post_message(message);
}

void app_instance::post_stop_broadcast() {
    base_value message;
    message.write_int_value(message_id_key, core_msg::stop_broadcast);
    post_message(message);
}

// Queues a copy, or silently nothing before start() and after clear_running().
void app_instance::post_message(const base_value& message) {
    BcstSimpleLock::Guard hold(queue_lock_);
    if (running_) queue_.push_back(message);
}

void app_instance::auto_login() {
    // An empty session id and remember 1, so a successful auto login stores the account and the
    // new session id again.
    post_login(get_account_user(), get_account_pwd(), std::string(), 1);
}

// ---- worker side ----

bool app_instance::get_message(int& id, base_value& message) {
    {
        BcstSimpleLock::Guard hold(queue_lock_);
        if (queue_.empty() || !running_) return false;
        message = std::move(queue_.front());
        queue_.pop_front();
    }
    message.read_int_value(message_id_key, id);
    return true;
}

unsigned app_instance::app_proc_thread(void* simple_thread) {
    auto* thread = static_cast<SimpleThread*>(simple_thread);
    auto* self = static_cast<app_instance*>(thread->GetContext());
    base_value message;
    int id = 0;
    // Polls rather than waits: when the queue is empty the thread sleeps kIdleSleepMs, which
    // bounds how late a new message is noticed and how long a stop request waits.
    while (thread->GetStopState() == ThreadStopNone) {
        if (self->get_message(id, message)) {
            self->handle_message(id, message);
        } else {
            SimpleThread::ThreadSleep(kIdleSleepMs);
        }
    }
    thread->SelfStop();
    std::printf("%s", kWorkerEndLine);
    return 0;
}

void app_instance::handle_message(int id, const base_value& message) {
    std::string user;
    std::string pwd;
    std::string session_id;
    int remember = 0;
    switch (id) {
        case core_msg::login:
            message.read_string_value(core_key::user, user);
            message.read_string_value(core_key::pwd, pwd);
            message.read_int_value(core_key::remember, remember);
            message.read_string_value(core_key::session_id, session_id);
            // A second login of the same user keeps the existing session, since open_session
            // refuses duplicates.
            open_session(user, get_app_server());
            login(user, pwd, session_id, remember);
            break;
        case core_msg::logout:
            message.read_string_value(core_key::user, user);
            logout(user);
            break;
        case core_msg::save_account:
            message.read_string_value(core_key::user, user);
            message.read_string_value(core_key::pwd, pwd);
            message.read_int_value(core_key::remember, remember);
            save_account_info(user, pwd, remember);
            break;
        case core_msg::quit: {
            int type = quit_type::main_window;
            message.read_int_value(core_key::quit_type, type);
            quit(type);
            break;
        }
        default:
            break;  // 4097, 4098 and unknown ids: nothing to do
    }
}

user_session* app_instance::find_session(const std::string& user) {
    auto it = sessions_.find(user);
    return it == sessions_.end() ? nullptr : it->second.get();
}

// Returns false and leaves the existing session in place when the user already has one.
bool app_instance::open_session(const std::string& user, const std::string& host) {
    BcstSimpleLock::Guard hold(session_lock_);
    if (sessions_.count(user) != 0) return false;
    sessions_.emplace(user, std::make_unique<user_session>(user, host));
    return true;
}

// Returns -1 only when the user has no session; otherwise it returns 0 whatever the sign-in gave,
// and the outcome reaches the window only through post_login_result.
int app_instance::login(const std::string& user, const std::string& pwd, const std::string& session_id, int remember) {
    user_session* session = find_session(user);
    if (session == nullptr) return -1;

    message_adapter* adapter = message_adapter::get_instance();
    // One record for the three window notifications; each posting stamps its
    // own id into it.
    base_value ui;
    // The desc written next stays in this record, so the unlocking post_lock below carries it too.
    ui.write_bool_value(adapter_key::lock, true);
    adapter->post_lock(ui);
    ui.write_string_value(adapter_key::desc, kLoginProgressText);
    adapter->post_progress_text(ui);

    const int result = sign_in_(*session, pwd, session_id, remember != 0);

    base_value answer;
    answer.write_int_value(adapter_key::ret_code, result);
    adapter->post_login_result(answer);
    ui.write_bool_value(adapter_key::lock, false);
    adapter->post_lock(ui);

    if (result == 0) {
        failed_login_retries_ = 0;
        // The first-run notice is posted once, since the flag is cleared right after.
        if (local_store::get_first_run(sql()) != 0) {
            base_value first_run;
            adapter->post_first_run(first_run);
            local_store::clear_first_run(sql());
        }
        if (remember == 1) {
            local_store::save_account(sql(), user, pwd, remember);
            local_store::save_session(sql(), user, session->get_session_id());
        }
        session->start_refresh_thread();
    } else {
        local_store::save_session(sql(), user, std::string());
        // A login that keeps failing (the built-in account included) would
        // otherwise post itself again forever.
        if (failed_login_retries_ < kMaxAutoLoginRetries) {
            ++failed_login_retries_;
            auto_login();
        } else {
            std::printf("%s", kAutoLoginGivenUpLine);
        }
    }
    return 0;
}

// Unlike quit(), signs out with logout(false). If it fails, the session stays open and nothing is
// stored or posted.
int app_instance::logout(const std::string& user) {
    user_session* session = find_session(user);
    if (session == nullptr) return -1;
    // Read before close_session, which destroys the session.
    const bool remember = session->get_remember();
    if (session->logout(false) != 0) return -1;
    close_session(user);

    base_value logged_out;
    message_adapter::get_instance()->post_logged_out(logged_out);

    // Forget the stored password and session id; keep the remember choice.
    local_store::save_session(sql(), user, std::string());
    local_store::save_account(sql(), user, std::string(), remember ? 1 : 0);
    // Queues a fresh login with the stored user, whose stored password was just cleared above.
    auto_login();
    return 0;
}

int app_instance::save_account_info(const std::string& user, const std::string& pwd, int remember) {
    local_store::save_account(sql(), user, pwd, remember);
    return 0;
}

void app_instance::close_session(const std::string& user) {
    std::unique_ptr<user_session> closed;
    {
        BcstSimpleLock::Guard hold(session_lock_);
        auto it = sessions_.find(user);
        if (it == sessions_.end()) return;
        closed = std::move(it->second);
        sessions_.erase(it);
    }
    // Destroyed outside the lock: the destructor may wait for the refresh
    // thread.
}

void app_instance::quit(int type) {
    std::printf("%s", kQuitStartLine);
    message_adapter* adapter = message_adapter::get_instance();
    // A cancelled login skips signing out: the store is closed and the window told to quit
    // straight away.
    if (type == quit_type::login_cancel) {
        local_store::close_store(sql());
        clear_running();
        base_value quit_ui;
        adapter->post_quit_ui(quit_ui);
        return;
    }

    // Without a session of the current user (no login has succeeded yet)
    // there is nothing to sign out; the window still closes, so the program
    // can always be ended from its own window.
    const std::string user = get_current_user();
    if (user_session* session = find_session(user)) {
        std::printf("%s", kQuitStep1Line);
        // When sign-out fails, quit stops here: the store stays open, running_ stays true and the
        // window gets no quit_ui.
        if (session->logout(true) != 0) return;
        close_session(user);
    }
    std::printf("%s", kQuitStep7Line);
    local_store::close_store(sql());
    // After this the worker takes no more messages and post_message drops new ones.
    clear_running();
    std::printf("%s", kQuitStep10Line);
    base_value quit_ui;
    adapter->post_quit_ui(quit_ui);
}
