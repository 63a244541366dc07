// A core that does nothing, for window tests that run the real window
// without the real core: every request is dropped. `running` is what the
// window is told when it asks whether the core runs. Test thread only.
#pragma once
#include <string>

#include "ui/main/boothcast_core_link.h"

class idle_core final : public boothcast_core_link {
public:
    explicit idle_core(bool running) : running_(running) {}

    void start() override {}
    bool is_running() override { return running_; }
    void post_login(const std::string&, const std::string&, const std::string&, int) override {}
    void post_save_account(const std::string&, const std::string&, bool) override {}
    void post_quit(int) override {}
    void post_logout(const std::string&) override {}
    void post_start_broadcast(const std::string&) override {}
    void post_stop_broadcast() override {}

private:
    bool running_;
};
