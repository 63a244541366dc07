/*
 * Lists the interfaces that have a 6-byte link-layer address by scanning getifaddrs for AF_PACKET
 * entries and copying each one's name, flags and address; the unique_ptr frees the list with
 * freeifaddrs on every return.
 */
#include "platform/sys/net_interfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

namespace platform {

std::vector<net_interface> network_interfaces() {
    std::vector<net_interface> result;
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) return result;
    const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> list(raw, freeifaddrs);

    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Only 6-byte hardware addresses fit net_interface::address, so entries with any other
        // length are skipped.
        if (link->sll_halen != 6) continue;
        net_interface item;
        item.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        item.flags = entry->ifa_flags;
        std::copy_n(link->sll_addr, 6, item.address.begin());
        result.push_back(std::move(item));
    }
    return result;
}

}  // namespace platform
