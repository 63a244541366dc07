/*
 * Runs one web API call from endpoint name to JSON result, and keeps secrets out of the console
 * lines it prints. call_cgi checks the name and parameter count against the table, builds the URL,
 * sends it through the owned client, sorts the outcome into a cgi_call_code and converts the
 * reply. The blanking functions work on copies, so the URL actually sent and the reply actually
 * parsed keep their real values; only printed text is blanked.
 */
#include "service/cgi_caller.h"

#include "core/app_settings.h"
#include "service/cgi_api.h"
#include "service/httpclient_curl_impl.h"
#include "service/xml_json.h"
#include "tools/string_tool.h"

#include <cstdio>
#include <string_view>

namespace {

// These are printf formats: each takes one text, except kXmlErrLine, which takes two (the parser
// message, then the reply).
constexpr char kRequestLine[] = "HTTP Request URL:\n %s \n";
constexpr char kHtmlLine[] = "Server Return HTML page:\n %s \n";
constexpr char kConnectFailedLine[] = "HTTP Request BCST_CGI_CALL_CONNECT_FAILED:\n %s \n";
constexpr char kTimeoutLine[] = "HTTP Request BCST_CGI_CALL_TIMEOUT:\n %s \n";
constexpr char kUnknownErrorLine[] = "HTTP Request BCST_CGI_CALL_UNKNOWN_ERROR:\n %s \n";
constexpr char kResponseLine[] = "HTTP Response Dump:\n %s \n\n";
constexpr char kGenresIgnored[] = "ignore dump API_GENRES response";
constexpr char kXmlErrLine[] = "XML Err : %s \n %s \n";

// Six asterisks; sizeof(kBlank) - 1 is its length 6, used to step past a blank once written.
constexpr char kBlank[] = "******";
constexpr char kXmlFormat[] = "xml";

// Replaces the value of every query parameter `name` by the blank.
void blank_param(std::string& url, std::string_view name) {
    const std::string key = std::string(name) + "=";
    std::size_t pos = 0;
    while ((pos = url.find(key, pos)) != std::string::npos) {
        // Only a key right after "&" or "?" counts as a parameter. In "?oldpassword=x" the match
        // inside oldpassword is skipped, and a match at position 0 has no separator at all.
        if (pos == 0 || (url[pos - 1] != '&' && url[pos - 1] != '?')) {
            pos += key.size();
            continue;
        }
        const std::size_t value = pos + key.size();
        // The value runs to the next "&" or to the end, so "?a=1&password=xyz&b=2" becomes
        // "?a=1&password=******&b=2".
        std::size_t end = url.find('&', value);
        if (end == std::string::npos) end = url.size();
        url.replace(value, end - value, kBlank);
        pos = value + sizeof(kBlank) - 1;
    }
}

// Replaces the span from `from` up to (not including) `to` by `with` when
// both are present and `from` comes first.
void blank_span(std::string& text, std::string_view from, std::string_view to, std::string_view with) {
    const std::size_t start = text.find(from);
    const std::size_t end = text.find(to);
    if (start != std::string::npos && end != std::string::npos && start < end) {
        // The whole span, `from` included, is replaced, so callers pass a `with` that restates the
        // `from` text. Only the first occurrence of each is used.
        text.replace(start, end - start, with);
    }
}

void blank_element(std::string& text, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const std::string close = "</" + tag + ">";
    std::size_t pos = 0;
    while ((pos = text.find(open, pos)) != std::string::npos) {
        const std::size_t value = pos + open.size();
        const std::size_t end = text.find(close, value);
        // An open tag with no closing tag ends the scan and leaves the rest of the text as it is.
        if (end == std::string::npos) break;
        text.replace(value, end - value, kBlank);
        pos = value + sizeof(kBlank) - 1 + close.size();
    }
}

bool reply_has_secrets(const std::string& name) {
    return name == cgi_api_name::api_bcinfo_cgi || name == cgi_api_name::airvane_api_login_cgi;
}

}  // namespace

std::string blank_request_url(const std::string& url, bool login_endpoint) {
    std::string copy = url;
    if (login_endpoint) {
        // Everything from "&membername" up to "&password=" becomes one blanked parameter,
        // including any parameter whose name sorts between the two.
        blank_span(copy, "&membername", "&password=", "&membername=******");
        blank_span(copy, "&password=", "&remember=", "&password=******");
    }
    // This applies to every endpoint, whether or not the login spans matched.
    blank_param(copy, "password");
    blank_param(copy, "sessionid");
    return copy;
}

std::string blank_failure_url(const std::string& url) {
    std::string copy = url;
    blank_param(copy, "membername");
    blank_param(copy, "password");
    blank_param(copy, "sessionid");
    return copy;
}

std::string blank_reply(const std::string& reply) {
    std::string copy = reply;
    blank_element(copy, "FTP_SERVER_PASSWORD");
    blank_element(copy, "Session_ID");
    blank_element(copy, "Member_Email");
    return copy;
}

cgi_caller::cgi_caller() : client_(std::make_unique<httpclient_curl_impl>()) {}

cgi_caller::cgi_caller(std::unique_ptr<httpclient_base> client) : client_(std::move(client)) {}

cgi_caller::~cgi_caller() = default;

int cgi_caller::call_cgi(const std::string& name, const std::string& host, const Json::Value& params,
                         Json::Value& result) {
    const std::optional<cgi_api_info> api = find_cgi_api(name);
    if (!api) return cgi_call_code::refused;
    // A params value that is not an object counts as zero parameters, since build_cgi_url then
    // adds none. For example, station_stats takes exactly 1, so an empty object is refused and
    // nothing is sent.
    const int count = params.isObject() ? static_cast<int>(params.size()) : 0;
    if (api->param_count != -1 && api->param_count != count) return cgi_call_code::refused;

    const std::string url = build_cgi_url(*api, host, params);
    // The setting gates only the request and response dumps; the HTML, failure and XML error lines
    // below print whatever its value.
    const bool dump = get_cgi_dump() != 0;
    const bool login = name == cgi_api_name::airvane_api_login_cgi;
    if (dump) std::printf(kRequestLine, blank_request_url(url, login).c_str());

    std::string reply;
    // The table row decides the scheme; https_get gets flags 0.
    const int code = api->use_tls ? client_->https_get(url, reply, 0) : client_->http_get(url, reply);

    // An HTML page in place of data (a portal, an error page) wins over the
    // client's code.
    const bool secrets = reply_has_secrets(name);
    if (string_tool::is_html(reply)) {
        std::printf(kHtmlLine, (secrets ? blank_reply(reply) : reply).c_str());
        return cgi_call_code::html_page;
    }
    // Both resolve and request failures map to connect_failed, so callers cannot tell the two
    // apart.
    if (code == http_client_code::resolve_failed || code == http_client_code::request_failed) {
        std::printf(kConnectFailedLine, blank_failure_url(url).c_str());
        return cgi_call_code::connect_failed;
    }
    if (code == http_client_code::timeout) {
        std::printf(kTimeoutLine, blank_failure_url(url).c_str());
        return cgi_call_code::timeout;
    }
    // Any other client code, receive_failed included, becomes unknown_error.
    if (code != http_client_code::ok) {
        std::printf(kUnknownErrorLine, blank_failure_url(url).c_str());
        return cgi_call_code::unknown_error;
    }

    if (dump) {
        std::string copy;
        // The genres reply is never dumped; a fixed note is printed in its place.
        if (name == cgi_api_name::airvane_api_genres_cgi) {
            copy = kGenresIgnored;
        } else {
            copy = secrets ? blank_reply(reply) : reply;
        }
        std::printf(kResponseLine, copy.c_str());
    }

    // Only the exact format "xml" is parsed; the "asc" rows, and any other value, take the
    // plain-text path.
    if (api->format == kXmlFormat) {
        std::string error;
        if (!xml_to_json(reply, result, error)) {
            std::printf(kXmlErrLine, error.c_str(), (secrets ? blank_reply(reply) : reply).c_str());
            return cgi_call_code::unknown_error;
        }
    } else {
        // Only the "data" member is set, so any other members already in result stay.
        result["data"] = reply;
    }
    return cgi_call_code::ok;
}
