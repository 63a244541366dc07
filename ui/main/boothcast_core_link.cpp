/*
 * Forwards each call of the link one to one to the process's core instance. The instance is looked
 * up again on every call, so the link keeps no pointer of its own.
 */
#include "ui/main/boothcast_core_link.h"

#include "core/app_instance.h"

void core_instance_link::start() {
    app_instance::get_instance()->start();
}

bool core_instance_link::is_running() {
    return app_instance::get_instance()->is_running();
}

// The session id is passed through as given; the login dialog sends it empty.
void core_instance_link::post_login(const std::string& user, const std::string& pwd, const std::string& session_id,
                                    int remember) {
    app_instance::get_instance()->post_login(user, pwd, session_id, remember);
}

void core_instance_link::post_save_account(const std::string& user, const std::string& pwd, bool remember) {
    app_instance::get_instance()->post_save_account(user, pwd, remember);
}

void core_instance_link::post_quit(int quit_type) {
    app_instance::get_instance()->post_quit(quit_type);
}

void core_instance_link::post_logout(const std::string& user) {
    app_instance::get_instance()->post_logout(user);
}

void core_instance_link::post_start_broadcast(const std::string& pl_id) {
    app_instance::get_instance()->post_start_broadcast(pl_id);
}

void core_instance_link::post_stop_broadcast() {
    app_instance::get_instance()->post_stop_broadcast();
}
