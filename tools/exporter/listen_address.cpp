/*
 * Parses a listen address typed as HOST:PORT, [IPV6]:PORT or :PORT into a ListenAddress, and
 * formats one back as text. The port is whatever follows the last colon and goes through
 * ParsePort, and the host is checked for brackets only after that. On failure *error gets a
 * message quoting the input and nothing is returned.
 */
#include "tools/exporter/listen_address.h"

namespace eapi_exporter {

namespace {

constexpr const char* kAnyIpv4 = "0.0.0.0";
constexpr int kMaxPort = 65535;

std::optional<int> ParsePort(std::string_view text) {
    // Five digits at most, so the running value cannot overflow int before the 65535 check. A
    // sign, a space or an empty port is refused, while 0 is accepted.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port > kMaxPort) {
        return std::nullopt;
    }
    return port;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string* error) {
    const std::string quoted = "'" + std::string(text) + "'";
    // The last colon is used, so "[::1]:9879" splits just after the closing bracket.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        *error = quoted + " has no port: give ADDRESS:PORT, e.g. 127.0.0.1:9879 or :9879";
        return std::nullopt;
    }
    std::string_view host = text.substr(0, colon);
    const std::optional<int> port = ParsePort(text.substr(colon + 1));
    if (!port) {
        *error = quoted + ": the port must be a number from 0 to 65535";
        return std::nullopt;
    }
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (host.empty() || host.find(':') == std::string_view::npos) {
            *error = quoted + ": brackets hold an IPv6 address, e.g. [::1]:9879";
            return std::nullopt;
        }
    } else if (host.find_first_of(":[]") != std::string_view::npos) {
        *error = quoted + ": write an IPv6 address in brackets, e.g. [::1]:9879";
        return std::nullopt;
    }
    ListenAddress address;
    address.host = host.empty() ? kAnyIpv4 : std::string(host);
    address.port = *port;
    return address;
}

// The port comes from the argument, not from address.port. A host that holds a colon is put back
// in brackets, so ::1 with 9879 gives [::1]:9879.
std::string HostPort(const ListenAddress& address, int port) {
    const bool ipv6 = address.host.find(':') != std::string::npos;
    return (ipv6 ? "[" + address.host + "]" : address.host) + ":" + std::to_string(port);
}

}  // namespace eapi_exporter
