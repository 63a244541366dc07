#include "core/message_adapter.h"

#include "core/message_adapter_win.h"

#include <memory>
#include <mutex>

namespace {

// Where the single adapter lives. The slot itself is never destroyed, so a
// worker thread that still posts while static objects are torn down at exit
// does not meet a destroyed adapter; only release_instance destroys it.
struct adapter_slot {
    std::mutex mutex;
    std::unique_ptr<message_adapter_win> adapter;
};

adapter_slot& slot() {
    static adapter_slot* const the_slot = new adapter_slot;
    return *the_slot;
}

}  // namespace

message_adapter* message_adapter::get_instance() {
    adapter_slot& s = slot();
    std::lock_guard<std::mutex> hold(s.mutex);
    if (!s.adapter) s.adapter = std::make_unique<message_adapter_win>();
    return s.adapter.get();
}

void message_adapter::release_instance() {
    std::unique_ptr<message_adapter_win> released;
    {
        adapter_slot& s = slot();
        std::lock_guard<std::mutex> hold(s.mutex);
        released = std::move(s.adapter);
    }
}
