// The exporter's --listen ADDRESS:PORT.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace eapi_exporter {

struct ListenAddress {
    std::string host;  // a name or an IPv4/IPv6 address, without brackets
    int port = 0;      // 0: a free port the system chooses
};

// "127.0.0.1:9879", "[::1]:9879", "localhost:9879", or ":9879" for every IPv4 interface.
// Says why in `error` when the text is none of these.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string* error);

// The address as a URL's host and port: "127.0.0.1:9879", "[::1]:9879".
std::string HostPort(const ListenAddress& address, int port);

}  // namespace eapi_exporter
