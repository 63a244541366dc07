// The device id sent with service requests: the hardware address of a
// network adapter as 12 lower-case hex digits. Stateless; any thread.
#pragma once

#include "platform/sys/net_interfaces.h"

#include <string>
#include <vector>

// Of the given interfaces, skipping loopback ones and all-zero addresses,
// the LAST in list order wins, formatted "%02x" six times; "" when none.
std::string device_id_from(const std::vector<platform::net_interface>& interfaces);
