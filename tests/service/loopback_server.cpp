/*
 * Backs the service tests with outside processes. get_test_pki builds a certificate authority and
 * a server certificate once, using the openssl command. loopback_server starts the python3 script
 * as a child that logs each request as one JSON line, and requests() rereads that log.
 * refused_port reserves a loopback port that refuses connections, and header_of and has_header
 * read headers from the logged requests.
 */
#include "tests/service/loopback_server.h"

#include <json/reader.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr char kServerScript[] = LM_SOURCE_DIR "/tests/service/loopback_server.py";

// Output is discarded, so a failing openssl call shows only as the command text in the exception.
void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}

}  // namespace

const test_pki& get_test_pki() {
    // Both statics are built on the first call; dir is initialized first, so the folder exists
    // before the lambda writes into it.
    static test_support::temp_folder dir("lm_pki_");
    static const test_pki pki = [] {
        const std::string d = dir.path().string();
        test_pki p{d + "/ca.pem", d + "/server.pem", d + "/server.key"};
        // EC P-256 keys, written without a passphrase (-nodes), so no password is needed to load
        // them.
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run("openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + p.ca_file +
            " -days 2 -subj /CN=LessonMate-Test-CA"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        run("openssl req" + ec + " -keyout " + p.key_file + " -out " + d + "/server.csr -subj /CN=" + kTestHost);
        // The name goes into subjectAltName as well as the CN, because the client checks the host
        // name against it; serverAuth marks the certificate for use by a TLS server.
        std::ofstream(d + "/server.ext") << "subjectAltName=DNS:" << kTestHost
                                         << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        // The CA signs the request here, and -CAcreateserial creates the serial file that the
        // signing needs.
        run("openssl x509 -req -in " + d + "/server.csr -CA " + p.ca_file + " -CAkey " + d +
            "/ca.key -CAcreateserial -days 2 -extfile " + d + "/server.ext -out " + p.cert_file);
        return p;
    }();
    return pki;
}

// log_file_ uses dir_ in its initializer, which works because dir_ is declared before it in the
// class.
loopback_server::loopback_server(server_reply reply) : log_file_(dir_.file("requests.log")) {
    std::vector<std::string> args = {"python3",  kServerScript,
                                     "--log",    log_file_,
                                     "--status", std::to_string(reply.status),
                                     "--body",   reply.body,
                                     "--stall",  std::to_string(reply.stall_seconds)};
    if (reply.tls) {
        const test_pki& pki = get_test_pki();
        args.insert(args.end(), {"--cert", pki.cert_file, "--key", pki.key_file});
    }
    // Its first line is the port. It does not watch its input: end it at once.
    server_.emplace(args, "", std::chrono::milliseconds(0));
}

std::string loopback_server::host() const {
    return std::string(kTestHost) + ":" + std::to_string(port());
}

std::string loopback_server::resolve_entry() const {
    return std::string(kTestHost) + ":" + std::to_string(port()) + ":127.0.0.1";
}

// Rereads the whole log on every call. Lines that fail to parse are skipped, and a missing log
// gives an empty list.
std::vector<Json::Value> loopback_server::requests() const {
    std::vector<Json::Value> out;
    std::ifstream log(log_file_);
    std::string line;
    Json::Reader reader;
    while (std::getline(log, line)) {
        Json::Value v;
        if (reader.parse(line, v)) out.push_back(v);
    }
    return out;
}

int refused_port() {
    // Bound but not listening: the port stays ours and connections are refused.
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            throw std::runtime_error("cannot reserve a port");
        }
        return static_cast<int>(ntohs(addr.sin_port));  // fd kept open for the process's life
    }();
    return port;
}

std::string header_of(const Json::Value& request, const std::string& name) {
    for (const Json::Value& pair : request["headers"]) {
        // Each header is a [name, value] pair, and the first match wins.
        if (strcasecmp(pair[0].asCString(), name.c_str()) == 0) return pair[1].asString();
    }
    return {};
}

bool has_header(const Json::Value& request, const std::string& name) {
    for (const Json::Value& pair : request["headers"]) {
        if (strcasecmp(pair[0].asCString(), name.c_str()) == 0) return true;
    }
    return false;
}
