#include "engine/platform/app_services.h"

#include <gtest/gtest.h>

namespace {

TEST(OpenUrl, OnlyPlainWebAddressesReachTheOpener) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://wordslice.example.org/rate", true},
      {"http://example.org", true},
      {"https://example.org/a?b=c&d=e", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"https://", false},
      {"https:///path", false},
      {"HTTPS://example.org", false},
      {"https://example.org/ --help", false},
      {"https://example.org/\n", false},
      {"https://example.org/$(reboot)'", false},
      {"--version", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::isOpenableUrl(c.url), c.ok) << c.url;
}

TEST(OpenUrl, RecordingAppKeepsWhatWasOpenedAndRefusesTheRest) {
  engine::RecordingApp app;
  EXPECT_TRUE(app.openUrl("https://example.org"));
  EXPECT_FALSE(app.openUrl("file:///tmp/x"));
  EXPECT_EQ(app.openedUrls(), std::vector<std::string>{"https://example.org"});
  EXPECT_FALSE(app.quitRequested());
  app.quit();
  EXPECT_TRUE(app.quitRequested());
}

}  // namespace
