// The web remote: an HTTP listener beside the command listener that serves a
// small remote page (res/web/) to any phone's browser and turns the page's
// buttons into the same command words a phone app sends, through
// handle_command_batch. Access takes the link's random token, then the
// teacher's Allow in a message box (asked through the window adapter), which
// gives that browser a session cookie until the program quits.
// The core owns one web_remote_server between start and stop; its requests
// run on threads of their own (one per connection). The shown state and the
// published link are process-wide and may be read and written from any
// thread.
#pragma once
#include <chrono>
#include <memory>
#include <string>

class message_adapter;

// What the page shows: whether a slide show runs, its slide (1-based, 0 when
// unknown) and slide count (0 when unknown), and whether video plays. The
// window publishes it whenever it changes.
struct web_remote_status {
    bool show_running = false;
    int slide = 0;
    int slide_count = 0;
    bool video_playing = false;
    bool operator==(const web_remote_status&) const = default;
};
void publish_web_remote_status(const web_remote_status& status);
web_remote_status current_web_remote_status();

// Where the web remote listens, for the window's second code: off (port
// setting 0, or not started yet), listening on `port` with the link's
// `token`, or failed with a one-line `error`.
struct web_remote_link {
    enum class state { off, listening, failed };
    state current = state::off;
    unsigned short port = 0;
    std::string token;
    std::string error;
};
web_remote_link current_web_remote_link();
// The page's address on `address` (the PC's LAN IPv4 address as text).
std::string web_remote_url(const std::string& address, const web_remote_link& link);

class web_remote_server {
public:
    // Texts of the Allow box and the standard-output lines.
    static constexpr const char* kAllowQuestion = "Allow this phone to control LessonMate?";
    static constexpr const char* kAllowTitle = "LessonMate";
    static constexpr const char* kAllowLabel = "Allow";
    static constexpr const char* kDenyLabel = "Deny";
    static constexpr const char* kListeningLine = "web remote: listening on port %u\n";
    static constexpr const char* kFailedLine = "web remote: cannot listen on port %s (%s); the web remote is off\n";
    static constexpr const char* kOffLine = "web remote: off (port 0)\n";
    // The session cookie's name.
    static constexpr const char* kCookieName = "lm_session";
    // The largest request body; a bigger one is answered 413.
    static constexpr std::size_t kMaxBody = 4096;

    struct options {
        std::string port_text = "8321";  // decimal; "0" turns the web remote off
        std::string web_folder;          // the page's folder (ends in '/')
        message_adapter* adapter = nullptr;
        // How long an idle keep-alive connection and a stalled read are kept.
        std::chrono::seconds idle_timeout{2};
        std::chrono::seconds read_timeout{3};
        // Binds to this address; the program listens on every IPv4 address.
        std::string bind_address = "0.0.0.0";
        // Publish the link for the window (tests running their own server
        // may leave it alone).
        bool publish_link = true;
    };

    // Binds and starts serving; a port that cannot be bound prints
    // kFailedLine and leaves the server off (listening() false, error()).
    explicit web_remote_server(options opts);
    // Stops listening; waits a bounded time for open connections.
    ~web_remote_server();
    web_remote_server(const web_remote_server&) = delete;
    web_remote_server& operator=(const web_remote_server&) = delete;

    bool listening() const;
    unsigned short port() const;
    const std::string& token() const;
    const std::string& error() const;

    // Helpers, public for their tests.
    // Equal texts, compared in time that does not depend on where they differ.
    static bool same_secret(const std::string& a, const std::string& b);
    // A short name of the browser from its User-Agent ("Chrome on Android").
    static std::string browser_name(const std::string& user_agent);
    // The command word a page action stands for, or empty when the action is
    // refused: one of the words, or an rtsp:// / rtsps:// address that the
    // command path takes whole (printable, no spaces, at most 127 bytes).
    static std::string action_word(const std::string& body);

private:
    struct impl;
    std::shared_ptr<impl> impl_;
};
