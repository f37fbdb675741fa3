// The backdrop, the splash's show and the music are for the eyes and ears only: the game must
// play exactly the same without them. A bot plays the same seeds twice, once on the game's own
// scenes and once on copies of them with every such object taken out, and both sessions must
// end alike: the same runs (their scenes and the store's values at each end), the same figures
// and the same state of the random numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/bot/bot.h"
#include "app/local_game.h"
#include "host/run_log.h"
#include "tests/app/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The scene's text with the named objects (at any depth) taken out; how many went.
int withoutObjects(nlohmann::json& objects, const std::vector<std::string>& names) {
  int removed = 0;
  for (auto it = objects.begin(); it != objects.end();) {
    const std::string name = it->value("name", "");
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      it = objects.erase(it);
      ++removed;
      continue;
    }
    if (it->contains("children")) removed += withoutObjects((*it)["children"], names);
    ++it;
  }
  return removed;
}

struct Session {
  std::vector<std::string> runEnds;
  std::string end;
  friend bool operator==(const Session&, const Session&) = default;
};

Session play(std::uint64_t seed, const fs::path& scenes) {
  app::HostOptions options;
  options.seed = seed;
  options.echoLog = false;
  options.scenes = scenes;
  app::LocalGame game(options);
  Session s;
  game.recordRuns([&](host::RunLog run) {
    s.runEnds.push_back(run.start.scene + " " + host::digestText(run.claim.valuesDigest));
  });
  game.start("Splash");
  app::Bot bot(game);
  EXPECT_TRUE(bot.playFor(150)) << "seed " << seed;
  game.finishRuns();
  const app::BotSummary b = bot.summary();
  s.end = host::digestText(host::digestOf(game.store().allValues())) + " words " +
          std::to_string(b.newWords) + " cuts " + std::to_string(b.cuts) + " frames " +
          std::to_string(b.frames) + " random " + game.random().state();
  return s;
}

TEST(LookChangesNothing, TheBotPlaysTheSameWithoutTheBackdropTheShowAndTheMusic) {
  app_tests::TempFolder plain;
  const fs::path own = fs::path(WORDSLICE_SOURCE_ASSETS) / "scenes";
  int removed = 0;
  for (const char* scene : {"Splash", "Start", "Book", "Settings", "Daily", "Intro", "Wheel"}) {
    nlohmann::json json =
        nlohmann::json::parse(app_tests::TempFolder::read(own / (std::string(scene) + ".json")));
    removed += withoutObjects(json["objects"], {"Backdrop", "Music", "TitleTiles"});
    plain.write(std::string(scene) + ".json", json.dump(1));
  }
  ASSERT_EQ(removed, 7 * 2 + 1) << "a backdrop and a soundtrack in each scene, the splash's show";
  for (std::uint64_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Session withLook = play(seed, {});
    const Session without = play(seed, plain.path);
    ASSERT_GE(withLook.runEnds.size(), 2u) << "the bot got through the splash into play";
    EXPECT_EQ(withLook.runEnds, without.runEnds);
    EXPECT_EQ(withLook.end, without.end);
  }
}

}  // namespace
