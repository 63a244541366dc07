/*
 * Implements the adapter. Each posting stamps the window id into the caller's record, queues a
 * copy under the queue lock, and then calls the wake-up hook under its own lock. get_message takes
 * reports from the front, so they leave in posting order. show_message_box hands the record
 * straight to the window on the calling thread.
 */
#include "core/message_adapter_win.h"

#include "core/message_window.h"

void message_adapter_win::post(int id, base_value& record) {
    {
        BcstSimpleLock::Guard hold(queue_lock_);
        // The id goes into the caller's own record before the copy is taken, so the caller keeps
        // it and the queued copy carries it.
        record.write_int_value(message_id_key, id);
        queue_.push_back(record);
    }
    // The report is in the queue before the window is woken, so the drain
    // the hook asks for finds it.
    std::lock_guard<std::mutex> hold(wake_up_lock_);
    // The queue lock is already released here, so a hook that makes the window drain at once
    // cannot block on it. Holding wake_up_lock_ makes set_wake_up wait until this call finishes.
    if (wake_up_) wake_up_();
}

void message_adapter_win::set_wake_up(std::function<void()> wake_up) {
    std::lock_guard<std::mutex> hold(wake_up_lock_);
    wake_up_ = std::move(wake_up);
}

bool message_adapter_win::get_message(int& id, base_value& record) {
    base_value front;
    {
        BcstSimpleLock::Guard hold(queue_lock_);
        if (queue_.empty()) return false;
        // The report is moved out and popped under the lock, and its id is read only after the
        // lock is released, so posting threads wait for the pop alone.
        front = std::move(queue_.front());
        queue_.pop_front();
    }
    front.read_int_value(message_id_key, id);
    record = std::move(front);
    return true;
}

void message_adapter_win::set_window(message_window* window) {
    window_.store(window);
}

void message_adapter_win::show_message_box(base_value& record) {
    message_window* window = window_.load();
    if (window == nullptr) return;
    window->send_message(adapter_msg::message_box, adapter_msg::message_box_wparam, record);
}

void message_adapter_win::post_login_request(base_value& record) {
    post(adapter_msg::login_request, record);
}
void message_adapter_win::post_first_run(base_value& record) {
    post(adapter_msg::first_run, record);
}
void message_adapter_win::post_login_result(base_value& record) {
    post(adapter_msg::login_result, record);
}
void message_adapter_win::post_logged_out(base_value& record) {
    post(adapter_msg::logged_out, record);
}
void message_adapter_win::post_quit_ui(base_value& record) {
    post(adapter_msg::quit_ui, record);
}
void message_adapter_win::post_open_url(base_value& record) {
    post(adapter_msg::open_url, record);
}
void message_adapter_win::post_lock(base_value& record) {
    post(adapter_msg::lock, record);
}
void message_adapter_win::post_progress_text(base_value& record) {
    post(adapter_msg::progress_text, record);
}
void message_adapter_win::post_play_url(base_value& record) {
    post(adapter_msg::play_url, record);
}
void message_adapter_win::post_stop_play(base_value& record) {
    post(adapter_msg::stop_play, record);
}
void message_adapter_win::post_last_page(base_value& record) {
    post(adapter_msg::last_page, record);
}
void message_adapter_win::post_next_page(base_value& record) {
    post(adapter_msg::next_page, record);
}
void message_adapter_win::post_esc_fullscreen(base_value& record) {
    post(adapter_msg::esc_fullscreen, record);
}
void message_adapter_win::post_fullscreen(base_value& record) {
    post(adapter_msg::fullscreen, record);
}
