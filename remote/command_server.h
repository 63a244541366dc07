// The command listener: a TCP server on every local IPv4 address that reads
// the phone's plain-text command words and posts each recognised one to the
// window adapter. Nothing is ever sent back. The core owns the listener's
// SimpleThread and runs command_server_proc on it; the command_server object
// lives inside that procedure, and only that thread touches it or its sockets.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

class message_adapter;

// Procedure of the command listener's SimpleThread (a SimpleThreadProc; the
// argument is the SimpleThread). Listens on get_command_port() ("1234" by
// default), polls every 500 ms until a stop is asked for, then closes every
// connection, calls SelfStop and returns 0. The thread's context (the core
// instance) is not used: commands go to message_adapter::get_instance().
unsigned command_server_proc(void* simple_thread);

// The receive handling of one batch of bytes from a connection: the batch,
// cut to its first 127 bytes, is read as a zero-terminated text; the first of
// "rtsp", "stopplay", "lastpage", "nextpage", "escfullscreen", "fullscreen"
// found in it as a substring is posted (for "rtsp" with "play_url" = the
// whole text). Returns the posted window id, 0 when no word was found.
int handle_command_batch(const char* bytes, std::size_t size, message_adapter& adapter);

// A listening port as written in the settings: decimal digits only, 0 to
// 65535. False (and `port` untouched) for anything else.
bool parse_port(const std::string& text, unsigned short& port);

// Raises this process's soft limit of open descriptors to its hard limit, so
// that a flood of connections from the network does not leave the rest of
// the program without descriptors. Call once at start, before threads run.
// Returns the soft limit now in force (0 when it cannot be read).
std::uint64_t raise_descriptor_limit();

// What the window's status area shows of the command listener: not started
// yet, listening on `port`, or without a listener on the `wanted` port (as
// the setting gives it) because of `error` (the system's words); `taken`
// when another program listens there already, `bad_setting` when the setting
// is no port number. Published by command_server_proc; read from any thread.
struct command_listener_state {
    enum class state { starting, listening, failed };
    state current = state::starting;
    unsigned short port = 0;
    std::string wanted;
    bool taken = false;
    bool bad_setting = false;
    std::string error;
    bool operator==(const command_listener_state&) const = default;
};
command_listener_state current_command_listener();
void publish_command_listener(const command_listener_state& state);

class command_server {
public:
    // Connections held open at once. A classroom has a few dozen phones; a
    // new connection beyond this closes the one idle the longest (after
    // handling whatever it had sent), so a flood of idle connections can
    // neither use up the process's descriptors nor keep a real phone out.
    static constexpr std::size_t max_connections = 256;

    // Binds a listener to port_text (decimal, "0" picks a free port) on
    // 0.0.0.0. A port that cannot be bound leaves the server without a
    // listener, polling idle; error() tells why.
    command_server(const std::string& port_text, message_adapter& adapter);
    // Closes the listener and every open connection.
    ~command_server();
    command_server(const command_server&) = delete;
    command_server& operator=(const command_server&) = delete;

    // Accepts connections and handles received batches for up to timeout.
    void poll(std::chrono::milliseconds timeout);
    // The port the listener is bound to; 0 when there is no listener.
    unsigned short port() const;
    // Why there is no listener: the failed call's error (address in use when
    // another program listens there), invalid_argument for a port setting
    // that is no port number; empty while the listener runs.
    std::error_code error() const;

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};
