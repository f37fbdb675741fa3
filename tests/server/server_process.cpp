/*
 * Runs a server program as a child process whose stdout and stderr go to files in a folder, and
 * learns its port by polling the stdout file. The constructor and runToEnd both start the child
 * through spawn; terminate and runToEnd both collect it through waitFor. In an object, pid_ is the
 * shared state: -1 means there is no child left to signal or reap, so terminate and kill return at
 * once.
 */
#include "tests/server/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace server::testing {

namespace {

// A file that does not exist yet reads as empty, so the constructor can poll before the child has
// created its output.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

pid_t spawn(const std::string& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {WORDSLICE_SERVER_PROGRAM};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must not grow or change from here until
  // execv.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = folder + "/server.out", err = folder + "/server.err";
  // Gone before the child starts, so the last run's "listening on" line is never read as this
  // one's.
  std::remove(out.c_str());
  std::remove(err.c_str());
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Returns the exit code, or 128 plus the signal number if a signal ended the child: SIGTERM, 15,
// gives 143. Past the limit the child is killed and reaped, and the result is -1.
int waitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace

ServerProcess::ServerProcess(const std::string& folder, std::vector<std::string> arguments)
    : folder_(folder) {
  // Port 0 lets the system pick a free port, which is why the real one has to be read from the
  // output.
  if (std::find(arguments.begin(), arguments.end(), "--listen") == arguments.end())
    arguments.insert(arguments.begin(), {"--listen", "127.0.0.1:0"});
  if (std::find(arguments.begin(), arguments.end(), "--config") == arguments.end())
    arguments.insert(arguments.end(), {"--config", kClaimedScoresConfig});
  pid_ = spawn(folder, arguments);
  static const std::regex ready("listening on http://127\\.0\\.0\\.1:([0-9]+)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch m;
    const std::string out = readFile(folder_ + "/server.out");
    if (std::regex_search(out, m, ready)) {
      port_ = static_cast<unsigned short>(std::stoi(m[1]));
      return;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("wordslice-server exited: " + errors());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The destructor does not run when a constructor throws, so the child must be ended here.
  kill();
  throw std::runtime_error("wordslice-server did not say it was listening: " + errors());
}

ServerProcess::~ServerProcess() {
  kill();
}

int ServerProcess::terminate() {
  if (pid_ < 0) return -1;
  ::kill(pid_, SIGTERM);
  const int status = waitFor(pid_, std::chrono::seconds(30));
  // waitFor has reaped the child by now and the system may reuse its number, so a later kill must
  // not signal it.
  pid_ = -1;
  return status;
}

void ServerProcess::kill() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ServerProcess::errors() const {
  return readFile(folder_ + "/server.err");
}

std::pair<int, std::string> ServerProcess::runToEnd(const std::string& folder,
                                                    std::vector<std::string> arguments) {
  // The arguments go as given, without the constructor's defaults for --listen and --config.
  const pid_t pid = spawn(folder, arguments);
  const int status = waitFor(pid, std::chrono::seconds(30));
  return {status, readFile(folder + "/server.err")};
}

}  // namespace server::testing
