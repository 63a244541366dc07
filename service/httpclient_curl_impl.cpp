#include "service/httpclient_curl_impl.h"

#include "core/app_settings.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

using clock_type = std::chrono::steady_clock;

// Limits of the request's parts; a longer URL is refused rather than cut.
constexpr std::size_t kMaxUrl = 1023;
constexpr std::size_t kMaxHost = 255;
constexpr std::size_t kMaxPathOrQuery = 2047;

// Scripts whose replies may take ten minutes to come back.
constexpr std::string_view kLongScripts[] = {"api_track_stats.cgi", "api_get_playlist.cgi", "get_playlist_content.cgi"};

struct easy_deleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct url_deleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};
struct slist_deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct text_deleter {
    void operator()(char* s) const { curl_free(s); }
};
using easy_ptr = std::unique_ptr<CURL, easy_deleter>;
using url_ptr = std::unique_ptr<CURLU, url_deleter>;
using slist_ptr = std::unique_ptr<curl_slist, slist_deleter>;
using text_ptr = std::unique_ptr<char, text_deleter>;

std::mutex defaults_mutex;
curl_client_options& defaults() {
    static curl_client_options options;  // guarded by defaults_mutex
    return options;
}

// State of one transfer, shared with libcurl's callbacks.
struct transfer {
    CURL* handle = nullptr;
    std::string body;
    std::chrono::milliseconds limit{0};
    clock_type::time_point phase_start = clock_type::now();
    bool headers_done = false;
    bool timed_out = false;
    bool bad_status = false;

    bool check_limit() {
        if (clock_type::now() - phase_start > limit) timed_out = true;
        return timed_out;
    }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<transfer*>(user);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        t->headers_done = false;  // a new response block (after an interim one)
    } else if (line == "\r\n" || line == "\n") {
        t->headers_done = true;  // the body's own time limit starts now
        t->phase_start = clock_type::now();
    }
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<transfer*>(user);
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        t->bad_status = true;  // the body of an error page is not read
        return 0;
    }
    t->body.append(data, size * count);
    if (t->check_limit()) return 0;
    return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // libcurl calls this at least about once a second, also while nothing
    // arrives, so a stalled server is noticed.
    return static_cast<transfer*>(user)->check_limit() ? 1 : 0;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return {};
    text_ptr owned(raw);
    return owned.get();
}

}  // namespace

httpclient_curl_impl::httpclient_curl_impl() : options_(default_options()) {
    init_curl_once();
}

void httpclient_curl_impl::set_default_options(curl_client_options options) {
    std::lock_guard<std::mutex> lock(defaults_mutex);
    defaults() = std::move(options);
}

curl_client_options httpclient_curl_impl::default_options() {
    std::lock_guard<std::mutex> lock(defaults_mutex);
    return defaults();
}

int httpclient_curl_impl::reserved_request(const std::string&, const std::string&, std::string&) {
    return 0;
}

int httpclient_curl_impl::reserved_secure_request(const std::string&, const std::string&, std::string&, int) {
    return 0;
}

int httpclient_curl_impl::reserved_option(const std::string&, const std::string&) {
    return 0;
}

int httpclient_curl_impl::http_get(const std::string& url, std::string& reply) {
    return get(url, false, reply);
}

int httpclient_curl_impl::https_get(const std::string& url, std::string& reply, int /*flags*/) {
    return get(url, true, reply);
}

int httpclient_curl_impl::get(const std::string& url, bool tls, std::string& reply) {
    if (url.size() > kMaxUrl) return http_client_code::request_failed;
    url_ptr parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return http_client_code::request_failed;
    }
    const std::string path = url_part(parsed.get(), CURLUPART_PATH);
    const std::string query = url_part(parsed.get(), CURLUPART_QUERY);
    if (url_part(parsed.get(), CURLUPART_HOST).size() > kMaxHost || path.size() > kMaxPathOrQuery ||
        query.size() > kMaxPathOrQuery) {
        return http_client_code::request_failed;
    }
    const std::string request_object = path + "?" + query;
    long limit_ms = options_.body_limit_ms;
    for (std::string_view script : kLongScripts) {
        if (request_object.find(script) != std::string::npos) limit_ms = options_.long_body_limit_ms;
    }

    easy_ptr easy(curl_easy_init());
    if (!easy) return http_client_code::request_failed;
    CURL* h = easy.get();

    slist_ptr headers(curl_slist_append(nullptr, "Accept: text/*"));
    slist_ptr resolve;
    for (const std::string& entry : options_.resolve) {
        curl_slist* grown = curl_slist_append(resolve.get(), entry.c_str());
        if (grown == nullptr) return http_client_code::request_failed;
        resolve.release();
        resolve.reset(grown);
    }
    const std::string user_agent = get_user_agent();

    transfer t;
    t.handle = h;
    t.limit = std::chrono::milliseconds(limit_ms);

    // Scheme, protocol, HTTP/1.1, GET, headers. The Host header is libcurl's
    // own: the URL's host, with the port when it is not the default one.
    curl_easy_setopt(h, CURLOPT_CURLU, parsed.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, tls ? "https" : "http");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // No redirects (the query may carry a session id), no cookie engine, a
    // fresh connection each time; libcurl keeps no reply cache.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Certificates and host names are always verified.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file.c_str());
    if (resolve) curl_easy_setopt(h, CURLOPT_RESOLVE, resolve.get());

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);

    t.phase_start = clock_type::now();
    const CURLcode rc = curl_easy_perform(h);

    if (t.bad_status) return http_client_code::receive_failed;
    // Out of time before the headers ended counts as a failed request, as
    // with a send that never completes; after them it is a body time-out.
    if (t.timed_out) return t.headers_done ? http_client_code::timeout : http_client_code::request_failed;
    if (rc != CURLE_OK) return t.headers_done ? http_client_code::receive_failed : http_client_code::request_failed;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) return http_client_code::receive_failed;

    // The reply is text: it ends at its first NUL byte.
    const std::size_t nul = t.body.find('\0');
    if (nul != std::string::npos) t.body.resize(nul);
    if (t.body.empty()) return http_client_code::receive_failed;
    reply = std::move(t.body);
    return http_client_code::ok;
}
