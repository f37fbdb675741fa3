/*
 * Turns a JSON config text into a ServerConfig and answers lookups on the result. load reads the
 * whole file and hands its text to parse, which starts from gameDefaults and overwrites only the
 * settings the text names. The helpers check one value each and report a bad one through fail, so
 * the first mistake found ends the parse with a ConfigError and no half-filled config is returned.
 * The lookups are plain scans of the lists.
 */
#include "server/config.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "game/settings.h"
#include "server/api/validation.h"

namespace server {

namespace {

using nlohmann::json;

// Must not return: text, for one, reads through its iterator right after the check that calls this
// for a missing key.
[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw ConfigError(file + ": " + what);
}

// `where` is put straight before the message, so it brings its own ": " or is empty for the top
// level.
void onlyKeys(const json& object, std::initializer_list<std::string_view> keys,
              const std::string& file, const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const std::string_view k : keys) known = known || key == k;
    if (!known) fail(file, where + "unknown key \"" + key + "\"");
  }
}

// A missing key fails like a wrong type, so callers test optional keys with contains first. An
// empty text passes.
std::string text(const json& object, const char* key, const std::string& file,
                 const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) fail(file, where + "\"" + key + "\" must be a text");
  return it->get<std::string>();
}

// Both keys are required, so a limit that is given replaces its default whole. Fractions are
// accepted: 0.5 per second is one request every two seconds. Here `where` comes without a colon.
RateLimit rateLimit(const json& value, const std::string& file, const std::string& where) {
  if (!value.is_object()) fail(file, where + " must be an object");
  onlyKeys(value, {"per_second", "burst"}, file, where + ": ");
  RateLimit limit;
  // Each key is paired with a pointer into `limit`, so one loop checks and fills both fields.
  for (const auto& [key, target] :
       {std::pair{"per_second", &limit.perSecond}, std::pair{"burst", &limit.burst}}) {
    const auto it = value.find(key);
    if (it == value.end() || !it->is_number() || it->get<double>() <= 0)
      fail(file, where + ": \"" + key + "\" must be a number above 0");
    *target = it->get<double>();
  }
  return limit;
}

std::int64_t seconds(const json& value, const std::string& file, const char* key) {
  // 60.0 is refused, being stored as a floating-point number. An integer above 2^63-1 turns
  // negative in the conversion and fails the lower bound.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
      value.get<std::int64_t>() > 365 * 24 * 3600)
    fail(file, std::string("\"") + key + "\" must be a whole number of seconds, 1 to a year");
  return value.get<std::int64_t>();
}

}  // namespace

ServerConfig ServerConfig::gameDefaults() {
  ServerConfig c;
  c.leaderboards.push_back({std::string(game::settings::kLeaderboardId),
                            std::string(game::settings::kLeaderboardTitle), /*verified=*/true});
  // One index reads all three tables, so they must keep the same order and length.
  for (std::size_t i = 0; i < game::settings::kAchievementIds.size(); ++i)
    c.achievements.push_back({std::string(game::settings::kAchievementIds[i]),
                              std::string(game::settings::kAchievementNames[i]),
                              game::settings::kAchievementThresholds[i]});
  return c;
}

ServerConfig ServerConfig::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError(path + ": cannot be read");
  std::ostringstream all;
  all << in.rdbuf();
  return parse(all.str(), path);
}

ServerConfig ServerConfig::parse(std::string_view textOfFile, const std::string& file) {
  // Without exceptions a syntax error comes back as a discarded value, which becomes a ConfigError
  // like the other mistakes.
  const json root = json::parse(textOfFile, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) fail(file, "is not JSON");
  if (!root.is_object()) fail(file, "must hold one JSON object");
  onlyKeys(root,
           {"leaderboards", "achievements", "cors_origins", "rate_limits", "challenge_seconds",
            "session_seconds", "verify_threads", "assets"},
           file, "");
  ServerConfig c = gameDefaults();
  std::set<std::string> ids;  // one namespace for both, so a report can never mean two things
  const auto newId = [&](const std::string& id, const std::string& where) {
    if (!validId(id)) fail(file, where + "id \"" + id + "\" must be 1 to 64 of A-Z a-z 0-9 _ . -");
    if (!ids.insert(id).second) fail(file, where + "id \"" + id + "\" is given twice");
  };
  if (root.contains("leaderboards")) {
    // `root` is const, so [] on a missing key would be undefined behaviour, not an insertion; the
    // contains test has to come first.
    const json& list = root["leaderboards"];
    if (!list.is_array()) fail(file, "\"leaderboards\" must be a list");
    // A list in the file replaces the default one instead of adding to it; an empty list leaves no
    // boards.
    c.leaderboards.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "leaderboards[" + std::to_string(i) + "]: ";
      if (!list[i].is_object()) fail(file, where + "must be an object");
      onlyKeys(list[i], {"id", "title", "verified"}, file, where);
      // A board from the file starts unverified, even under the default board's id: nothing is
      // inherited from the entry it replaces.
      Leaderboard b{text(list[i], "id", file, where), "", false};
      newId(b.id, where);
      if (list[i].contains("title")) b.title = text(list[i], "title", file, where);
      if (list[i].contains("verified")) {
        if (!list[i]["verified"].is_boolean())
          fail(file, where + "\"verified\" must be true or false");
        b.verified = list[i]["verified"].get<bool>();
      }
      c.leaderboards.push_back(std::move(b));
    }
  } else {
    // The default boards stay, so their ids are reserved before the achievements are read.
    for (const Leaderboard& b : c.leaderboards) ids.insert(b.id);
  }
  if (root.contains("achievements")) {
    const json& list = root["achievements"];
    if (!list.is_array()) fail(file, "\"achievements\" must be a list");
    c.achievements.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "achievements[" + std::to_string(i) + "]: ";
      if (!list[i].is_object()) fail(file, where + "must be an object");
      onlyKeys(list[i], {"id", "name", "threshold"}, file, where);
      Achievement a{text(list[i], "id", file, where), "", 0};
      newId(a.id, where);
      if (list[i].contains("name")) a.name = text(list[i], "name", file, where);
      if (list[i].contains("threshold")) {
        const json& t = list[i]["threshold"];
        // The upper bound is the largest 32-bit int, so the get<int> below loses nothing.
        if (!t.is_number_integer() || t.get<std::int64_t>() < 0 ||
            t.get<std::int64_t>() > 2147483647)
          fail(file, where + "\"threshold\" must be a whole number from 0");
        a.threshold = t.get<int>();
      }
      c.achievements.push_back(std::move(a));
    }
  } else {
    // This can fail though the file lists no achievements: one of its boards may have taken a
    // default achievement's id.
    for (const Achievement& a : c.achievements) newId(a.id, "achievements: ");
  }
  if (root.contains("cors_origins")) {
    const json& list = root["cors_origins"];
    if (!list.is_array()) fail(file, "\"cors_origins\" must be a list of texts");
    for (const json& origin : list) {
      if (!origin.is_string()) fail(file, "\"cors_origins\" must be a list of texts");
      const std::string o = origin.get<std::string>();
      // allowsOrigin compares whole texts and browsers send an origin without a final slash, so an
      // entry ending in one would never match.
      if (!(o.starts_with("http://") || o.starts_with("https://")) || o.ends_with("/"))
        fail(file, "cors origin \"" + o + "\" must be scheme://host[:port], without a path");
      c.corsOrigins.push_back(o);
    }
  }
  if (root.contains("rate_limits")) {
    const json& limits = root["rate_limits"];
    if (!limits.is_object()) fail(file, "\"rate_limits\" must be an object");
    onlyKeys(limits, {"per_address", "per_player"}, file, "rate_limits: ");
    // Each limit stands alone: giving only per_player leaves per_address at its default.
    if (limits.contains("per_address"))
      c.perAddress = rateLimit(limits["per_address"], file, "rate_limits.per_address");
    if (limits.contains("per_player"))
      c.perPlayer = rateLimit(limits["per_player"], file, "rate_limits.per_player");
  }
  if (root.contains("challenge_seconds"))
    c.challengeSeconds = seconds(root["challenge_seconds"], file, "challenge_seconds");
  if (root.contains("session_seconds"))
    c.sessionSeconds = seconds(root["session_seconds"], file, "session_seconds");
  if (root.contains("verify_threads")) {
    const json& n = root["verify_threads"];
    if (!n.is_number_integer() || n.get<std::int64_t>() < 0 || n.get<std::int64_t>() > 256)
      fail(file, "\"verify_threads\" must be a whole number from 0 to 256");
    // A stored 0 differs from a key left out, which leaves the optional empty.
    c.verifyThreads = n.get<int>();
  }
  if (root.contains("assets")) {
    // An empty path is refused because an empty `assets` already means the default folder; leaving
    // the key out selects that.
    if (!root["assets"].is_string() || root["assets"].get<std::string>().empty())
      fail(file, "\"assets\" must be the path of the game's assets folder");
    c.assets = root["assets"].get<std::string>();
  }
  return c;
}

bool ServerConfig::knowsLeaderboard(std::string_view id) const {
  return leaderboard(id) != nullptr;
}

// The pointer leads into `leaderboards`, so it lasts only while this config lives and that list is
// unchanged. Null means an unknown id. parse refuses repeated ids, so the first match is the only
// one.
const ServerConfig::Leaderboard* ServerConfig::leaderboard(std::string_view id) const {
  for (const Leaderboard& b : leaderboards)
    if (b.id == id) return &b;
  return nullptr;
}

const ServerConfig::Achievement* ServerConfig::achievement(std::string_view id) const {
  for (const Achievement& a : achievements)
    if (a.id == id) return &a;
  return nullptr;
}

// Exact and case-sensitive, with no wildcards; an empty list allows no origin.
bool ServerConfig::allowsOrigin(std::string_view origin) const {
  for (const std::string& o : corsOrigins)
    if (o == origin) return true;
  return false;
}

}  // namespace server
