// Test helpers of the service client: a real HTTP(S) server on 127.0.0.1
// (tests/service/loopback_server.py run by python3), a test certificate
// authority made with the openssl command, and a port nothing listens on.
// Used by one test thread at a time.
#pragma once
#include <json/value.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

// The host name the tests use; libcurl resolves it to 127.0.0.1 through
// the client's fixed-address entries, so the certificate and Host header
// carry a real name.
inline constexpr char kTestHost[] = "svc.example";

// Files of the test authority and of a server certificate it signed for
// kTestHost. Made once per process.
struct test_pki {
    std::string ca_file;
    std::string cert_file;
    std::string key_file;
};
const test_pki& get_test_pki();

struct server_reply {
    int status = 200;
    std::string body;
    double stall_seconds = 0;  // between the headers and the body
    bool tls = false;
};

class loopback_server {
public:
    explicit loopback_server(server_reply reply);
    loopback_server(const loopback_server&) = delete;
    loopback_server& operator=(const loopback_server&) = delete;

    int port() const { return server_->port(); }
    // "svc.example:<port>", the host part of a URL to this server.
    std::string host() const;
    // The CURLOPT_RESOLVE entry that sends kTestHost on this port here.
    std::string resolve_entry() const;
    // Requests received so far, one JSON object each (method, path, version,
    // headers as [name, value] pairs).
    std::vector<Json::Value> requests() const;

private:
    test_support::temp_folder dir_{"lm_service_"};
    std::string log_file_;
    std::optional<test_support::server_child> server_;
};

// A loopback port with no listener: connecting to it is refused.
int refused_port();

// Value of the first header `name` (case-insensitive) of a logged request;
// empty when absent.
std::string header_of(const Json::Value& request, const std::string& name);
bool has_header(const Json::Value& request, const std::string& name);
