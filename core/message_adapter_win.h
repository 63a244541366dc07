// message_adapter_win: the window implementation of message_adapter: a FIFO
// of report copies under one lock, the window's wake-up hook under another,
// and the target window for the synchronous message-box request. Owned by message_adapter::get_instance /
// release_instance; any thread may call it.
#pragma once

#include "core/bcst_simple_lock.h"
#include "core/message_adapter.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class message_adapter_win final : public message_adapter {
public:
    message_adapter_win() = default;
    ~message_adapter_win() = default;

    bool get_message(int& id, base_value& record) override;
    void set_window(message_window* window) override;
    void post_login_request(base_value& record) override;
    void post_first_run(base_value& record) override;
    void post_login_result(base_value& record) override;
    void post_logged_out(base_value& record) override;
    void post_quit_ui(base_value& record) override;
    void show_message_box(base_value& record) override;
    void post_open_url(base_value& record) override;
    void post_lock(base_value& record) override;
    void post_progress_text(base_value& record) override;
    void post_play_url(base_value& record) override;
    void post_stop_play(base_value& record) override;
    void post_last_page(base_value& record) override;
    void post_next_page(base_value& record) override;
    void post_esc_fullscreen(base_value& record) override;
    void post_fullscreen(base_value& record) override;
    void set_wake_up(std::function<void()> wake_up) override;

private:
    void post(int id, base_value& record);

    std::deque<base_value> queue_;
    BcstSimpleLock queue_lock_;
    std::atomic<message_window*> window_{nullptr};
    // Held while the hook runs, so removing it waits for a running call.
    std::mutex wake_up_lock_;
    std::function<void()> wake_up_;
};
