// The HTTP client on libcurl: one easy handle per call, GET only, the
// program's user agent, "Accept: text/*", no cookies, no cache, TLS peers
// always verified, and a time limit on the reply. Owned by a cgi_caller;
// one thread at a time per object. Options are copied in at construction
// from the process-wide defaults, which tests change before they build one.
#pragma once
#include "service/httpclient_base.h"

#include <string>
#include <vector>

struct curl_client_options {
    // PEM file of the authorities to trust; empty: the system's store.
    std::string ca_file;
    // Fixed name-to-address entries, "host:port:address" (CURLOPT_RESOLVE).
    std::vector<std::string> resolve;
    // Time limits in milliseconds for the reply: the limit runs once while the
    // status and headers are awaited and again from the end of the headers
    // while the body is read.
    long body_limit_ms = 60000;
    long long_body_limit_ms = 600000;  // the track-stats and playlist scripts
};

class httpclient_curl_impl final : public httpclient_base {
public:
    httpclient_curl_impl();
    ~httpclient_curl_impl() override = default;

    int reserved_request(const std::string& url, const std::string& body, std::string& reply) override;
    int http_get(const std::string& url, std::string& reply) override;
    int reserved_secure_request(const std::string& url, const std::string& body, std::string& reply,
                                int flags) override;
    int https_get(const std::string& url, std::string& reply, int flags) override;
    int reserved_option(const std::string& name, const std::string& value) override;

    void set_options(curl_client_options options) { options_ = std::move(options); }
    const curl_client_options& options() const { return options_; }

    // Options every client built afterwards starts with.
    static void set_default_options(curl_client_options options);
    static curl_client_options default_options();

private:
    int get(const std::string& url, bool tls, std::string& reply);

    curl_client_options options_;
};
