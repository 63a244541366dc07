// Request executor of the web API: looks an endpoint up, builds its URL,
// sends the GET through its own HTTP client, sorts failures into call codes,
// writes the diagnostic dumps with secrets blanked, and converts the reply.
// Owned by a user session (or the core); used by one thread at a time, in
// this program the core's worker thread. A call blocks for the whole request.
#pragma once
#include "service/httpclient_base.h"

#include <json/value.h>

#include <memory>
#include <string>

// Results of cgi_caller::call_cgi.
struct cgi_call_code {
    static constexpr int refused = -1;  // no such endpoint or wrong parameter count; nothing sent
    static constexpr int ok = 0;
    static constexpr int connect_failed = 1;
    static constexpr int html_page = 2;  // the server answered with an HTML page
    static constexpr int timeout = 3;
    static constexpr int unknown_error = 4;  // any other failure, malformed XML included
};

class cgi_caller {
public:
    cgi_caller();  // with a libcurl client
    explicit cgi_caller(std::unique_ptr<httpclient_base> client);
    ~cgi_caller();
    cgi_caller(const cgi_caller&) = delete;
    cgi_caller& operator=(const cgi_caller&) = delete;

    // Calls endpoint `name` on `host` with `params` (a JSON object of text
    // values). On success `result` is replaced by the converted XML reply, or
    // gets the member "data" holding a plain-text reply; on failure it is left
    // untouched. Returns a cgi_call_code.
    int call_cgi(const std::string& name, const std::string& host, const Json::Value& params, Json::Value& result);

    httpclient_base& client() { return *client_; }

private:
    std::unique_ptr<httpclient_base> client_;
};

// The URL as the request dump prints it: on the sign-in endpoint the member
// name and password read as six asterisks; everywhere the values of
// "password" and "sessionid" do.
std::string blank_request_url(const std::string& url, bool login_endpoint);

// The URL as the failure lines print it: the values of "membername",
// "password" and "sessionid" read as six asterisks.
std::string blank_failure_url(const std::string& url);

// A reply of the sign-in or account endpoints as it is printed: the contents
// of every FTP_SERVER_PASSWORD, Session_ID and Member_Email element read as
// six asterisks, tags kept.
std::string blank_reply(const std::string& reply);
