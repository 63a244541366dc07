// message_adapter: the one way worker threads report to the main window. Each
// posting stamps its window id into the record's "id", queues a copy and
// calls the window's wake-up hook, so the window drains the queue at once;
// its 20 ms timer drains it too, as a safety net. The window hands each
// report to the message hub. Created on first get_instance, released by the application
// after the window's modal run and after every worker thread has stopped.
// All operations may be called from any thread.
#pragma once

#include "core/base_value.h"

#include <functional>

class message_window;

// Window ids stamped into "id" by the posting operations.
struct adapter_msg {
    static constexpr int login_request = 1;
    static constexpr int quit_ui = 2;
    static constexpr int first_run = 4;
    static constexpr int open_url = 258;
    static constexpr int lock = 259;
    static constexpr int progress_text = 260;
    static constexpr int login_result = 513;
    static constexpr int logged_out = 514;
    static constexpr int play_url = 1281;
    static constexpr int stop_play = 1282;
    static constexpr int last_page = 1283;
    static constexpr int next_page = 1284;
    static constexpr int esc_fullscreen = 1285;
    static constexpr int fullscreen = 1286;
    // The synchronous message-box request: window message and its wParam.
    static constexpr unsigned message_box = 2025;  // WM_USER + 1001
    static constexpr unsigned message_box_wparam = 257;
};

// Payload members of the reports.
struct adapter_key {
    static constexpr char user[] = "user";
    static constexpr char pwd[] = "pwd";
    static constexpr char remember[] = "remember";
    static constexpr char ret_code[] = "ret_code";
    static constexpr char title[] = "title";
    static constexpr char msg[] = "msg";
    static constexpr char btn_num[] = "btn_num";
    static constexpr char btn1_label[] = "btn1_label";
    static constexpr char btn2_label[] = "btn2_label";
    static constexpr char url[] = "url";
    static constexpr char lock[] = "lock";
    static constexpr char desc[] = "desc";
    static constexpr char play_url[] = "play_url";
};

class message_adapter {
public:
    // The single adapter (a message_adapter_win), created on the first call.
    static message_adapter* get_instance();
    // Destroys the adapter; a later get_instance makes a new, empty one. The
    // caller makes sure no thread still uses the old one.
    static void release_instance();

    // Takes the oldest report: true with its id and a copy of it; false on an
    // empty queue, leaving both untouched (the id also stays when the report
    // has no "id").
    virtual bool get_message(int& id, base_value& record) = 0;
    // The window that answers show_message_box; nullptr for none.
    virtual void set_window(message_window* window) = 0;
    // Postings: write "id" into the caller's record (it keeps the change) and
    // queue a copy.
    virtual void post_login_request(base_value& record) = 0;  // 1
    virtual void post_first_run(base_value& record) = 0;      // 4
    virtual void post_login_result(base_value& record) = 0;   // 513
    virtual void post_logged_out(base_value& record) = 0;     // 514
    virtual void post_quit_ui(base_value& record) = 0;        // 2
    // Sends the message-box request to the window and returns when it has
    // answered ("ret_code" in the record for two-button boxes); returns at
    // once when no window is set. Never call it from a thread the window
    // thread waits for.
    virtual void show_message_box(base_value& record) = 0;
    virtual void post_open_url(base_value& record) = 0;        // 258
    virtual void post_lock(base_value& record) = 0;            // 259
    virtual void post_progress_text(base_value& record) = 0;   // 260
    virtual void post_play_url(base_value& record) = 0;        // 1281
    virtual void post_stop_play(base_value& record) = 0;       // 1282
    virtual void post_last_page(base_value& record) = 0;       // 1283
    virtual void post_next_page(base_value& record) = 0;       // 1284
    virtual void post_esc_fullscreen(base_value& record) = 0;  // 1285
    virtual void post_fullscreen(base_value& record) = 0;      // 1286
    // The window's wake-up: called on the posting thread after each posting,
    // once the report is in the queue and no queue lock is held. It runs
    // under the hook's own lock: it asks the window thread to drain (a
    // thread-safe toolkit call) and must never post or change the hook. An
    // empty function removes it. Returns only
    // when no call of the hook it replaces is running any more, so a window
    // may go away once it has removed its hook.
    virtual void set_wake_up(std::function<void()> wake_up) = 0;

protected:
    message_adapter() = default;
    ~message_adapter() = default;
    message_adapter(const message_adapter&) = delete;
    message_adapter& operator=(const message_adapter&) = delete;
};
