// One member of the service as this program knows it: name, password,
// remember-me choice, web host, session id, a request executor and a refresh
// thread. Owned by the core's session table; every operation runs on the
// core's worker thread. The refresh thread shares only the refresh request
// flag with it, under the session's refresh lock.
#pragma once
#include "core/bcst_simple_lock.h"
#include "core/simple_thread.h"
#include "service/cgi_caller.h"

#include <json/value.h>

#include <string>

class user_session {
public:
    // Texts the session sends to the window and writes to the log.
    static constexpr char kInitDirText[] = "Init Dir...";
    static constexpr char kQuitText[] = "Quit";
    static constexpr char kUserLogoutText[] = "User Logout";
    static constexpr char kLogoutStep2Line[] = "app_instance quit step 2:check dirty playlist\n";
    static constexpr char kLogoutStep5Line[] = "app_instance quit step 5:terminate app data sync worker\n";
    static constexpr char kRefreshQuitLine[] = "thread user_session::refresh_appdata_thread quit\n";

    // Steps of one refresh cycle and the sleep of each step.
    static constexpr int kRefreshCycleSteps = 3000;
    static constexpr int kRefreshStepMs = 100;
    static constexpr int kRefreshStopWaitMs = 3000;

    user_session(const std::string& member_name, const std::string& web_host);
    // Stops the refresh thread if it still runs, so it never outlives the
    // session whose flag it reads.
    ~user_session();
    user_session(const user_session&) = delete;
    user_session& operator=(const user_session&) = delete;

    // Local sign-in: records password and remember flag, marks the session
    // signed in, gives it a fresh random session id (the given one is not
    // used), makes the member the current user and shows "Init Dir...".
    // Sends nothing; always 0.
    int login(const std::string& password, const std::string& session_id, bool remember);

    // Starts the refresh thread (no effect while it runs); 0.
    int start_refresh_thread();

    // Locks the window, shows "Quit" or "User Logout", stops the refresh
    // thread and, unless quitting with remember set, sends the sign-out to the
    // service (its result is only logged), then unlocks the window; always 0.
    int logout(bool quit_mode);

    std::string get_session_id() const { return session_id_; }
    bool get_remember() const { return remember_; }
    const std::string& get_member_name() const { return member_name_; }
    const std::string& get_web_host() const { return web_host_; }
    bool is_logged_in() const { return logged_in_; }
    const std::string& get_second_host() const { return second_host_; }
    const Json::Value& get_preferences() const { return preferences_; }
    int get_min_track_length() const { return min_track_length_; }
    int get_max_track_length() const { return max_track_length_; }

    // Ends the refresh thread's current wait cycle early.
    void request_refresh();

    // The refresh thread's procedure; its argument is the SimpleThread.
    static unsigned refresh_appdata_thread(void* simple_thread);

private:
    std::string member_name_;
    std::string escaped_name_;  // url_encode of the member name, sent as "membername"
    std::string password_;
    bool remember_ = false;
    std::string web_host_;
    std::string second_host_;
    Json::Value preferences_;
    cgi_caller caller_;
    SimpleThread refresh_thread_;
    bool logged_in_ = false;
    std::string session_id_;
    int min_track_length_ = 0;
    int max_track_length_ = 0;
    bool refresh_requested_ = false;  // guarded by refresh_lock_
    BcstSimpleLock refresh_lock_;
};

// A fresh session token: 32 lower-case hex digits from the kernel's CSPRNG.
std::string make_session_token();
