// message_window: what the core-to-window adapter needs from the main window,
// without knowing the window toolkit. The window implements it and hands
// itself to message_adapter::set_window; the window owns itself.
#pragma once

class base_value;

class message_window {
public:
    // Synchronous window message: called on the requesting (worker) thread.
    // The implementation runs the request on the window thread and returns
    // only when it has been answered; it may write the answer into `record`.
    // Used for the message-box request (adapter_msg::message_box,
    // adapter_msg::message_box_wparam).
    virtual void send_message(unsigned msg, unsigned wparam, base_value& record) = 0;

protected:
    ~message_window() = default;
};
