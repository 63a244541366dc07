/*
 * Signs a member in locally, keeps a background refresh thread, and signs the member out through
 * the service. The window is updated through the message adapter. login sets the session's state
 * and a fresh token. start_refresh_thread starts a loop whose wait cycles request_refresh can cut
 * short. The only state that loop shares with the session is a flag guarded by refresh_lock_.
 * logout and the destructor both stop the thread, and logout does so before the sign-out call is
 * sent.
 */
#include "service/user_session.h"

#include "core/app_settings.h"
#include "core/base_value.h"
#include "core/message_adapter.h"
#include "service/cgi_api.h"
#include "tools/string_tool.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr char kDoNorm[] = "do_norm";
constexpr char kNormLevel[] = "norm_level";
constexpr int kDefaultNormLevel = 4;

void post_lock(bool locked) {
    base_value record;
    record.write_bool_value(adapter_key::lock, locked);
    message_adapter::get_instance()->post_lock(record);
}

void post_progress_text(const std::string& text) {
    base_value record;
    record.write_string_value(adapter_key::desc, text);
    message_adapter::get_instance()->post_progress_text(record);
}

}  // namespace

// Fills 16 bytes from getrandom and keeps going after a short read. An interrupted call (EINTR) is
// retried. A zero return or any other error ends the loop, and std::random_device fills whatever
// bytes are still missing.
std::string make_session_token() {
    std::uint8_t bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (filled < sizeof(bytes)) {
        // Kernels without getrandom: the library's device reads the same pool.
        std::random_device device;
        for (std::size_t i = filled; i < sizeof(bytes); ++i) bytes[i] = static_cast<std::uint8_t>(device());
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * sizeof(bytes));
    for (std::uint8_t b : bytes) {
        // High nibble first, so byte 0xA7 gives index 10 ('a') then index 7 ('7'), and 16 bytes
        // always give 32 characters.
        token += kHex[b >> 4];
        token += kHex[b & 0x0f];
    }
    return token;
}

// The second host and the track length limits are copied from the settings once, here, so later
// changes to the settings do not reach an existing session.
user_session::user_session(const std::string& member_name, const std::string& web_host)
    : member_name_(member_name),
      escaped_name_(string_tool::url_encode(member_name)),
      web_host_(web_host),
      second_host_(get_second_server()),
      preferences_(Json::objectValue),
      refresh_thread_(nullptr, nullptr, kRefreshStopWaitMs),
      min_track_length_(get_min_track_length()),
      max_track_length_(get_max_track_length()) {
    preferences_[kDoNorm] = true;
    preferences_[kNormLevel] = kDefaultNormLevel;
}

user_session::~user_session() {
    refresh_thread_.Stop();
}

int user_session::login(const std::string& password, const std::string& /*session_id*/, bool remember) {
    password_ = password;
    remember_ = remember;
    logged_in_ = true;
    // Sign-in stays local, so there is no service session id to keep; a fresh
    // random token stands in for it (it is sent at sign-out and may be stored),
    // never the password.
    session_id_ = make_session_token();
    set_current_user(member_name_);
    post_progress_text(kInitDirText);
    return 0;
}

int user_session::start_refresh_thread() {
    // A second call while the thread exists starts nothing and still returns 0.
    if (refresh_thread_.IsThreadCreated()) return 0;
    refresh_thread_.SetThreadProc(&user_session::refresh_appdata_thread, this);
    refresh_thread_.Run();
    return 0;
}

int user_session::logout(bool quit_mode) {
    std::printf("%s", kLogoutStep2Line);
    // The window stays locked across the thread stop and the service call, and is unlocked only
    // after logged_in_ is cleared.
    post_lock(true);
    post_progress_text(quit_mode ? kQuitText : kUserLogoutText);
    std::printf("%s", kLogoutStep5Line);
    refresh_thread_.Stop();

    // A remembered session closed by quitting stays valid at the service.
    if (!(quit_mode && remember_)) {
        Json::Value params(Json::objectValue);
        params["action"] = "logout";
        params["membername"] = escaped_name_;
        params["sessionid"] = session_id_;
        Json::Value result(Json::objectValue);
        // The reply in result is not read here.
        caller_.call_cgi(cgi_api_name::airvane_api_login_cgi, web_host_, params, result);
    }
    logged_in_ = false;
    post_lock(false);
    return 0;
}

void user_session::request_refresh() {
    BcstSimpleLock::Guard guard(refresh_lock_);
    refresh_requested_ = true;
}

// A full cycle lasts up to 3000 × 100 ms, which is 300 s. Because the stop state is checked on
// every step, Stop ends the thread within about one step.
unsigned user_session::refresh_appdata_thread(void* simple_thread) {
    auto* thread = static_cast<SimpleThread*>(simple_thread);
    auto* self = static_cast<user_session*>(thread->GetContext());
    while (thread->GetStopState() == ThreadStopNone) {
        // One cycle: up to kRefreshCycleSteps waits of kRefreshStepMs, ended
        // early by a refresh request or a stop request.
        for (int step = 0; step < kRefreshCycleSteps; ++step) {
            bool requested = false;
            {
                BcstSimpleLock::Guard guard(self->refresh_lock_);
                requested = self->refresh_requested_;
                // The flag is read and cleared under one lock, so several requests made between
                // two checks end only one cycle.
                self->refresh_requested_ = false;
            }
            if (requested || thread->GetStopState() != ThreadStopNone) break;
            SimpleThread::ThreadSleep(kRefreshStepMs);
        }
    }
    thread->SelfStop();
    std::printf("%s", kRefreshQuitLine);
    return 0;
}
