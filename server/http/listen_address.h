#pragma once

#include <string>
#include <string_view>

namespace server::http {

// Where the server listens, as given on the command line: "127.0.0.1:8750" or "[::1]:8750".
// The host is an IP address, never a name: "localhost" may mean 127.0.0.1 on one machine and
// ::1 on another, and which one is bound decides who can connect.
struct ListenAddress {
  std::string host;  // without the brackets of an IPv6 address
  unsigned short port = 0;

  // Back to the command line's form, brackets included for IPv6: for messages.
  std::string text() const;
  // The address to open on this computer to reach the server: a wildcard (0.0.0.0, ::) is no
  // address to open, so it becomes the loopback of its family; any other stays as it is.
  ListenAddress fromThisComputer() const;
};

// Throws std::invalid_argument with a sentence naming `text` and saying what is wrong.
ListenAddress parseListenAddress(std::string_view text);

// Whether only this machine can reach `host`: 127.0.0.0/8, ::1, or an IPv4 loopback address
// written as IPv6 (::ffff:127.0.0.1). False for anything else, including the wildcards
// 0.0.0.0 and :: and text that is not an address.
bool isLoopback(std::string_view host);

// The program's guard against exposing the service by accident: throws std::runtime_error
// naming the address when it is not loopback and `publicAllowed` (--public) is false.
void requireLoopbackUnlessPublic(const ListenAddress& address, bool publicAllowed);

}  // namespace server::http
