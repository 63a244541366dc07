// The HTTP client the request executor sends its GET requests through.
// Owned by one cgi_caller; a client is used by one thread at a time, and
// every call is synchronous and keeps no connection between calls.
#pragma once
#include <string>

// Client result codes of http_get and https_get.
struct http_client_code {
    static constexpr int ok = 0;               // status 200 and a body
    static constexpr int resolve_failed = 6;   // host not found; the curl client reports 7 instead
    static constexpr int request_failed = 7;   // bad URL, no connection, TLS or send failure
    static constexpr int timeout = 28;         // the body did not arrive within the time limit
    static constexpr int receive_failed = 56;  // status other than 200, empty body, broken body
};

class httpclient_base {
public:
    httpclient_base() = default;
    httpclient_base(const httpclient_base&) = delete;
    httpclient_base& operator=(const httpclient_base&) = delete;

    // Reserved for a request with a body (URL, body, reply); nothing calls it.
    virtual int reserved_request(const std::string& url, const std::string& body, std::string& reply) = 0;

    // GET over plain HTTP. `reply` is replaced only when the result is ok.
    virtual int http_get(const std::string& url, std::string& reply) = 0;

    // Reserved for a secure request with a body; nothing calls it.
    virtual int reserved_secure_request(const std::string& url, const std::string& body, std::string& reply,
                                        int flags) = 0;

    // GET over HTTPS with the server's certificate verified. `flags` is unused.
    virtual int https_get(const std::string& url, std::string& reply, int flags) = 0;

    // Reserved for a client option (name, value); nothing calls it.
    virtual int reserved_option(const std::string& name, const std::string& value) = 0;

    virtual ~httpclient_base() = default;
};
