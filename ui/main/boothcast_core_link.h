// What the main window asks of the core: start it, whether it runs, and the
// messages the window and its login dialog post (log in, save account, log
// out, quit, start and stop broadcast). The window holds one link; the
// program's link, core_instance_link, forwards to app_instance, and window
// tests hand in their own to see what would be posted without a core.
// Called on the UI thread; every post only queues a message and returns.
#pragma once
#include <string>

#include "ui/dialogs/login_core_link.h"

class boothcast_core_link : public login_core_link {
public:
    // app_instance::start: the window's last initialisation step.
    virtual void start() = 0;
    virtual void post_logout(const std::string& user) = 0;
    virtual void post_start_broadcast(const std::string& pl_id) = 0;
    virtual void post_stop_broadcast() = 0;
};

// The link to the process's core instance (app_instance::get_instance()).
class core_instance_link final : public boothcast_core_link {
public:
    void start() override;
    bool is_running() override;
    void post_login(const std::string& user, const std::string& pwd, const std::string& session_id,
                    int remember) override;
    void post_save_account(const std::string& user, const std::string& pwd, bool remember) override;
    void post_quit(int quit_type) override;
    void post_logout(const std::string& user) override;
    void post_start_broadcast(const std::string& pl_id) override;
    void post_stop_broadcast() override;
};
