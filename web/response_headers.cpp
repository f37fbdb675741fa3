/*
 * Picks the server's requested wait out of the browser's header text, going line by line until the
 * first Retry-After, whose value alone decides the result.
 */
#include "web/response_headers.h"

#include <algorithm>
#include <cctype>

namespace web {

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view s) {
  // Lines are cut at '\n', so the '\r' of a CRLF is still on the value; left there, "120\r" would
  // fail the digit test and give 0.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

int retryAfterSeconds(std::string_view headers) {
  while (!headers.empty()) {
    const std::size_t end = headers.find('\n');
    const std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !sameName(trimmed(line.substr(0, colon)), "retry-after"))
      continue;
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (value.empty()) return 0;
    int seconds = 0;
    for (const char c : value) {
      if (c < '0' || c > '9') return 0;
      // Capping at each digit keeps the int from overflowing however long the number is: "99999"
      // goes 9, 99, 999, 3600, 3600.
      seconds = std::min(seconds * 10 + (c - '0'), kMaxRetryAfter);
    }
    return seconds;
  }
  return 0;
}

}  // namespace web
