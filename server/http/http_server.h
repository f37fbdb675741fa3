#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/api/message.h"
#include "server/metrics.h"

namespace server::http {

// What a request may cost the server before it is refused. A client that breaks one gets its
// 4xx (a JSON error body) and the connection is closed; the server goes on serving the rest.
struct Limits {
  std::size_t headerBytes = 8 * 1024;  // request line + headers: 413 beyond
  std::size_t bodyBytes = 16 * 1024;   // 413 beyond (Content-Length or chunks)
  // The few routes that take a larger body (uploaded runs): called on an io thread with a
  // request's method and path (no query) once its headers are in, so it must be cheap; nothing
  // keeps bodyBytes. What it answers is capped at largestBodyBytes.
  std::function<std::optional<std::size_t>(std::string_view method, std::string_view path)>
      routeBodyBytes;
  std::size_t largestBodyBytes = 16 * 1024;
  // From the first byte of a request to its last: a client that trickles a request (or its
  // body) slower than this gets 408 and is disconnected.
  std::chrono::milliseconds readTimeout{10'000};
  // A kept-alive connection with no request under way is closed after this.
  std::chrono::milliseconds idleTimeout{60'000};
  // Writing one answer.
  std::chrono::milliseconds writeTimeout{10'000};
};

struct Settings {
  std::string host = "127.0.0.1";
  unsigned short port = 8750;  // 0: any free port (tests); listen() says which
  // Threads running the sockets (async; no thread per connection). Each runs a share of the
  // connections on its own, so a connection never moves between threads; more than the cores
  // left over by the workers only adds switching.
  int ioThreads = 2;
  int workerThreads = 16;  // threads running handlers, which may wait on the database
  Limits limits;
  // Opt-in, for requests whose handler never blocks (no database, no lock held for long, no
  // large answer to build), such as a health check: true runs that request's handler on the
  // io thread that read it, sparing it the handoff to a worker and back (most of what such a
  // request costs). Everything else, and every request when this is empty (the default),
  // runs on a worker. Called on an io thread for each request before its handler, so it must
  // be cheap; it sees the request as the handler would. One that throws counts as false.
  std::function<bool(const Request&)> runsInline;
  // After stop(): how long run() waits for the requests under way before it returns anyway.
  // A handler still running then is waited for by ~HttpServer, not by run().
  std::chrono::milliseconds drainTimeout{10'000};
};

// The HTTP/1.1 layer, thin around one handler: reads each request within the limits, hands it
// to `handler` on a worker thread (a handler may block on the database without holding up
// any socket; see Settings::runsInline for the exceptions a caller may mark), writes the answer
// with keep-alive, and records each answer in `metrics` under the response's route. An answer to
// HEAD goes out as the handler made it, Content-Length of its body included, without the body.
// Handlers never see a socket; this layer never sees the API.
class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  HttpServer(Settings settings, Handler handler, Metrics& metrics);
  // Only once run() has returned, or was never called. Waits for a handler still running (one
  // that outlived drainTimeout); the connections left are closed without an answer.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts accepting; returns the port bound. Throws std::runtime_error with a
  // sentence naming the address when it cannot be used.
  unsigned short listen();
  // Serves until stop() or, when `stopOnSignals`, SIGTERM or SIGINT, on `ioThreads` threads of
  // its own while the calling thread waits. Returns once every request under way has been
  // answered (idle connections are closed at once), or `drainTimeout` after the stop.
  void run(bool stopOnSignals);
  // From any thread, any number of times: stop accepting, close the idle connections, answer
  // the requests under way (with Connection: close), then run() returns.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace server::http
