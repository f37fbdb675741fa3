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

bool DesktopApp::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) return false;
  std::string opener = "xdg-open";
  std::string arg(url);
  char* argv[] = {opener.data(), arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the address to the browser and returns quickly; reap it so no zombie stays.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RecordingApp::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) return false;
  opened_.emplace_back(url);
  return true;
}

}  // namespace engine
