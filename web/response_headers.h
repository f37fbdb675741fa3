#pragma once

#include <string_view>

namespace web {

// What the online services read from an answer's headers, as the browser hands them over in
// one text ("name: value" lines ending in CRLF, names in any case, as
// XMLHttpRequest.getAllResponseHeaders gives them).

// The seconds of Retry-After (a 429 or a 503 of wordslice-server), at most kMaxRetryAfter;
// 0 when the header is absent or not a whole number of seconds (the HTTP-date form included:
// the services then wait their own backoff).
int retryAfterSeconds(std::string_view headers);

// An answer asking for more than an hour is taken as asking for an hour: the sender tries again
// in this session rather than never.
inline constexpr int kMaxRetryAfter = 3600;

}  // namespace web
