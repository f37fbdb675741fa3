// Retry-After as the browser hands an answer's headers over: one text of CRLF lines, names in
// any case.
#include "web/response_headers.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(ResponseHeaders, RetryAfterInSeconds) {
  struct Case {
    const char* headers;
    int seconds;
  };
  for (const Case& c : {
           Case{"content-type: application/json\r\nretry-after: 5\r\nrequest-id: 7\r\n", 5},
           Case{"Retry-After:  30 \r\n", 30},
           Case{"RETRY-AFTER: 1", 1},  // the last line without its CRLF
           Case{"content-type: application/json\r\n", 0},
           Case{"", 0},
           Case{"retry-after: Wed, 21 Oct 2026 07:28:00 GMT\r\n", 0},  // a date: own backoff
           Case{"retry-after: -3\r\n", 0},
           Case{"retry-after: \r\n", 0},
           Case{"x-retry-after: 9\r\nretry-after-ms: 8\r\n", 0},
           Case{"retry-after: 99999999999999999999\r\n", kMaxRetryAfter},
       }) {
    SCOPED_TRACE(c.headers);
    EXPECT_EQ(retryAfterSeconds(c.headers), c.seconds);
  }
}

}  // namespace
}  // namespace web
