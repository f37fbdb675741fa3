#pragma once

#include <cstddef>
#include <set>
#include <utility>
#include <vector>

#include "engine/platform/http_client.h"

namespace web {

// The online game services' requests through the browser's own HTTP: emscripten's fetch (an
// XMLHttpRequest underneath), asynchronous, the answer's body kept in memory. A request with a
// body is sent as application/json, one with a token with "Authorization: Bearer"; each may take
// kTimeoutMs before it completes with status 0, as does one that gets no answer at all (the
// server out of reach, the connection refused, or another origin's server that does not allow
// this page's). Retry-After is read from the answer's headers; a browser shows another origin's
// only when that server lists it in Access-Control-Expose-Headers, else it reads as 0.
//
// The browser calls back between animation frames; the completions wait here until poll()
// (the services' tick, once a frame) runs them in the order they arrived, so a completion never
// runs inside send() or inside another frame's step.
//
// A request still under way when the client is destroyed is left to finish in the browser and
// its completion is dropped: emscripten's fetch of this version has no safe way to abort one.
class FetchHttpClient final : public engine::HttpClient {
 public:
  static constexpr unsigned long kTimeoutMs = 10000;

  FetchHttpClient() = default;
  ~FetchHttpClient() override;
  FetchHttpClient(const FetchHttpClient&) = delete;
  FetchHttpClient& operator=(const FetchHttpClient&) = delete;

  void send(engine::HttpRequest request, Done done) override;
  void poll() override;

  // Requests sent whose answer has not arrived yet.
  std::size_t underWay() const { return pending_.size(); }

 private:
  struct Pending;  // one request the browser is running

  std::set<Pending*> pending_;
  std::vector<std::pair<Done, engine::HttpResponse>> arrived_;
};

}  // namespace web
