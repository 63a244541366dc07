/*
 * Builds the device id by scanning the interfaces in list order and keeping the last non-loopback,
 * non-zero hardware address as twelve lower-case hex digits.
 */
#include "core/device_id.h"

#include <net/if.h>

#include <algorithm>
#include <cstdio>

std::string device_id_from(const std::vector<platform::net_interface>& interfaces) {
    std::string id;
    for (const platform::net_interface& item : interfaces) {
        if ((item.flags & IFF_LOOPBACK) != 0) continue;
        const auto& a = item.address;
        if (std::all_of(a.begin(), a.end(), [](unsigned char b) { return b == 0; })) continue;
        // Six two-digit fields plus the terminating NUL fill the 13 bytes exactly.
        char text[13];
        std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
        id = text;  // the last answering adapter wins
    }
    return id;
}
