// The real game program against a real wordslice-server: a scenario signs in with --services,
// scores a word, waits for the report to arrive and reads the server's leaderboard; a second
// player's run sees the first on it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/app/temp_folder.h"
#include "tests/server/server_process.h"

namespace server::testing {
namespace {

// Seed 81's first five tiles cut into VERSO and scored, as tests/scenarios/services_screens.scn
// plays them; then the report sent and the leaderboard read.
std::string scenario(const std::string& server, const std::string& player,
                     const std::string& expectations) {
  return "player " + player + "\nservices " + server + "\nseed 81\nstore " + player +
         ".db\nset int guideSeen 1\n"
         "wait 2 frames\nwait services\n"
         "expect signed-in true\n"
         "wait 2s\n"
         "click Canvas/PlayMenu/PlayButton\n"
         "wait 235 frames\ndrag world -6.5 2 0 6.5 2 0 over 3 frames\n"
         "wait 57 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 112 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 112 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 52 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "click Canvas/WordButton\nwait 1 frame\n"
         "expect int BestScore == 50\n"
         "wait services\n"
         "set int Box 1\nwait 3s\n"
         "click Canvas/PlayMenu/WheelButton\nwait 1 frame\n"
         "click Canvas/EndMenu/MenuButton\nwait 1 frame\n"
         "click Canvas/LeaderboardButton\nwait services\n"
         "expect screen leaderboard\n" +
         expectations;
}

// `wordslice run` on the script: its exit status, and what it said.
std::pair<int, std::string> runGame(const app_tests::TempFolder& folder, const std::string& name,
                                    const std::string& script) {
  const auto file = folder.write(name + ".scn", script);
  const std::string out = (folder.path / (name + ".out")).string();
  const std::string command = std::string(WORDSLICE_BUILD_DIR) + "/wordslice run '" +
                              file.string() + "' >'" + out + "' 2>&1";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, app_tests::TempFolder::read(out)};
}

TEST(OnlineProgram, TwoDesktopPlayersSeeEachOtherOnTheServersBoard) {
  const app_tests::TempFolder scratch;
  ServerProcess server(scratch.path.string(), {"--db", (scratch.path / "server.db").string()});
  const std::string at = "http://127.0.0.1:" + std::to_string(server.port());

  const auto [first, firstSaid] =
      runGame(scratch, "ana",
              scenario(at, "ana",
                       "expect screen-line \"Signed in as ana - 1 player\"\n"
                       "expect screen-line \"1. ana 50 \"\n"));
  EXPECT_EQ(first, 0) << firstSaid;
  const auto [second, secondSaid] =
      runGame(scratch, "ben",
              scenario(at, "ben",
                       "expect screen-line \"Signed in as ben - 2 players\"\n"
                       "expect screen-line \"1. ana 50 \"\n"
                       "expect screen-line \"2. ben 50 \"\n"));
  EXPECT_EQ(second, 0) << secondSaid;
}

}  // namespace
}  // namespace server::testing
