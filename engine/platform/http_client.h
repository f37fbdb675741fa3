#pragma once

#include <functional>
#include <string>

namespace engine {

// One request of the online game services: JSON in, JSON out.
struct HttpRequest {
  std::string method = "GET";  // GET, POST or PUT
  std::string url;             // "http://127.0.0.1:8750/v1/challenges"
  std::string body;            // a JSON text, sent as application/json when not empty
  std::string bearer;          // the session's token, sent as "Authorization: Bearer ..." when set
};

struct HttpResponse {
  // The HTTP status; 0 when no answer came (the server out of reach, refused, timed out).
  int status = 0;
  std::string body;
  // Seconds the server asked to wait before trying again (Retry-After), 0 when it did not.
  int retryAfter = 0;
  // Why no answer came, for the debug log; empty when one did.
  std::string failure;
};

// How the online services reach their server. send() never blocks the frame: the request
// runs elsewhere (another thread on the desktop, the browser's fetch on the web page), and
// its completion waits until the next poll(), which the main thread calls once a frame.
class HttpClient {
 public:
  using Done = std::function<void(HttpResponse)>;

  virtual ~HttpClient() = default;
  // Starts the request and returns at once. A request that takes longer than the client's
  // time limit completes with status 0.
  virtual void send(HttpRequest request, Done done) = 0;
  // Runs, on the calling thread, the completions that arrived since the last poll, in the
  // order they arrived.
  virtual void poll() = 0;
};

}  // namespace engine
