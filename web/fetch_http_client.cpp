#include "web/fetch_http_client.h"

#include <emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <string>

#include "web/response_headers.h"

namespace web {

struct FetchHttpClient::Pending {
  FetchHttpClient* owner;  // null once the client is gone
  Done done;
  std::string url;
  std::string body;    // what the browser sends; lives as long as the request
  std::string bearer;  // "Bearer TOKEN"
  double startedMs = 0;

  // emscripten's onsuccess (2xx) and onerror (any other status, or no answer) alike.
  static void finished(emscripten_fetch_t* fetch) {
    auto* self = static_cast<Pending*>(fetch->userData);
    // emscripten_fetch_close calls onerror again for a fetch it thinks unfinished; once is enough.
    fetch->userData = nullptr;
    if (self == nullptr) return;
    const std::unique_ptr<Pending> owned(self);

    engine::HttpResponse response;
    // 65535: aborted by emscripten_fetch_close, which this client never asks for.
    response.status = fetch->status == 0xffff ? 0 : fetch->status;
    if (fetch->data != nullptr && fetch->numBytes > 0)
      response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    if (const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
        length > 1) {
      std::string headers(length, '\0');
      emscripten_fetch_get_response_headers(fetch, headers.data(), length);
      headers.resize(std::strlen(headers.c_str()));
      response.retryAfter = retryAfterSeconds(headers);
    }
    if (response.status == 0) {
      const double waited = emscripten_get_now() - self->startedMs;
      response.failure = waited >= static_cast<double>(kTimeoutMs) - 50
                             ? "no answer from " + self->url + " within " +
                                   std::to_string(kTimeoutMs / 1000) + " s"
                             : "no answer from " + self->url +
                                   " (out of reach, refused, or not open to this page's origin)";
    }
    emscripten_fetch_close(fetch);

    if (FetchHttpClient* client = self->owner) {
      client->pending_.erase(self);
      client->arrived_.emplace_back(std::move(self->done), std::move(response));
    }
  }
};

FetchHttpClient::~FetchHttpClient() {
  for (Pending* p : pending_) p->owner = nullptr;
}

void FetchHttpClient::send(engine::HttpRequest request, Done done) {
  auto pending = std::make_unique<Pending>();
  pending->owner = this;
  pending->done = std::move(done);
  pending->url = std::move(request.url);
  pending->body = std::move(request.body);
  if (!request.bearer.empty()) pending->bearer = "Bearer " + request.bearer;
  pending->startedMs = emscripten_get_now();

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  const std::string method = request.method.empty() ? "GET" : request.method;
  std::strncpy(attr.requestMethod, method.c_str(), sizeof attr.requestMethod - 1);
  // REPLACE: straight to the network, never through emscripten's IndexedDB cache.
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
  attr.timeoutMSecs = kTimeoutMs;
  attr.onsuccess = &Pending::finished;
  attr.onerror = &Pending::finished;
  // emscripten copies the headers' texts before emscripten_fetch returns.
  std::vector<const char*> headers;
  if (!pending->body.empty()) {
    headers.insert(headers.end(), {"Content-Type", "application/json"});
    attr.requestData = pending->body.data();
    attr.requestDataSize = pending->body.size();
  }
  if (!pending->bearer.empty())
    headers.insert(headers.end(), {"Authorization", pending->bearer.c_str()});
  headers.push_back(nullptr);
  attr.requestHeaders = headers.data();

  Pending* p = pending.release();
  attr.userData = p;
  pending_.insert(p);
  // A request the browser refuses at once (a malformed address) completes inside this call,
  // into arrived_, like any other.
  if (emscripten_fetch(&attr, p->url.c_str()) == nullptr && pending_.erase(p) > 0) {
    const std::unique_ptr<Pending> owned(p);
    engine::HttpResponse response;
    response.failure = "the browser could not start a request to " + p->url;
    arrived_.emplace_back(std::move(p->done), std::move(response));
  }
}

void FetchHttpClient::poll() {
  // A completion that arrives while these run (a request sent by one of them that the browser
  // refused at once) waits for the next poll.
  auto batch = std::move(arrived_);
  arrived_.clear();
  for (auto& [done, response] : batch) done(std::move(response));
}

}  // namespace web
