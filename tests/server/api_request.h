#pragma once

#include <string>

#include "server/api/message.h"

namespace server::testing {

// A request as the HTTP layer hands it to Api::handle: `target` split at its '?', the session's
// token as a bearer, from a loopback address unless told otherwise.
inline Request apiRequest(const std::string& method, const std::string& target,
                          const std::string& body, const std::string& token,
                          const std::string& address = "127.0.0.1") {
  Request r;
  r.method = method;
  const std::size_t q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) r.query = target.substr(q + 1);
  r.body = body;
  if (!token.empty()) r.authorization = "Bearer " + token;
  r.clientAddress = address;
  return r;
}

}  // namespace server::testing
