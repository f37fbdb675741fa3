#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/platform/http_client.h"

namespace engine {

// The desktop's HTTP client: libcurl's multi interface on a thread of its own (libcurl and the
// thread both started by the first request), so that a slow or absent server never holds up a
// frame. When libcurl cannot start, every request is answered with that failure. Requests start in
// the order sent; each has ten seconds (five to connect), and an answer larger than a megabyte is
// cut off and counts as no answer. Only http and https addresses are followed, never a redirect.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient();
  // Stops the thread; requests still under way are dropped, their completions never run.
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void send(HttpRequest request, Done done) override;
  void poll() override;

  static constexpr long kTimeoutMs = 10000;
  static constexpr long kConnectTimeoutMs = 5000;
  static constexpr std::size_t kLargestAnswer = 1 << 20;

 private:
  struct Transfer;
  void run();

  std::mutex mutex_;
  std::deque<std::unique_ptr<Transfer>> toStart_;  // sent, not yet handed to curl
  std::vector<std::unique_ptr<Transfer>> done_;    // answered, waiting for poll()
  bool stopping_ = false;
  void* multi_ = nullptr;  // CURLM*
  std::thread thread_;
};

}  // namespace engine
