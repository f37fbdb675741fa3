#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "server/api/message.h"

namespace server::site {

// The web build's folder (build/web/site: index.html, wordslice.js, .wasm and .data, the
// font, page.js) served as files beside the API, so that one server is both the page and its
// game services, and the page calls the API on its own origin.
//
// GET and HEAD only (405 otherwise, Allow: GET, HEAD). A path is percent-decoded, then refused
// when it holds a NUL, an empty segment, or a segment that starts with '.' (so "..", "." and
// dot-files alike); "/" and every path ending in "/" mean that folder's index.html. The file is
// then resolved through every symbolic link and served only when its real path is under the
// folder's real path, has no dot segment of its own below it, and is a regular file (a folder
// is never listed). Every refusal is the same 404 as a missing file, in the API's error shape:
// a client learns nothing of what is on the disk.
//
// Files are read whole when asked, never cached, so a web build rebuilt while the server runs
// is served as soon as it is written; each answer holds its file in memory until it is sent.
// handle() blocks on the disk: it runs where the API's handlers run (the HTTP layer's workers),
// never on an io thread. It keeps no state but the folder, so any number of threads may call
// it at once.
class SiteFiles {
 public:
  // Throws std::runtime_error naming `folder` when it does not exist or is not a folder.
  explicit SiteFiles(const std::string& folder);

  // The folder as given, and its real path (resolved once, at start).
  const std::string& folder() const { return folder_; }
  const std::filesystem::path& root() const { return root_; }

  // The answer for a path outside the API's; its route (for the metrics) is "site".
  Response handle(const Request& request) const;

 private:
  std::string folder_;
  std::filesystem::path root_;
};

// The Content-Type of a file by its name's extension (in any case): application/octet-stream
// for one not known.
std::string_view contentTypeFor(std::string_view fileName);

}  // namespace server::site
