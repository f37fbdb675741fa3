#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Application services: quit and open-URL.
class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void quit() = 0;
  // Whether quit() ends anything: not on a web page, which the player closes as any other.
  virtual bool canQuit() const { return true; }
  // Opens an http or https address in the desktop's browser. Any other address is refused
  // (returns false) and nothing runs.
  virtual bool openUrl(std::string_view url) = 0;
  virtual bool quitRequested() const = 0;
  // Puts `text` on the system's clipboard; false where there is none (or it refused).
  virtual bool copyText(std::string_view text) {
    (void)text;
    return false;
  }
  // The address the game is played at, for what the player shares: the web page's; empty on
  // the desktop.
  virtual std::string pageAddress() const { return {}; }
  // Whether the device can give a short buzz (a phone's browser): the settings screen offers
  // VIBRATION only then. The desktop has none.
  virtual bool canVibrate() const { return false; }
  // A signal asked the program to stop (SIGTERM, Ctrl-C): long work inside one frame, such as
  // loading a large scene, ends early so that the program can end cleanly after the frame.
  virtual bool stopRequested() const { return false; }
};

// True for an address that the game may hand to the desktop's opener: http or https, with a
// host, and no characters that a terminal or a shell would treat specially.
bool isOpenableUrl(std::string_view url);

// Headless runs and tests: records what was asked.
class RecordingApp : public AppServices {
 public:
  void quit() override { quit_ = true; }
  bool openUrl(std::string_view url) override;
  bool quitRequested() const override { return quit_; }
  bool stopRequested() const override;
  const std::vector<std::string>& openedUrls() const { return opened_; }
  // A clipboard of its own: what was copied, oldest first.
  bool copyText(std::string_view text) override {
    copied_.emplace_back(text);
    return true;
  }
  const std::vector<std::string>& copiedTexts() const { return copied_; }
  void resetQuit() { quit_ = false; }
  // Plays a platform that cannot quit (a web page), as a replay of a page's run does.
  void setCanQuit(bool can) { canQuit_ = can; }
  bool canQuit() const override { return canQuit_; }
  // A device that vibrates, for the tests of what the game offers there.
  bool vibrates = false;
  bool canVibrate() const override { return vibrates; }

 private:
  bool canQuit_ = true;
  bool quit_ = false;
  std::vector<std::string> opened_;
  std::vector<std::string> copied_;
};

}  // namespace engine
