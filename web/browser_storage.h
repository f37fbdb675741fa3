#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// Where a WebStore keeps its one saved text: in the page, the browser's local storage; in a
// test, a string. Every call may fail (a browser whose storage is full, or turned off for the
// page), and says so instead of throwing.
class BrowserStorage {
 public:
  virtual ~BrowserStorage() = default;
  // The saved text, or nothing when none was ever saved or it cannot be read.
  virtual std::optional<std::string> read() = 0;
  // Replaces the saved text as a whole, or leaves it as it was and returns false.
  virtual bool write(std::string_view text) = 0;
  // Keeps a text that could not be read as a store beside the saved one, under another name,
  // so the next write does not destroy it. False when that failed too.
  virtual bool keepAside(std::string_view text) = 0;
};

// Where a text that cannot be read as a store is kept aside: "KEY.damaged", or when that name
// holds an earlier one, "KEY.damaged-2", "-3" ... up to "-99", so each damaged copy keeps a
// name of its own. Nothing when every one of them is taken.
std::optional<std::string> asideName(std::string_view key,
                                     const std::function<bool(const std::string&)>& taken);

}  // namespace web
