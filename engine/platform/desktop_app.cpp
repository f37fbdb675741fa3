#include "engine/platform/desktop_app.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace engine {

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

}  // namespace engine
