// The network interfaces of this computer with their hardware addresses, in
// the order the kernel enumerates them. Stateless; any thread may call.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {

struct net_interface {
    std::string name;                        // "eth0"
    unsigned flags = 0;                      // IFF_* flags of <net/if.h>
    std::array<unsigned char, 6> address{};  // the 6-byte hardware address
};

// Interfaces that have a 6-byte hardware address (link-layer entries of
// getifaddrs); others (tunnels, ...) are left out. Empty when the list
// cannot be read.
std::vector<net_interface> network_interfaces();

}  // namespace platform
