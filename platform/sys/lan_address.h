// The machine's IPv4 identity on the local network: what the host-name lookup
// answers, and the addresses of the network interfaces that are up.
// Stateless; any thread may call. Which answer to show the user is decided by
// the pairing code (remote/pairing_code.h), not here.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The first IPv4 address that the lookup of this machine's own host name
// gives, as dotted text; empty when the host name or its lookup fails.
// On Linux this is often a loopback address such as 127.0.1.1.
std::string host_name_ipv4_address();

// The IPv4 addresses of the interfaces that are up and are not loopback, as
// dotted text, in the order the system lists the interfaces; empty when there
// is none or the interfaces cannot be listed.
std::vector<std::string> lan_ipv4_addresses();

}  // namespace platform
