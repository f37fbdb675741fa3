#include "server/site/site_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace server::site {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAllowed = "GET, HEAD";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path with every %XX turned into its byte; std::nullopt for a '%' not followed by two hex
// digits, which no browser sends.
std::optional<std::string> percentDecode(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = hexDigit(path[i + 1]), low = hexDigit(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The file a request names, below the folder, segment by segment; std::nullopt for a path that
// no page of ours links to: not absolute, a NUL, an empty segment, or a segment starting with
// '.' (which refuses "..", "." and dot-files with one rule, before the disk is asked anything).
std::optional<fs::path> relativeFile(std::string_view target) {
  const std::optional<std::string> decoded = percentDecode(target);
  if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
  if (decoded->find('\0') != std::string::npos) return std::nullopt;
  std::string rest = decoded->substr(1);
  if (rest.empty() || rest.back() == '/') rest += "index.html";
  fs::path relative;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = rest.find('/', start);
    const std::string_view segment =
        std::string_view(rest).substr(start, end == std::string::npos ? end : end - start);
    if (segment.empty() || segment.front() == '.') return std::nullopt;
    relative /= segment;
    if (end == std::string::npos) return relative;
    start = end + 1;
  }
}

// Whether `real` is below `root` (both real paths, element by element, so "/site-old" is not
// below "/site") with no element of its own starting with '.'.
bool isServable(const fs::path& real, const fs::path& root) {
  auto [inRoot, inReal] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (inRoot != root.end() || inReal == real.end()) return false;
  return std::none_of(inReal, real.end(),
                      [](const fs::path& part) { return part.native().starts_with('.'); });
}

Response notFound() {
  Response r = errorResponse(404, "not_found", "There is nothing at this address.");
  // A 404 may be cached by heuristics; the file may be there after the next build.
  r.headers.emplace_back("Cache-Control", "no-cache");
  return r;
}

enum class Read { ok, missing, failed };

// The whole of a regular file. Opened without following a last symbolic link (the path is
// already the real one; a link put there since is refused) and without blocking (a FIFO would
// wait for a writer), then checked to be a regular file on the descriptor itself.
Read readRegularFile(const fs::path& real, std::string& body, int& error) {
  const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? Read::missing : Read::failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Read::missing;
  }
  // One byte more than the size, so that the read that finds the end needs no reallocation of
  // a file of several megabytes; a file growing under a rebuild is read to its end.
  body.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == body.size()) body.resize(body.size() * 2);
    const ssize_t n = ::read(fd, body.data() + have, body.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      ::close(fd);
      return Read::failed;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  body.resize(have);
  return Read::ok;
}

}  // namespace

std::string_view contentTypeFor(std::string_view fileName) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      // Browsers compile a module while it downloads only when it says it is WebAssembly.
      {".wasm", "application/wasm"},
      {".data", "application/octet-stream"},
      {".ttf", "font/ttf"},
      {".png", "image/png"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
  };
  const std::size_t dot = fileName.rfind('.');
  if (dot != std::string_view::npos && fileName.find('/', dot) == std::string_view::npos) {
    std::string extension(fileName.substr(dot));
    for (char& c : extension)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [ending, type] : kTypes)
      if (extension == ending) return type;
  }
  return "application/octet-stream";
}

SiteFiles::SiteFiles(const std::string& folder) : folder_(folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (folder.empty() || !fs::exists(status))
    throw std::runtime_error("--site: the folder '" + folder +
                             "' does not exist (the web build makes build/web/site: cmake "
                             "--preset web && cmake --build --preset web)");
  if (!fs::is_directory(status))
    throw std::runtime_error("--site: '" + folder + "' is not a folder");
  root_ = fs::canonical(folder, ec);
  if (ec) throw std::runtime_error("--site: '" + folder + "' cannot be resolved: " + ec.message());
}

Response SiteFiles::handle(const Request& request) const {
  Response response;
  if (request.method != "GET" && request.method != "HEAD") {
    response = errorResponse(405, "method_not_allowed",
                             "This address answers " + std::string(kAllowed) + " only.");
    response.headers.emplace_back("Allow", kAllowed);
  } else if (const std::optional<fs::path> relative = relativeFile(request.path); !relative) {
    response = notFound();
  } else {
    std::error_code ec;
    const fs::path real = fs::canonical(root_ / *relative, ec);
    std::string body;
    int error = 0;
    const Read read =
        ec || !isServable(real, root_) ? Read::missing : readRegularFile(real, body, error);
    if (read == Read::ok) {
      response.body = std::move(body);
      // By the name asked for: a link's target may be named anything.
      response.contentType = std::string(contentTypeFor(relative->filename().native()));
      // The page is rebuilt in place, so a browser must not keep an old wordslice.wasm beside
      // a new wordslice.js: it asks again each time.
      response.headers.emplace_back("Cache-Control", "no-cache");
      response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    } else if (read == Read::missing) {
      response = notFound();
    } else {
      // Unreadable (permissions, a disk error): the path goes to the log, never to the client.
      std::fprintf(stderr, "wordslice-server: site: cannot read %s: %s\n", real.c_str(),
                   std::generic_category().message(error).c_str());
      response = errorResponse(500, "internal", "The server could not read this file.");
    }
  }
  response.route = "site";
  return response;
}

}  // namespace server::site
