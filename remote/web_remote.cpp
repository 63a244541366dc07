#include "remote/web_remote.h"

#include "core/base_value.h"
#include "core/message_adapter.h"
#include "remote/command_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace {

// ---- the process-wide state and link -------------------------------------------

std::mutex shared_mutex_;
web_remote_status shared_status_;
web_remote_link shared_link_;

void publish_link(const web_remote_link& link) {
    std::lock_guard hold(shared_mutex_);
    shared_link_ = link;
}

// ---- secrets ---------------------------------------------------------------------

// 128 bits from the system's random source, as URL-safe Base64 without
// padding (22 characters: short enough for a small QR code).
std::string random_secret() {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // getrandom cannot fail on Linux ≥ 3.17 once the pool is
            // ready; without randomness there is no safe token at all.
            std::abort();
        }
    }
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    unsigned bits = 0;
    int have = 0;
    for (unsigned char b : bytes) {
        bits = (bits << 8) | b;
        have += 8;
        while (have >= 6) {
            have -= 6;
            out += alphabet[(bits >> have) & 63];
        }
    }
    if (have > 0) out += alphabet[(bits << (6 - have)) & 63];
    return out;
}

// ---- routes ------------------------------------------------------------------------

enum class route { none, page, state, act, file };

// A file of the page's folder: one plain name with at most one dot, so no
// path separator, no "..", nothing outside the folder (the path is already
// percent-decoded here, so encoded forms are caught too).
bool is_plain_file_name(const std::string& path) {
    if (path.size() < 2 || path.size() > 64 || path[0] != '/') return false;
    int dots = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const char c = path[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '.') {
            if (++dots > 1 || i == 1 || i + 1 == path.size()) return false;
        } else if (!alnum && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

route classify(const std::string& path) {
    if (path == "/" || path == "/index.html") return route::page;
    if (path == "/state") return route::state;
    if (path == "/act") return route::act;
    if (is_plain_file_name(path)) return route::file;
    return route::none;
}

const char* content_type(const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "js") return "text/javascript; charset=utf-8";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "png") return "image/png";
    if (ext == "ico") return "image/x-icon";
    if (ext == "json" || ext == "webmanifest") return "application/json";
    return "application/octet-stream";
}

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return static_cast<bool>(in) || in.eof();
}

// The value of one cookie in a Cookie header; empty when absent.
std::string cookie_value(const std::string& header, const std::string& name) {
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::size_t start = at;
        while (start < end && header[start] == ' ') ++start;
        const std::string pair = header.substr(start, end - start);
        if (pair.size() > name.size() && pair.compare(0, name.size(), name) == 0 && pair[name.size()] == '=')
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

void answer(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

// Connections each get a thread of their own, so idle or slow clients never
// keep an allowed phone's click waiting for a pooled thread. Each thread keeps
// the server's state alive while it runs; shutdown waits for them a bounded
// time (a client still trickling bytes then finishes on its own).
class connection_threads final : public httplib::TaskQueue {
public:
    struct counter {
        std::mutex mutex;
        std::condition_variable idle;
        int running = 0;
    };

    connection_threads(std::shared_ptr<void> keep, std::shared_ptr<counter> count, std::chrono::milliseconds grace)
        : keep_(std::move(keep)), count_(std::move(count)), grace_(grace) {}

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard hold(count_->mutex);
            ++count_->running;
        }
        auto done = [count = count_] {
            {
                std::lock_guard hold(count->mutex);
                --count->running;
            }
            count->idle.notify_all();
        };
        try {
            std::thread([keep = keep_, fn, done] {
                fn();
                done();
            }).detach();
        } catch (const std::system_error&) {
            // Out of threads: serve this one on the accepting thread.
            fn();
            done();
        }
    }

    void shutdown() override {
        std::unique_lock hold(count_->mutex);
        count_->idle.wait_for(hold, grace_, [this] { return count_->running == 0; });
    }

private:
    std::shared_ptr<void> keep_;
    std::shared_ptr<counter> count_;
    std::chrono::milliseconds grace_;
};

}  // namespace

void publish_web_remote_status(const web_remote_status& status) {
    std::lock_guard hold(shared_mutex_);
    shared_status_ = status;
}

web_remote_status current_web_remote_status() {
    std::lock_guard hold(shared_mutex_);
    return shared_status_;
}

web_remote_link current_web_remote_link() {
    std::lock_guard hold(shared_mutex_);
    return shared_link_;
}

std::string web_remote_url(const std::string& address, const web_remote_link& link) {
    return "http://" + address + ":" + std::to_string(link.port) + "/?t=" + link.token;
}

// ---- helpers -----------------------------------------------------------------------------

bool web_remote_server::same_secret(const std::string& a, const std::string& b) {
    // The length of a token is no secret (it is fixed); the bytes are.
    if (a.size() != b.size()) return false;
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

std::string web_remote_server::browser_name(const std::string& ua) {
    const auto has = [&ua](const char* s) { return ua.find(s) != std::string::npos; };
    std::string name;
    if (has("Edg/") || has("EdgA/") || has("EdgiOS/"))
        name = "Edge";
    else if (has("OPR/"))
        name = "Opera";
    else if (has("SamsungBrowser/"))
        name = "Samsung Internet";
    else if (has("Firefox/") || has("FxiOS/"))
        name = "Firefox";
    else if (has("Chrome/") || has("CriOS/"))
        name = "Chrome";
    else if (has("Safari/"))
        name = "Safari";
    else
        name = "an unknown browser";
    if (has("Android"))
        name += " on Android";
    else if (has("iPhone") || has("iPad"))
        name += " on iOS";
    else if (has("Linux"))
        name += " on Linux";
    else if (has("Windows"))
        name += " on Windows";
    else if (has("Mac OS X"))
        name += " on macOS";
    return name;
}

std::string web_remote_server::action_word(const std::string& body) {
    static constexpr const char* words[] = {"nextpage", "lastpage", "stopplay", "fullscreen", "escfullscreen"};
    for (const char* w : words)
        if (body == w) return body;
    // The command path reads 127 bytes of a batch; a longer address would be
    // cut, so it is refused rather than played cut.
    const bool rtsp = body.rfind("rtsp://", 0) == 0 || body.rfind("rtsps://", 0) == 0;
    if (!rtsp || body.size() > 127) return {};
    const std::size_t scheme = body[4] == 's' ? 8 : 7;
    if (body.size() <= scheme) return {};
    for (char c : body)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return {};
    return body;
}

// ---- the server ----------------------------------------------------------------------------

struct web_remote_server::impl {
    options opts;
    std::string token;
    std::string error;
    unsigned short port = 0;
    httplib::Server http;
    std::thread listen_thread;

    // Set by the server's stop; requests still in flight then act no more.
    std::shared_mutex life;
    bool stopped = false;

    // The allowed browsers' session cookies, until the server goes.
    std::mutex sessions_mutex;
    std::vector<std::string> sessions;
    // One Allow box at a time: another browser asking meanwhile is refused.
    std::mutex asking;

    bool has_session(const std::string& cookie) {
        if (cookie.empty()) return false;
        std::lock_guard hold(sessions_mutex);
        bool found = false;
        for (const std::string& s : sessions) found = same_secret(s, cookie) || found;
        return found;
    }

    bool ask_teacher(const httplib::Request& req) {
        std::unique_lock one(asking, std::try_to_lock);
        if (!one.owns_lock()) return false;
        base_value box;
        const std::string text = std::string(kAllowQuestion) + "\r\n" + req.remote_addr + ", " +
                                 browser_name(req.get_header_value("User-Agent"));
        box.write_string_value(adapter_key::title, kAllowTitle);
        box.write_string_value(adapter_key::msg, text);
        box.write_int_value(adapter_key::btn_num, 2);
        box.write_string_value(adapter_key::btn1_label, kAllowLabel);
        box.write_string_value(adapter_key::btn2_label, kDenyLabel);
        opts.adapter->show_message_box(box);
        int code = 0;
        return box.read_int_value(adapter_key::ret_code, code) && code == 1;
    }

    std::string status_json() const {
        const web_remote_status s = current_web_remote_status();
        char text[160];
        std::snprintf(text, sizeof text, "{\"show\":%s,\"slide\":%d,\"count\":%d,\"video\":%s}",
                      s.show_running ? "true" : "false", s.slide, s.slide_count, s.video_playing ? "true" : "false");
        return text;
    }

    void serve_file(const std::string& name, httplib::Response& res) {
        std::string body;
        if (!read_file(opts.web_folder + name, body)) return answer(res, 404, "Not Found");
        res.status = 200;
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::move(body), content_type(name));
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        std::shared_lock alive(life);
        if (stopped) return answer(res, 503, "Service Unavailable");
        // Shown before anything else, so no answer depends on the request's
        // path alone having been allowed.
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");

        const route r = classify(req.path);
        if (r == route::none) return answer(res, 404, "Not Found");
        const bool wants_get = r != route::act;
        const bool method_fits = wants_get ? req.method == "GET" || req.method == "HEAD" : req.method == "POST";
        if (!method_fits) {
            res.set_header("Allow", wants_get ? "GET, HEAD" : "POST");
            return answer(res, 405, "Method Not Allowed");
        }
        if (!req.has_param("t") || !same_secret(req.get_param_value("t"), token)) return answer(res, 403, "Forbidden");

        const bool allowed = has_session(cookie_value(req.get_header_value("Cookie"), kCookieName));
        if (r == route::page) {
            if (!allowed) {
                if (!ask_teacher(req)) {
                    std::printf("web remote: a phone at %s was not allowed\n", req.remote_addr.c_str());
                    std::fflush(stdout);
                    return answer(res, 403, "Forbidden");
                }
                const std::string session = random_secret();
                {
                    std::lock_guard hold(sessions_mutex);
                    sessions.push_back(session);
                }
                std::printf("web remote: a phone at %s was allowed\n", req.remote_addr.c_str());
                std::fflush(stdout);
                res.set_header("Set-Cookie",
                               std::string(kCookieName) + "=" + session + "; Path=/; HttpOnly; SameSite=Strict");
            }
            return serve_file("index.html", res);
        }
        if (!allowed) return answer(res, 403, "Forbidden");

        switch (r) {
            case route::state:
                res.set_header("Cache-Control", "no-store");
                res.set_content(status_json(), "application/json");
                return;
            case route::act: {
                const std::string word = action_word(req.body);
                if (word.empty()) return answer(res, 400, "Bad Request");
                if (handle_command_batch(word.data(), word.size(), *opts.adapter) == 0)
                    return answer(res, 400, "Bad Request");
                res.status = 204;
                return;
            }
            case route::file:
                return serve_file(req.path.substr(1), res);
            default:
                return answer(res, 404, "Not Found");
        }
    }
};

namespace {

// Why a port cannot be bound, for the one report line.
std::string bind_failure(const std::string& address, unsigned short port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return std::strerror(errno);
    const int yes = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    std::string why = "cannot bind";
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) why = std::strerror(errno);
    ::close(s);
    return why;
}

}  // namespace

web_remote_server::web_remote_server(options opts) : impl_(std::make_shared<impl>()) {
    impl& self = *impl_;
    self.opts = std::move(opts);
    if (!self.opts.adapter) self.opts.adapter = message_adapter::get_instance();
    self.token = random_secret();

    unsigned short wanted = 0;
    if (!parse_port(self.opts.port_text, wanted)) {
        self.error = "not a port number";
        std::printf(kFailedLine, self.opts.port_text.c_str(), self.error.c_str());
        std::fflush(stdout);
        if (self.opts.publish_link) publish_link({web_remote_link::state::failed, 0, {}, self.error});
        return;
    }
    if (wanted == 0) {
        std::printf("%s", kOffLine);
        std::fflush(stdout);
        if (self.opts.publish_link) publish_link({});
        return;
    }

    httplib::Server& http = self.http;
    // Plain SO_REUSEADDR (the library's default also shares the port with
    // another process, which would hide a port already in use).
    auto listen_fd = std::make_shared<std::atomic<int>>(-1);
    http.set_socket_options([listen_fd](int s) {
        const int yes = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listen_fd->store(s);
    });
    http.set_payload_max_length(kMaxBody);
    http.set_tcp_nodelay(true);
    http.set_keep_alive_timeout(self.opts.idle_timeout.count());
    http.set_read_timeout(self.opts.read_timeout.count(), 0);
    http.set_write_timeout(self.opts.read_timeout.count(), 0);
    const std::weak_ptr<impl> weak = impl_;
    auto count = std::make_shared<connection_threads::counter>();
    const auto grace = std::chrono::milliseconds(self.opts.read_timeout) + std::chrono::milliseconds(500);
    http.new_task_queue = [weak, count, grace] { return new connection_threads(weak.lock(), count, grace); };
    const auto handler = [weak](const httplib::Request& req, httplib::Response& res) {
        if (auto self = weak.lock()) self->handle(req, res);
    };
    // Every method reaches the one handler, which answers 405 itself.
    const char* any = "[\\s\\S]*";
    http.Get(any, handler);
    http.Post(any, handler);
    http.Put(any, handler);
    http.Delete(any, handler);
    http.Patch(any, handler);
    http.Options(any, handler);

    if (!http.bind_to_port(self.opts.bind_address, wanted)) {
        self.error = bind_failure(self.opts.bind_address, wanted);
        std::printf(kFailedLine, self.opts.port_text.c_str(), self.error.c_str());
        std::fflush(stdout);
        if (self.opts.publish_link) publish_link({web_remote_link::state::failed, wanted, {}, self.error});
        return;
    }
    // The library listens with a backlog of 5; a burst of connections (a
    // classroom of phones, or idle clients) would then lose SYNs and make a
    // click wait for the retransmission. Listening again raises it.
    if (listen_fd->load() >= 0) ::listen(listen_fd->load(), SOMAXCONN);
    self.port = wanted;
    std::printf(kListeningLine, static_cast<unsigned>(wanted));
    std::fflush(stdout);
    self.listen_thread = std::thread([&http] { http.listen_after_bind(); });
    // stop() only ends a listen that already runs; wait for it, so that a
    // server destroyed at once still stops.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!http.is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (self.opts.publish_link) publish_link({web_remote_link::state::listening, self.port, self.token, {}});
}

web_remote_server::~web_remote_server() {
    {
        std::unique_lock hold(impl_->life);
        impl_->stopped = true;
    }
    if (impl_->opts.publish_link) publish_link({});
    if (impl_->listen_thread.joinable()) {
        impl_->http.stop();
        impl_->listen_thread.join();
    }
    // A connection thread still running keeps impl alive until it ends.
}

bool web_remote_server::listening() const {
    return impl_->port != 0;
}
unsigned short web_remote_server::port() const {
    return impl_->port;
}
const std::string& web_remote_server::token() const {
    return impl_->token;
}
const std::string& web_remote_server::error() const {
    return impl_->error;
}
