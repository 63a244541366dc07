#include "remote/command_server.h"

#include "core/app_constants.h"
#include "core/app_settings.h"
#include "core/base_value.h"
#include "core/message_adapter.h"
#include "core/simple_thread.h"

#include <asio.hpp>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>

namespace {

using asio::ip::tcp;

// Log lines of the listener thread on standard output.
constexpr const char* log_listener_start = "Starting echo mgr on ports %s, %s\n";

constexpr std::chrono::milliseconds poll_timeout(500);
// Pause before accepting again after a failed accept (for example when the
// process is out of file descriptors), so the loop does not spin.
constexpr std::chrono::milliseconds accept_retry_delay(100);
// Size of one read from a connection; each completed read is one batch.
constexpr std::size_t receive_buffer_size = 4096;
// The text a batch is read as: 127 bytes and a terminating zero.
constexpr std::size_t text_buffer_size = 128;

using post_fn = void (message_adapter::*)(base_value&);
struct command_word {
    const char* word;
    post_fn post;
    int id;
};
// Tested in this order; "escfullscreen" comes before "fullscreen" because it
// contains it.
constexpr command_word command_words[] = {
    {"rtsp", &message_adapter::post_play_url, adapter_msg::play_url},
    {"stopplay", &message_adapter::post_stop_play, adapter_msg::stop_play},
    {"lastpage", &message_adapter::post_last_page, adapter_msg::last_page},
    {"nextpage", &message_adapter::post_next_page, adapter_msg::next_page},
    {"escfullscreen", &message_adapter::post_esc_fullscreen, adapter_msg::esc_fullscreen},
    {"fullscreen", &message_adapter::post_fullscreen, adapter_msg::fullscreen},
};

class command_connection;
// The open connections, the one idle the longest first.
using connection_list = std::list<std::shared_ptr<command_connection>>;

// One phone's connection: owns its socket and receive buffer and keeps
// itself alive through the handler of its pending read. It ends when the
// peer closes or the connection fails, when the server makes room for a new
// one, or when the server's io_context is destroyed with the read still
// pending. Its place in the server's list moves to the back on every batch.
class command_connection : public std::enable_shared_from_this<command_connection> {
public:
    command_connection(tcp::socket socket, message_adapter& adapter, connection_list& open)
        : socket_(std::move(socket)), adapter_(adapter), open_(open) {}
    command_connection(const command_connection&) = delete;
    command_connection& operator=(const command_connection&) = delete;

    // `place` is this connection's entry in the server's list.
    void start(connection_list::iterator place) {
        place_ = place;
        read_next();
    }

    // Closes the connection to make room for a new one, after handling every
    // byte the peer has already sent: a word that reached us is never lost.
    void evict() {
        char bytes[receive_buffer_size];
        for (;;) {
            const ssize_t n = ::recv(socket_.native_handle(), bytes, sizeof bytes, MSG_DONTWAIT);
            if (n > 0) {
                handle_command_batch(bytes, static_cast<std::size_t>(n), adapter_);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        close();
    }

private:
    void read_next() {
        socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](std::error_code ec, std::size_t n) {
            self->on_read(ec, n);
        });
    }

    // Each completed read is one batch, consumed whole; the connection stays
    // open for the next one. A read that completed just before an eviction
    // closed the socket is still handled.
    void on_read(std::error_code ec, std::size_t n) {
        if (!ec) handle_command_batch(buffer_.data(), n, adapter_);
        if (ec || !is_open_) {
            close();
            return;  // no read pending: the last owner lets go of this object
        }
        open_.splice(open_.end(), open_, place_);
        read_next();
    }

    void close() {
        if (!is_open_) return;
        is_open_ = false;
        std::error_code ignored;
        socket_.close(ignored);
        open_.erase(place_);
    }

    tcp::socket socket_;
    message_adapter& adapter_;
    connection_list& open_;
    connection_list::iterator place_;
    bool is_open_ = true;
    std::array<char, receive_buffer_size> buffer_{};
};

}  // namespace

bool parse_port(const std::string& text, unsigned short& port) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || p != end || value > 65535) return false;
    port = static_cast<unsigned short>(value);
    return true;
}

int handle_command_batch(const char* bytes, std::size_t size, message_adapter& adapter) {
    char text[text_buffer_size] = {};
    if (size > 0) std::memcpy(text, bytes, std::min(size, text_buffer_size - 1));
    for (const command_word& w : command_words) {
        if (!std::strstr(text, w.word)) continue;
        base_value record;
        if (w.id == adapter_msg::play_url) record.write_string_value(adapter_key::play_url, text);
        (adapter.*w.post)(record);
        return w.id;
    }
    return 0;
}

struct command_server::impl {
    impl(message_adapter& a) : adapter(a) {}

    void accept_next() {
        acceptor.async_accept([this](std::error_code ec, tcp::socket socket) { on_accept(ec, std::move(socket)); });
    }

    void on_accept(std::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted) return;
        if ((ec == asio::error::no_descriptors || ec == std::errc::too_many_files_open_in_system) && !open.empty()) {
            // Out of descriptors: the connection idle the longest makes
            // room, so a new phone still gets in.
            evict_longest_idle();
            accept_next();
            return;
        }
        if (ec) {
            retry.expires_after(accept_retry_delay);
            retry.async_wait([this](std::error_code wait_ec) {
                if (!wait_ec) accept_next();
            });
            return;
        }
        if (open.size() >= command_server::max_connections) evict_longest_idle();
        auto connection = std::make_shared<command_connection>(std::move(socket), adapter, open);
        connection->start(open.insert(open.end(), connection));
        accept_next();
    }

    void evict_longest_idle() {
        const std::shared_ptr<command_connection> victim = open.front();
        victim->evict();
    }

    message_adapter& adapter;
    std::error_code error;
    // Destroyed last: its destruction releases the handlers of pending reads
    // and with them every connection.
    asio::io_context io;
    // Keeps run_for waiting out its time-out when there is no listener.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    tcp::acceptor acceptor{io};
    asio::steady_timer retry{io};
    // Destroyed first; the pending reads' handlers keep their connections
    // until the io_context goes.
    connection_list open;
};

command_server::command_server(const std::string& port_text, message_adapter& adapter)
    : impl_(std::make_unique<impl>(adapter)) {
    unsigned short port = 0;
    if (!parse_port(port_text, port)) {
        impl_->error = std::make_error_code(std::errc::invalid_argument);
        return;
    }
    const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
    std::error_code ec;
    tcp::acceptor& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (!ec) a.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        impl_->error = ec;
        std::error_code ignored;
        a.close(ignored);
        return;
    }
    impl_->accept_next();
}

command_server::~command_server() = default;

void command_server::poll(std::chrono::milliseconds timeout) {
    impl_->io.run_for(timeout);
}

unsigned short command_server::port() const {
    if (!impl_->acceptor.is_open()) return 0;
    std::error_code ec;
    const tcp::endpoint local = impl_->acceptor.local_endpoint(ec);
    return ec ? 0 : local.port();
}

std::error_code command_server::error() const {
    return impl_->error;
}

namespace {
std::mutex listener_mutex;
command_listener_state listener_state;
}  // namespace

command_listener_state current_command_listener() {
    std::lock_guard<std::mutex> hold(listener_mutex);
    return listener_state;
}

void publish_command_listener(const command_listener_state& state) {
    std::lock_guard<std::mutex> hold(listener_mutex);
    listener_state = state;
}

std::uint64_t raise_descriptor_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur;
}

unsigned command_server_proc(void* simple_thread) {
    auto* thread = static_cast<SimpleThread*>(simple_thread);
    {
        const std::string port_text = get_command_port();
        command_server server(port_text, *message_adapter::get_instance());
        const unsigned short bound = server.port();
        const std::string bound_text = bound ? std::to_string(bound) : std::string("none");
        std::printf(log_listener_start, port_text.c_str(), bound_text.c_str());
        command_listener_state state;
        state.wanted = port_text;
        if (bound) {
            state.current = command_listener_state::state::listening;
            state.port = bound;
        } else {
            const std::error_code ec = server.error();
            state.current = command_listener_state::state::failed;
            // Asio's own codes, which compare equal to the system's whatever
            // category the call reported in.
            state.taken = ec == asio::error::address_in_use;
            state.bad_setting = ec == std::errc::invalid_argument;
            state.error = ec.message();
        }
        publish_command_listener(state);
        while (thread->GetStopState() == ThreadStopNone) server.poll(poll_timeout);
    }
    thread->SelfStop();
    std::printf("%s", kThreadQuitLine);
    return 0;
}
