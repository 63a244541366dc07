// message_hub: the process-wide registry of MessageHandler objects. It hands
// each window report to every handler subscribed to its id. Created on first
// use and never destroyed (it outlives static destruction, so a handler that
// is itself a static object can still unregister). Any thread may call.
#pragma once

#include "core/bcst_simple_lock.h"
#include "core/message_handler.h"

#include <set>

class message_hub {
public:
    static message_hub& get_instance();
    message_hub(const message_hub&) = delete;
    message_hub& operator=(const message_hub&) = delete;

    // Called by MessageHandler's constructor and destructor.
    void add_handler(MessageHandler* handler);
    void remove_handler(MessageHandler* handler);

    // Calls `handle` of every handler subscribed to message.first, outside
    // every lock; returns the result of the last call, 0 when none was made.
    // A handler that an earlier handler of the same dispatch unregistered
    // (destroyed) is skipped.
    int dispatch(const handler_message& message);

private:
    message_hub() = default;
    ~message_hub() = default;
    bool is_registered(MessageHandler* handler);

    std::set<MessageHandler*> handlers_;
    BcstSimpleLock lock_;
};
