// What the login dialog asks of the core: whether it runs, and the three
// messages it posts (log in, save account, quit). The dialog holds a
// reference to one link; the program's link forwards to the core instance,
// tests pass their own to see what would be posted.
// Called on the UI thread; an implementation must return without waiting
// for the core (the posts only queue a message).
#pragma once
#include <string>

class login_core_link {
public:
    virtual ~login_core_link() = default;

    virtual bool is_running() = 0;
    virtual void post_login(const std::string& user, const std::string& pwd, const std::string& session_id,
                            int remember) = 0;
    virtual void post_save_account(const std::string& user, const std::string& pwd, bool remember) = 0;
    virtual void post_quit(int quit_type) = 0;
};
