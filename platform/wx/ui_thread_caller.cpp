#include "platform/wx/ui_thread_caller.h"

#include <glib.h>

namespace platform::wx {

namespace {

struct queued_call {
    std::shared_ptr<bool> alive;
    std::function<void()> call;
};

gboolean run_queued(gpointer data) {
    auto* q = static_cast<queued_call*>(data);
    if (*q->alive) q->call();
    return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) {
    delete static_cast<queued_call*>(data);
}

}  // namespace

ui_thread_caller::ui_thread_caller() : alive_(std::make_shared<bool>(true)) {}

ui_thread_caller::~ui_thread_caller() {
    *alive_ = false;
}

void ui_thread_caller::post(std::function<void()> call) {
    // GTK runs the default main context on the UI thread, modal loops
    // included; attaching a source from another thread wakes it.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_queued, new queued_call{alive_, std::move(call)}, free_queued);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

}  // namespace platform::wx
