/*
 * Finds this machine's IPv4 addresses in two independent ways: by resolving its own host name with
 * getaddrinfo, and by walking the interface list from getifaddrs. Both turn addresses into dotted
 * text through one helper, and unique_ptr deleters free each system list on every return.
 */
#include "platform/sys/lan_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace platform {
namespace {

// Returns empty text when inet_ntop fails, which the callers treat as no address.
std::string dotted(const in_addr& a) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &a, text, sizeof text)) return {};
    return text;
}

struct addrinfo_deleter {
    void operator()(addrinfo* p) const { freeaddrinfo(p); }
};
struct ifaddrs_deleter {
    void operator()(ifaddrs* p) const { freeifaddrs(p); }
};

}  // namespace

std::string host_name_ipv4_address() {
    // The desktop program asked for its host name into a buffer of this size.
    char name[155] = {};
    // The size passed is one less than the buffer, so the zero-initialised last byte keeps the
    // name terminated even when gethostname truncates it.
    if (gethostname(name, sizeof name - 1) != 0) return {};

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* raw = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &raw) != 0 || !raw) return {};
    std::unique_ptr<addrinfo, addrinfo_deleter> list(raw);
    // Only the first IPv4 entry is returned; any later ones are ignored.
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr)
            return dotted(reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr);
    }
    return {};
}

std::vector<std::string> lan_ipv4_addresses() {
    std::vector<std::string> out;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return out;
    std::unique_ptr<ifaddrs, ifaddrs_deleter> list(raw);
    for (const ifaddrs* ifa = list.get(); ifa; ifa = ifa->ifa_next) {
        if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET) continue;
        // Interfaces that are down or loopback are skipped; an address that fails conversion is
        // dropped below rather than added as empty text.
        if (!(ifa->ifa_flags & IFF_UP) || (ifa->ifa_flags & IFF_LOOPBACK)) continue;
        std::string text = dotted(reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr);
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

}  // namespace platform
