/*
 * Checks which addresses may be opened, and that both app implementations turn the others away.
 * The recording app only lists what it was asked to open, while the desktop app starts a real
 * program, here a shell script written by the test. That script waits for one file and then writes
 * its argument to another, which lets the test decide when it ends.
 */
#include "engine/platform/app_services.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/platform/desktop_app.h"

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

// The opener is started and left running: openUrl returns while it still waits for a file
// the test makes only afterwards (an opener that was waited for would never return), and
// it is reaped without blocking once it ends.
TEST(OpenUrl, TheDesktopStartsTheOpenerWithoutWaitingAndReapsItLater) {
  namespace fs = std::filesystem;
  // mkdtemp overwrites the X characters in place, so the pattern must be a writable string and
  // afterwards holds the folder's name.
  std::string pattern = testing::TempDir() + "wordslice-opener-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const fs::path go = folder / "go";
  const fs::path seen = folder / "seen";
  const fs::path opener = folder / "opener";
  {
    // The inner block closes the stream before the script is run; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream script(opener);
    script << "#!/bin/sh\nwhile [ ! -e '" << go.string() << "' ]; do sleep 0.02; done\n"
           << "printf '%s' \"$1\" > '" << seen.string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);

  engine::DesktopApp app(opener.string());
  ASSERT_TRUE(app.openUrl("https://example.org/rate"));
  EXPECT_EQ(app.reapOpeners(), 1u) << "still running: nobody waited for it";
  EXPECT_FALSE(app.openUrl("file:///etc/passwd"));
  // The temporary stream creates an empty file and closes it at once, which ends the script's
  // loop.
  std::ofstream{go};
  // Gives the script about ten seconds (1000 waits of 10 ms) to finish, so a stuck one fails the
  // test instead of hanging it.
  for (int i = 0; i < 1000 && app.reapOpeners() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(app.reapOpeners(), 0u);
  std::ifstream in(seen);
  std::string argument;
  std::getline(in, argument);
  EXPECT_EQ(argument, "https://example.org/rate");
  fs::remove_all(folder);
}

}  // namespace
