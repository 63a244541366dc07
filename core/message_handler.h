// MessageHandler: base class of every receiver of window reports. It keeps the
// set of ids it subscribed to; the message hub calls `handle` for those ids.
// Construction registers the handler with the hub, destruction unregisters
// it. Dispatch runs on the window thread; create, subscribe and destroy
// handlers there too (subscribe itself is safe from any thread).
#pragma once

#include "core/base_value.h"
#include "core/bcst_simple_lock.h"

#include <set>
#include <utility>

// A dispatched message: the window id and a copy of the report.
using handler_message = std::pair<int, base_value>;

class MessageHandler {
public:
    MessageHandler();
    virtual ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Called by the hub, outside every lock, for each subscribed id.
    virtual int handle(const handler_message& message) = 0;

    // Adds the id to the set (under this handler's lock).
    void subscribe(int id);
    bool is_subscribed(int id);

private:
    std::set<int> ids_;
    BcstSimpleLock lock_;
};
