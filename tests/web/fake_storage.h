#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/browser_storage.h"

namespace testing_support {

// A browser's storage area in memory, which can be made to refuse.
class FakeStorage : public web::BrowserStorage {
 public:
  std::optional<std::string> saved;
  std::optional<std::string> keptAside;
  int writes = 0;
  bool refuse = false;

  std::optional<std::string> read() override { return saved; }
  bool write(std::string_view text) override {
    if (refuse) return false;
    ++writes;
    saved = std::string(text);
    return true;
  }
  bool keepAside(std::string_view text) override {
    if (refuse) return false;
    keptAside = std::string(text);
    return true;
  }
};

}  // namespace testing_support
