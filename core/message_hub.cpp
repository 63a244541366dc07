#include "core/message_hub.h"

#include <vector>

message_hub& message_hub::get_instance() {
    // Never destroyed: handlers that are static objects unregister during
    // static destruction, in an order nobody controls.
    static message_hub* const hub = new message_hub;
    return *hub;
}

void message_hub::add_handler(MessageHandler* handler) {
    BcstSimpleLock::Guard hold(lock_);
    handlers_.insert(handler);
}

void message_hub::remove_handler(MessageHandler* handler) {
    BcstSimpleLock::Guard hold(lock_);
    handlers_.erase(handler);
}

bool message_hub::is_registered(MessageHandler* handler) {
    BcstSimpleLock::Guard hold(lock_);
    return handlers_.count(handler) != 0;
}

int message_hub::dispatch(const handler_message& message) {
    std::vector<MessageHandler*> targets;
    {
        // Lock order: hub lock, then one handler lock at a time.
        BcstSimpleLock::Guard hold(lock_);
        for (MessageHandler* handler : handlers_) {
            if (handler->is_subscribed(message.first)) targets.push_back(handler);
        }
    }
    int result = 0;
    for (MessageHandler* handler : targets) {
        // A handler may close a window that is itself a later target; one
        // that has unregistered since collection is no longer there to call.
        if (!is_registered(handler)) continue;
        result = handler->handle(message);
    }
    return result;
}
