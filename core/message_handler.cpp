/*
 * Ties each handler's hub registration to its lifetime and guards its subscribed id set with its
 * own lock; a repeated subscribe keeps one entry.
 */
#include "core/message_handler.h"

#include "core/message_hub.h"

MessageHandler::MessageHandler() {
    message_hub::get_instance().add_handler(this);
}

MessageHandler::~MessageHandler() {
    message_hub::get_instance().remove_handler(this);
}

void MessageHandler::subscribe(int id) {
    BcstSimpleLock::Guard hold(lock_);
    ids_.insert(id);
}

bool MessageHandler::is_subscribed(int id) {
    BcstSimpleLock::Guard hold(lock_);
    return ids_.count(id) != 0;
}
