// Arbitrary bytes as one batch received from a phone. The handler must not
// crash, must post at most one report, and that report must be the first
// command word (in the listener's order) found in the batch's text: the
// bytes before the first zero, at most 127 of them.
#include "core/base_value.h"
#include "core/message_adapter.h"
#include "remote/command_server.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct word_id {
    std::string_view word;
    int id;
};
constexpr word_id words_in_order[] = {
    {"rtsp", adapter_msg::play_url},
    {"stopplay", adapter_msg::stop_play},
    {"lastpage", adapter_msg::last_page},
    {"nextpage", adapter_msg::next_page},
    {"escfullscreen", adapter_msg::esc_fullscreen},
    {"fullscreen", adapter_msg::fullscreen},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    message_adapter& adapter = *message_adapter::get_instance();
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int posted = handle_command_batch(bytes, size, adapter);

    std::string_view text(bytes, size < 127 ? size : 127);
    text = text.substr(0, text.find('\0'));
    int expected = 0;
    for (const word_id& w : words_in_order) {
        if (text.find(w.word) != std::string_view::npos) {
            expected = w.id;
            break;
        }
    }
    if (posted != expected) std::abort();

    int reports = 0;
    int id = 0;
    base_value record;
    while (adapter.get_message(id, record)) {
        ++reports;
        if (id != posted) std::abort();
        std::string url;
        const bool has_url = record.read_string_value(adapter_key::play_url, url);
        if (has_url != (posted == adapter_msg::play_url)) std::abort();
        if (has_url && url != text) std::abort();
        record = base_value();
    }
    if (reports != (posted != 0 ? 1 : 0)) std::abort();
    return 0;
}
