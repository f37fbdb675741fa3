// The real game program against a real wordslice-server: a scenario signs in with --services,
// scores a word, plays the field to its last box, sees the server take that run, and reads the
// server's leaderboard; a second player's run sees the first on it.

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
// plays them, then the rest of the 100 boxes played out (a tile every 3 s and one every 4 s:
// under three minutes), which ends the field's run with its reload; the server plays that run
// again and takes it, and then the leaderboard is read. Every press is a pointer's down and up
// at the control (game pixels from the bottom left of the 540 x 960 screen), as a player's
// finger, and nothing is written to the store behind the game's back: the server sees only
// what the game was fed, and would find another end.
std::string scenario(const std::string& server, const std::string& player,
                     const std::string& expectations) {
  const auto press = [](const char* x, const char* y) {
    return std::string("down ") + x + " " + y + "\nup " + x + " " + y + "\n";
  };
  return "player " + player + "\nservices " + server + "\nseed 81\nstore " + player +
         ".db\n"
         // Fixed frames up to PLAY, so that the tiles fly the same way in every run of the test:
         // waiting for the server's answers here would move PLAY by a varying number of frames,
         // and with it where the tiles are when the drags below cut across the field.
         "wait 5 frames\n"
         "wait 2s\n" +
         press("157.5", "250") +                   // the guide's SKIP
         "wait 1 frame\n" + press("270", "655") +  // PLAY
         "wait 235 frames\ndrag world -6.5 2 0 6.5 2 0 over 3 frames\n"
         "wait 57 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 112 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 112 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n"
         "wait 52 frames\ndrag world -6.5 2 0 6.5 2 0 over 8 frames\n" +
         press("400", "90") +  // the word button
         "wait 1 frame\n"
         "expect int BestScore == 50\n"
         "wait services\n"
         "expect signed-in true\n"
         "wait 180s\n"
         "expect int Box <= 0\n"
         // The server plays the three minutes again before it answers: on a busy machine
         // that takes more than the ten seconds one wait gives.
         "wait services\nwait services\nwait services\n"
         "expect log \"again and took it\"\n"
         "expect no-log \"did not take run\"\n"
         "expect no-log \"replaces this device's\"\n"
         // The menu opens with the run's summary over it: the first press puts it away.
         "expect active Canvas/PlayMenu/Summary true\n" +
         press("172.5", "362") + "wait 2 frames\n" + press("172.5", "362") +  // LEADERBOARD
         "wait 2 frames\nwait services\n"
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
