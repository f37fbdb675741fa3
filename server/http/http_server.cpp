#include "server/http/http_server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/basic_signal_set.hpp>
#include <boost/asio/basic_socket_acceptor.hpp>
#include <boost/asio/basic_stream_socket.hpp>
#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/http/listen_address.h"

namespace server::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;

constexpr std::string_view kServerName = "wordslice-server";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// After an answer that ends a connection, what the client still sends is read and dropped for
// a while before closing: closing a socket with unread bytes sends a reset, and a reset can
// destroy the answer in the client's receive queue before the client has read it (a 413 for a
// body the client is still sending would otherwise often be lost).
constexpr std::chrono::milliseconds kLingerTime{1000};
constexpr std::size_t kLingerBytes = 1024 * 1024;
constexpr std::size_t kDrainChunk = 16 * 1024;
constexpr std::size_t kReadChunk = 4 * 1024;
// accept() failing for want of descriptors would fail again at once; waiting lets
// connections close.
constexpr std::chrono::milliseconds kAcceptBackoff{100};

void logLine(const std::string& line) {
  // One write(2) per line, so lines from several threads do not interleave; and no stream,
  // which has state of its own to get wrong while the process is out of descriptors.
  const std::string text = std::string(kServerName) + ": " + line + "\n";
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

// 10,000 connections need as many descriptors; the soft limit is often 1024 while the hard
// one allows far more, and raising the soft limit up to the hard one needs no privilege.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  const rlim_t wanted = limit.rlim_max;
  limit.rlim_cur = wanted;
  if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return;
  // An unlimited hard limit cannot be the soft one on Linux (it is capped by fs.nr_open).
  limit.rlim_cur = std::min<rlim_t>(wanted, 1u << 20);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
    logLine("could not raise the open file limit; connections beyond it will wait");
}

bool outOfDescriptors(const error_code& ec) {
  if (ec.category() != boost::system::system_category()) return false;
  const int v = ec.value();
  return v == EMFILE || v == ENFILE || v == ENOBUFS || v == ENOMEM;
}

bool isBodyless(int status) {
  return status / 100 == 1 || status == 204 || status == 304;
}

// The layer frames the message itself; a handler's header must not contradict it.
bool isFramingHeader(std::string_view name) {
  return beast::iequals(name, "Content-Length") || beast::iequals(name, "Transfer-Encoding") ||
         beast::iequals(name, "Connection");
}

template <class Socket>
std::string peerAddress(const Socket& socket) {
  error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return {};
  asio::ip::address address = peer.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

// The socket types of a connection, bound to the one io_context that runs it: a connection's
// steps run on one thread, so they need no strand, and no type-erased executor either.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Executor>;
using SignalSet = asio::basic_signal_set<Executor>;

bool wouldBlock(const error_code& ec) {
  return ec == asio::error::would_block || ec == asio::error::try_again;
}

// A header line Beast could not hold (name or value of 64 KB or more) makes an answer that
// cannot be framed.
constexpr std::size_t kMaxFieldPart = std::numeric_limits<std::uint16_t>::max() - 2;

// Leading and trailing spaces and tabs are no part of a header's value.
std::string_view trimValue(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return value;
}

bool appendField(std::string& out, std::string_view name, std::string_view value) {
  if (name.size() > kMaxFieldPart || value.size() > kMaxFieldPart) return false;
  value = trimValue(value);
  out.append(name).append(": ").append(value).append("\r\n");
  return true;
}

// The status line and headers of an answer into `out`, byte for byte what Beast's serializer
// writes for the message the layer has always sent: Server, Content-Type, the handler's own
// headers in order (less the framing ones), Content-Length, then Connection when the
// version's default is not what happens. False when a header cannot be framed.
bool frameHead(std::string& out, unsigned version, const Response& response, bool bodyless,
               bool keepAlive) {
  const auto code = static_cast<unsigned>(response.status);
  out.clear();
  const char line[] = {'H',
                       'T',
                       'T',
                       'P',
                       '/',
                       static_cast<char>('0' + version / 10),
                       '.',
                       static_cast<char>('0' + version % 10),
                       ' ',
                       static_cast<char>('0' + code / 100),
                       static_cast<char>('0' + (code / 10) % 10),
                       static_cast<char>('0' + code % 10),
                       ' '};
  out.append(line, sizeof line);
  const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(code));
  out.append(reason.data(), reason.size()).append("\r\n");
  bool ok = appendField(out, "Server", kServerName);
  if (!bodyless) ok = ok && appendField(out, "Content-Type", response.contentType);
  for (const auto& [name, value] : response.headers)
    if (!isFramingHeader(name)) ok = ok && appendField(out, name, value);
  if (!bodyless) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, response.body.size()).ptr;
    ok = ok && appendField(out, "Content-Length",
                           std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  if (version < 11 && keepAlive) ok = ok && appendField(out, "Connection", "keep-alive");
  if (version >= 11 && !keepAlive) ok = ok && appendField(out, "Connection", "close");
  out.append("\r\n");
  return ok;
}

class Session;

// The io_contexts, one per io thread. Destroyed in order, the acceptor's first: an accept
// still pending there holds a socket made for another one.
class Contexts {
 public:
  explicit Contexts(int count) {
    for (int i = 0; i < std::max(1, count); ++i)
      all_.push_back(std::make_unique<asio::io_context>(1));
  }
  ~Contexts() {
    for (auto& context : all_) context.reset();
  }
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;

  std::size_t size() const { return all_.size(); }
  asio::io_context& operator[](std::size_t i) { return *all_[i]; }

 private:
  std::vector<std::unique_ptr<asio::io_context>> all_;
};

// Everything the sessions share. Members are declared so that the io_contexts are destroyed
// after the worker pool (whose unfinished jobs hold sessions) and before the registry and its
// mutex (a session leaving an io_context's queue unregisters itself).
class Core {
 public:
  Core(Settings settings, HttpServer::Handler handler, Metrics& metrics)
      : settings_(std::move(settings)),
        handler_(std::move(handler)),
        metrics_(metrics),
        contexts_(settings_.ioThreads),
        acceptor_(contexts_[0].get_executor()),
        acceptRetry_(contexts_[0].get_executor()),
        signals_(contexts_[0].get_executor()),
        workers_(static_cast<std::size_t>(std::max(1, settings_.workerThreads))) {}

  ~Core() {
    // Jobs not yet started are dropped; a handler still running is waited for.
    workers_.stop();
    workers_.join();
  }

  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  unsigned short listen();
  void run(bool stopOnSignals);
  void stop();

  const Limits& limits() const { return settings_.limits; }
  Metrics& metrics() { return metrics_; }
  bool stopping() const { return stopping_.load(); }
  asio::thread_pool& workers() { return workers_; }
  std::uint64_t nextRequestId() { return nextRequestId_.fetch_add(1); }

  // Whether the caller marked this request's handler as one that never blocks.
  bool runsInline(const Request& request) const {
    if (!settings_.runsInline) return false;
    try {
      return settings_.runsInline(request);
    } catch (...) {
      return false;
    }
  }

  // Runs the handler (on a worker thread, unless runsInline). Whatever it throws becomes a 500
  // with no trace of the exception's text, which goes to the log under the request's id.
  Response invoke(const Request& request, std::uint64_t requestId);

  void unregister(std::uint64_t sessionId);

 private:
  void accept();
  void onAccept(const error_code& ec, Socket socket);
  void closeAcceptor();
  Executor acceptorExecutor() { return contexts_[0].get_executor(); }

  Settings settings_;
  HttpServer::Handler handler_;
  Metrics& metrics_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Session>> sessions_;
  std::uint64_t nextSessionId_ = 0;
  bool listening_ = false;
  bool stopRequested_ = false;
  Clock::time_point stopRequestedAt_;
  bool acceptorClosed_ = false;

  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> nextRequestId_{1};
  bool backingOff_ = false;      // on the acceptor's thread
  std::size_t nextContext_ = 0;  // on the acceptor's thread: where the next connection goes

  Contexts contexts_;
  Acceptor acceptor_;
  Timer acceptRetry_;
  SignalSet signals_;
  asio::thread_pool workers_;
};

// One connection, its every step on the one io thread that runs its io_context. A connection
// is in one phase at a time, and one deadline bounds whichever phase it is in:
//   idle      waiting for a request's first byte    idleTimeout, then closed without a word
//   reading   first byte to the request's last      readTimeout, then 408 and closed
//   handling  the handler runs on a worker          no limit here (the handler's own)
//   writing   the answer goes out                   writeTimeout, then closed
//   lingering after a closing answer, input dropped kLingerTime, then closed
// Reads and writes are tried at once and wait on the socket only when it is not ready, so an
// answer that fits the socket's buffer costs no completion of its own.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Core& core, Socket socket, std::uint64_t id)
      : core_(core),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        clientAddress_(peerAddress(socket_)),
        id_(id) {}

  ~Session() { core_.unregister(id_); }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Executor executor() { return socket_.get_executor(); }

  void start() {
    error_code ec;
    // Without it a read or write tried at once could block the thread.
    socket_.non_blocking(true, ec);
    tryNow_ = !ec;
    waitForRequest();
  }

  // The server is stopping: a connection between requests goes now; one with a request under
  // way finishes it (its answer says Connection: close).
  void onServerStopping() {
    if (phase_ == Phase::idle) close();
  }

 private:
  enum class Phase { idle, reading, handling, writing, lingering, closed };

  void waitForRequest() {
    parser_.reset();
    timedOut_ = false;
    if (core_.stopping()) return close();
    // Bytes of a pipelined request may already be here.
    if (buffer_.size() > 0) return startReading();
    // An idle connection keeps no buffer: 10,000 of them at 4 KB each would be 40 MB.
    buffer_.shrink_to_fit();
    phase_ = Phase::idle;
    setDeadline(core_.limits().idleTimeout);
    socket_.async_wait(Socket::wait_read, [self = shared_from_this()](const error_code& ec) {
      if (ec || self->phase_ != Phase::idle) return self->close();
      self->startReading();
    });
  }

  void startReading() {
    phase_ = Phase::reading;
    readStart_ = Clock::now();
    setDeadline(core_.limits().readTimeout);
    parser_.emplace();
    headRequest_ = false;
    // Beast bounds only the unparsed part of the header (one field at a time), so 10,000 small
    // fields would pass it; headerBytes_ bounds the whole, and the parser's own limit, set to
    // the same, still bounds a single field.
    headerBytes_ = 0;
    const std::size_t limit = std::min<std::size_t>(core_.limits().headerBytes,
                                                    std::numeric_limits<std::uint32_t>::max());
    parser_->header_limit(static_cast<std::uint32_t>(limit));
    // The largest body any route takes, until the header says which route this is: Beast
    // refuses a Content-Length over the limit as it finishes the header.
    parser_->body_limit(static_cast<std::uint64_t>(
        std::max(core_.limits().bodyBytes, core_.limits().largestBodyBytes)));
    parseHeader();
  }

  // The body this request's route takes.
  std::size_t bodyLimit() const {
    const Limits& limits = core_.limits();
    if (!limits.routeBodyBytes) return limits.bodyBytes;
    const auto& header = parser_->get();
    const std::string_view target = header.target();
    const std::string_view path = target.substr(0, target.find('?'));
    try {
      if (const std::optional<std::size_t> own =
              limits.routeBodyBytes(header.method_string(), path))
        return std::min(*own, std::max(limits.bodyBytes, limits.largestBodyBytes));
    } catch (...) {
    }
    return limits.bodyBytes;
  }

  void readHeaderBytes() {
    socket_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = shared_from_this()](const error_code& ec, std::size_t n) {
                              // Closed or failed mid-header (end of file included): nobody
                              // to answer, unless the deadline is what cut the read.
                              if (ec) return self->onReadError(ec);
                              self->buffer_.commit(n);
                              self->parseHeader();
                            });
  }

  // Parses what is buffered, reading on while the socket has more, until the header is whole;
  // waits on the socket only once it has nothing more just now.
  void parseHeader() {
    for (;;) {
      for (;;) {
        error_code ec;
        const std::size_t used = parser_->put(buffer_.data(), ec);
        buffer_.consume(used);
        headerBytes_ += used;
        if (ec && ec != bhttp::error::need_more) return onReadError(ec);
        if (parser_->is_header_done()) {
          if (headerBytes_ > core_.limits().headerBytes)
            return onReadError(bhttp::error::header_limit);
          // No byte of the body is parsed yet (the parser stops after the header), so the
          // route's own limit still applies to all of it.
          const std::size_t allowed = bodyLimit();
          const auto length = parser_->content_length();
          if (length && *length > allowed) return onReadError(bhttp::error::body_limit);
          parser_->body_limit(static_cast<std::uint64_t>(allowed));
          return onHeader();
        }
        if (ec == bhttp::error::need_more || used == 0) break;
      }
      if (headerBytes_ + buffer_.size() > core_.limits().headerBytes)
        return onReadError(bhttp::error::header_limit);
      if (!tryNow_) break;
      error_code ec;
      const std::size_t n = socket_.read_some(buffer_.prepare(kReadChunk), ec);
      if (wouldBlock(ec)) break;
      if (ec) return onReadError(ec);
      buffer_.commit(n);
    }
    readHeaderBytes();
  }

  void onHeader() {
    const auto& header = parser_->get();
    // HTTP/1.1 requires Host; a request without one did not come from a real client.
    if (header.version() == 11 && header.find(bhttp::field::host) == header.end())
      return answerError(400, "bad_request", "An HTTP/1.1 request needs a Host header.");
    if (parser_->is_done()) return onRequest();
    // A client that asks first is told to go on only once its headers, and the body size they
    // announce, are within the limits (a body over the limit was refused with the headers).
    if (header.version() == 11 && beast::iequals(header[bhttp::field::expect], "100-continue")) {
      asio::async_write(socket_, asio::buffer(kContinue.data(), kContinue.size()),
                        [self = shared_from_this()](const error_code& wec, std::size_t) {
                          if (wec) return self->onReadError(wec);
                          self->readBody();
                        });
      return;
    }
    readBody();
  }

  void readBody() {
    bhttp::async_read(socket_, buffer_, *parser_,
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        if (ec) return self->onReadError(ec);
                        self->onRequest();
                      });
  }

  void onReadError(const error_code& ec) {
    if (timedOut_)
      return answerError(408, "request_timeout",
                         "The request did not arrive in time; the connection is closed.");
    if (ec == bhttp::error::header_limit)
      return answerError(413, "headers_too_large",
                         "The request line and headers are larger than this server accepts.");
    if (ec == bhttp::error::body_limit)
      return answerError(413, "body_too_large",
                         "The request body is larger than this server accepts.");
    // The client went away, or the socket failed: nobody to answer.
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message ||
        ec.category() != bhttp::make_error_code(bhttp::error::bad_target).category())
      return close();
    answerError(400, "bad_request", "The request is not well-formed HTTP/1.1.");
  }

  void answerError(int status, std::string_view code, std::string_view message) {
    const bool readAnything = phase_ == Phase::reading;
    write(errorResponse(status, code, message), false, readAnything ? readStart_ : Clock::now());
  }

  void onRequest() {
    clearDeadline();
    phase_ = Phase::handling;
    auto& message = parser_->get();
    Request request;
    request.method = std::string(message.method_string());
    const std::string_view target = message.target();
    const auto question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
      request.query = std::string(target.substr(question + 1));
    request.authorization = std::string(message[bhttp::field::authorization]);
    request.origin = std::string(message[bhttp::field::origin]);
    request.clientAddress = clientAddress_;
    request.body = std::move(message.body());
    version_ = message.version();
    headRequest_ = message.method() == bhttp::verb::head;
    const bool keepAlive = message.keep_alive();
    parser_.reset();

    const std::uint64_t requestId = core_.nextRequestId();
    const Clock::time_point readAt = Clock::now();
    if (core_.runsInline(request))
      return write(core_.invoke(request, requestId), keepAlive, readAt);
    asio::post(core_.workers(), [self = shared_from_this(), request = std::move(request), requestId,
                                 readAt, keepAlive]() mutable {
      Response response = self->core_.invoke(request, requestId);
      const Executor executor = self->executor();
      asio::post(executor,
                 [self = std::move(self), response = std::move(response), readAt,
                  keepAlive]() mutable { self->write(std::move(response), keepAlive, readAt); });
    });
  }

  // The one place an answer is framed and sent; `keepAlive` false ends the connection after it.
  void write(Response response, bool keepAlive, Clock::time_point since) {
    if (phase_ == Phase::closed) return;
    keepAlive = keepAlive && !core_.stopping();
    const bool bodyless = isBodyless(response.status);
    if (!frameHead(head_, version_, response, bodyless, keepAlive)) {
      logLine("an answer with a header too long to send; the connection is closed");
      return close();
    }
    // An answer to HEAD is the one GET would have had, Content-Length included, less its body.
    if (!bodyless && !headRequest_) body_ = std::move(response.body);

    // Counted as the answer is handed to the socket, so a client that has read its answer
    // finds it counted.
    core_.metrics().recordRequest(response.route, response.status,
                                  std::chrono::duration<double>(Clock::now() - since).count());
    phase_ = Phase::writing;
    keepAlive_ = keepAlive;
    // Header and body go out in one gathered write.
    std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body_)};
    if (tryNow_) {
      error_code ec;
      const std::size_t sent = socket_.write_some(buffers, ec);
      if (ec && !wouldBlock(ec)) return onWritten(ec, false);
      if (!ec && sent == head_.size() + body_.size()) return onWritten(ec, true);
      if (!ec) {
        const std::size_t ofHead = std::min(sent, head_.size());
        buffers[0] += ofHead;
        buffers[1] += sent - ofHead;
      }
    }
    setDeadline(core_.limits().writeTimeout);
    asio::async_write(socket_, buffers,
                      [self = shared_from_this()](const error_code& ec, std::size_t) {
                        self->onWritten(ec, false);
                      });
  }

  void onWritten(const error_code& ec, bool atOnce) {
    // A body is the handler's, not worth keeping (it may be 32 MB); the head is small.
    std::string().swap(body_);
    if (head_.capacity() > kReadChunk) std::string().swap(head_);
    if (ec) return close();
    if (!keepAlive_) return linger();
    // Straight on, unless a pipelined request is waiting: taking it here would nest each
    // answer's steps in the previous one's.
    if (atOnce && buffer_.size() > 0)
      return asio::post(executor(), [self = shared_from_this()] { self->waitForRequest(); });
    waitForRequest();
  }

  void linger() {
    phase_ = Phase::lingering;
    error_code ignored;
    socket_.shutdown(Socket::shutdown_send, ignored);
    buffer_.consume(buffer_.size());
    lingered_ = 0;
    setDeadline(std::min(kLingerTime, core_.limits().readTimeout));
    drain();
  }

  void drain() {
    socket_.async_read_some(buffer_.prepare(kDrainChunk),
                            [self = shared_from_this()](const error_code& ec, std::size_t n) {
                              self->lingered_ += n;
                              if (ec || self->lingered_ > kLingerBytes) return self->close();
                              self->drain();
                            });
  }

  void close() {
    if (phase_ == Phase::closed) return;
    phase_ = Phase::closed;
    clearDeadline();
    ++timerGeneration_;
    timerPending_ = false;
    timer_.cancel();
    error_code ignored;
    socket_.close(ignored);
  }

  // The deadline moves with each phase without touching the timer when it can: the timer only
  // has to fire no later than the deadline. One that fires early (the deadline has moved on)
  // waits again for the new one, so a busy connection costs a timer wait every few seconds
  // instead of a cancel and a new wait per step.
  void setDeadline(std::chrono::milliseconds limit) {
    deadline_ = Clock::now() + limit;
    if (!timerPending_ || deadline_ < timerExpiry_) startTimer();
  }

  void clearDeadline() { deadline_ = Clock::time_point::max(); }

  void startTimer() {
    timerExpiry_ = deadline_;
    timerPending_ = true;
    // Setting the expiry cancels a wait still pending; a wait whose expiry was already queued
    // carries an old generation, and both are ignored.
    timer_.expires_at(deadline_);
    timer_.async_wait(
        [self = shared_from_this(), generation = ++timerGeneration_](const error_code& ec) {
          if (generation != self->timerGeneration_) return;
          self->timerPending_ = false;
          if (ec || self->phase_ == Phase::closed || self->deadline_ == Clock::time_point::max())
            return;
          if (Clock::now() < self->deadline_) return self->startTimer();
          self->onDeadline();
        });
  }

  void onDeadline() {
    switch (phase_) {
      case Phase::reading: {
        // The read ends with operation_aborted and onReadError answers 408.
        timedOut_ = true;
        error_code ignored;
        socket_.cancel(ignored);
        break;
      }
      case Phase::idle:
      case Phase::writing:
      case Phase::lingering:
        close();
        break;
      case Phase::handling:
      case Phase::closed:
        break;
    }
  }

  Core& core_;
  Socket socket_;
  Timer timer_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string head_;  // the answer being written: status line and headers
  std::string body_;  // and its body
  const std::string clientAddress_;
  const std::uint64_t id_;
  Phase phase_ = Phase::idle;
  Clock::time_point deadline_ = Clock::time_point::max();
  Clock::time_point timerExpiry_;
  bool timerPending_ = false;
  std::uint64_t timerGeneration_ = 0;
  bool tryNow_ = false;
  bool keepAlive_ = false;
  bool timedOut_ = false;
  bool headRequest_ = false;  // the request being answered is a HEAD
  unsigned version_ = 11;
  Clock::time_point readStart_;
  std::size_t lingered_ = 0;
  std::size_t headerBytes_ = 0;
};

unsigned short Core::listen() {
  const std::string where = ListenAddress{settings_.host, settings_.port}.text();
  {
    const std::lock_guard lock(mutex_);
    if (listening_) throw std::logic_error("the server is already listening on " + where);
    if (stopRequested_) throw std::logic_error("the server was stopped before listening");
    listening_ = true;
  }
  raiseDescriptorLimit();
  error_code ec;
  const asio::ip::address address = asio::ip::make_address(settings_.host, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + where + ": '" + settings_.host +
                             "' is not an IP address");
  const tcp::endpoint endpoint(address, settings_.port);
  const auto fail = [&](const char* step) {
    return std::runtime_error("cannot listen on " + where + " (" + step + "): " + ec.message());
  };
  acceptor_.open(endpoint.protocol(), ec);
  if (ec) throw fail("open");
  // A restarted server must not wait for the previous one's connections in TIME_WAIT.
  acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
  if (ec) throw fail("reuse");
  acceptor_.bind(endpoint, ec);
  if (ec) throw fail("bind");
  acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw fail("listen");
  const unsigned short port = acceptor_.local_endpoint(ec).port();
  if (ec) throw fail("local address");
  asio::post(acceptorExecutor(), [this] { accept(); });
  return port;
}

void Core::accept() {
  // Connections are dealt to the io threads in turn, each to stay on its thread for good.
  asio::io_context& context = contexts_[nextContext_++ % contexts_.size()];
  acceptor_.async_accept(context.get_executor(), [this](const error_code& ec, Socket socket) {
    onAccept(ec, std::move(socket));
  });
}

void Core::onAccept(const error_code& ec, Socket socket) {
  if (ec == asio::error::operation_aborted || stopping() || !acceptor_.is_open()) return;
  if (ec) {
    if (!outOfDescriptors(ec)) return accept();  // e.g. the client reset before we took it
    // The errno, not ec.message(): nothing here may need a descriptor of its own.
    if (!backingOff_)
      logLine("accept failed for want of descriptors (errno " + std::to_string(ec.value()) +
              "); retrying every " + std::to_string(kAcceptBackoff.count()) + " ms");
    backingOff_ = true;
    acceptRetry_.expires_after(kAcceptBackoff);
    acceptRetry_.async_wait([this](const error_code& wec) {
      if (!wec && !stopping()) accept();
    });
    return;
  }
  backingOff_ = false;
  error_code ignored;
  // Answers are written whole; waiting to coalesce them only adds latency.
  socket.set_option(tcp::no_delay(true), ignored);
  std::shared_ptr<Session> session;
  {
    const std::lock_guard lock(mutex_);
    const std::uint64_t id = nextSessionId_++;
    session = std::make_shared<Session>(*this, std::move(socket), id);
    sessions_.emplace(id, session);
  }
  asio::post(session->executor(), [session] { session->start(); });
  accept();
}

void Core::unregister(std::uint64_t sessionId) {
  bool drained = false;
  {
    const std::lock_guard lock(mutex_);
    sessions_.erase(sessionId);
    drained = stopRequested_ && sessions_.empty();
  }
  if (drained) changed_.notify_all();
}

void Core::stop() {
  {
    const std::lock_guard lock(mutex_);
    if (stopRequested_) return;
    stopRequested_ = true;
    stopRequestedAt_ = Clock::now();
  }
  stopping_.store(true);
  changed_.notify_all();
  asio::post(acceptorExecutor(), [this] { closeAcceptor(); });
}

void Core::closeAcceptor() {
  error_code ignored;
  acceptor_.close(ignored);
  acceptRetry_.cancel();
  signals_.cancel(ignored);
  std::vector<std::shared_ptr<Session>> live;
  {
    const std::lock_guard lock(mutex_);
    acceptorClosed_ = true;
    live.reserve(sessions_.size());
    for (const auto& [id, weak] : sessions_)
      if (auto session = weak.lock()) live.push_back(std::move(session));
  }
  changed_.notify_all();
  for (auto& session : live) {
    const auto executor = session->executor();
    asio::post(executor, [session = std::move(session)] { session->onServerStopping(); });
  }
}

void Core::run(bool stopOnSignals) {
  if (stopOnSignals) {
    signals_.add(SIGINT);
    signals_.add(SIGTERM);
    signals_.async_wait([this](const error_code& ec, int) {
      if (!ec) stop();
    });
  }
  std::vector<asio::executor_work_guard<Executor>> work;
  std::vector<std::thread> threads;
  work.reserve(contexts_.size());
  threads.reserve(contexts_.size());
  for (std::size_t i = 0; i < contexts_.size(); ++i) {
    asio::io_context& context = contexts_[i];
    work.push_back(asio::make_work_guard(context));
    threads.emplace_back([&context] {
      for (;;) {
        try {
          context.run();
          return;
        } catch (const std::exception& e) {
          // A bug in one connection's step must not take the others down.
          logLine(std::string("a connection step threw: ") + e.what());
        }
      }
    });
  }

  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopRequested_; });
    const auto deadline = stopRequestedAt_ + settings_.drainTimeout;
    if (!changed_.wait_until(lock, deadline,
                             [this] { return acceptorClosed_ && sessions_.empty(); })) {
      std::ostringstream line;
      line << "stopped with " << sessions_.size() << " connection(s) still busy after "
           << settings_.drainTimeout.count() << " ms";
      logLine(line.str());
    }
  }
  for (std::size_t i = 0; i < contexts_.size(); ++i) contexts_[i].stop();
  for (auto& thread : threads) thread.join();
}

Response Core::invoke(const Request& request, std::uint64_t requestId) {
  const auto failure = [&](const std::string& what) {
    logLine("request " + std::to_string(requestId) + " (" + request.method + " " + request.path +
            ") failed: " + what);
    return errorResponse(500, "internal",
                         "The server failed to answer this request (request " +
                             std::to_string(requestId) + "); the failure has been logged.");
  };
  try {
    Response response = handler_(request);
    // 1xx answers belong to this layer (100 Continue), never to a handler.
    if (response.status < 200 || response.status > 599)
      return failure("the handler answered status " + std::to_string(response.status));
    if (isBodyless(response.status) && !response.body.empty())
      return failure("the handler gave a body with status " + std::to_string(response.status));
    return response;
  } catch (const std::exception& e) {
    return failure(std::string("the handler threw: ") + e.what());
  } catch (...) {
    return failure("the handler threw something that is not a std::exception");
  }
}

}  // namespace

struct HttpServer::Impl {
  Impl(Settings settings, Handler handler, Metrics& metrics)
      : core(std::move(settings), std::move(handler), metrics) {}
  Core core;
};

HttpServer::HttpServer(Settings settings, Handler handler, Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(handler), metrics)) {}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::listen() {
  return impl_->core.listen();
}

void HttpServer::run(bool stopOnSignals) {
  impl_->core.run(stopOnSignals);
}

void HttpServer::stop() {
  impl_->core.stop();
}

}  // namespace server::http
