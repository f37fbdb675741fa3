#include "engine/platform/app_services.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace engine {

bool isOpenableUrl(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/') return false;
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\') return false;
  }
  return true;
}

DesktopApp::~DesktopApp() {
  reapOpeners();
}

bool DesktopApp::openUrl(std::string_view url) {
  reapOpeners();
  if (!isOpenableUrl(url)) return false;
  std::string opener = opener_;
  std::string arg(url);
  char* argv[] = {opener.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  running_.push_back(pid);
  return true;
}

std::size_t DesktopApp::reapOpeners() {
  std::erase_if(running_, [](int pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // Ended (reaped now), or not ours to wait for any more.
    return done == pid || done < 0;
  });
  return running_.size();
}

bool RecordingApp::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) return false;
  opened_.emplace_back(url);
  return true;
}

}  // namespace engine
