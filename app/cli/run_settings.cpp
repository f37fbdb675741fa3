/*
 * Turns settings given as words into the options of a run, and back into words for a recording.
 * Each table row pairs a reader, which checks its words and stores them in the host's options or
 * the first scene's name, with a writer, which gives equivalent words or nothing. A caller finds
 * the row by name, gathers as many words as valueCount() says and then calls the reader, which
 * indexes them without checking how many came. A bad value surfaces as a ScriptError that starts
 * with the setting as the user wrote it.
 */
#include "app/cli/run_settings.h"

#include <algorithm>

#include "game/daily/daily_challenge.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Refuses an empty word with a message such as "--store: needs a file or :memory:". Readers rely
// on it because an empty option elsewhere means "not given", so an empty word would quietly select
// the default.
std::string nonEmpty(const Word& word, std::string_view what, std::string_view needs) {
  if (word.text.empty()) throw ScriptError(std::string(what) + ": needs " + std::string(needs));
  return word.text;
}

// Whether it exists is the platform's to find out when the run starts.
fs::path folder(const Word& word, const fs::path& base, std::string_view what) {
  // An empty word has to be stopped before the join: base joined with nothing names the base
  // folder itself.
  return absoluteFrom(base, nonEmpty(word, what, "a folder"));
}

using Words = std::optional<std::vector<std::string>>;

// Fields are positional: name, values, help, read, write. The placeholders in the second decide
// how many words the reader may index, so the two change together: "WIDTH HEIGHT" allows v[0] and
// v[1]. The rows for seed, store, screen and scene always write their words, even at the default.
const RunSetting kSettings[] = {
    {"seed", "N", "seed of the random numbers (default 1)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) { run.host.seed = parseUint64(v[0], what); },
     [](const HostOptions& h, const std::string&) { return Words{{std::to_string(h.seed)}}; }},
    {"store", "FILE",
     "the saved progress: a file, or :memory: to keep nothing (the command line's default is "
     "the player's own, $XDG_DATA_HOME/wordslice/store.db; a script's is :memory:)",
     [](const std::vector<Word>& v, const fs::path& base, RunSetting::Target run,
        std::string_view what) {
       const std::string store = nonEmpty(v[0], what, "a file or :memory:");
       // The memory name is compared before any path is built; otherwise it would become a file
       // called ":memory:" under the base folder.
       run.host.store =
           store == HostOptions::kMemoryStore ? store : absoluteFrom(base, store).string();
     },
     [](const HostOptions& h, const std::string&) { return Words{{quoteText(h.store)}}; }},
    {"assets", "FOLDER",
     "the assets folder (default: $WORDSLICE_ASSETS, the folder beside the program, or the "
     "source tree's)",
     [](const std::vector<Word>& v, const fs::path& base, RunSetting::Target run,
        std::string_view what) { run.host.assets = folder(v[0], base, what); },
     [](const HostOptions& h, const std::string&) {
       return h.assets.empty() ? Words() : Words{{quoteText(h.assets.string())}};
     }},
    {"scenes", "FOLDER",
     "every NAME.json in the folder is served as the scene NAME, ahead of the assets' own",
     [](const std::vector<Word>& v, const fs::path& base, RunSetting::Target run,
        std::string_view what) { run.host.scenes = folder(v[0], base, what); },
     [](const HostOptions& h, const std::string&) {
       return h.scenes.empty() ? Words() : Words{{quoteText(h.scenes.string())}};
     }},
    {"screen", "WIDTH HEIGHT", "the game area in pixels (default 540 960)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) {
       const std::string name(what);
       // Each number is parsed under its own label, so an error names "screen width" or "screen
       // height" rather than just the setting.
       run.host.screen = {static_cast<float>(parseCount(v[0], name + " width")),
                          static_cast<float>(parseCount(v[1], name + " height"))};
     },
     [](const HostOptions& h, const std::string&) {
       return Words{{formatFloat(h.screen.x), formatFloat(h.screen.y)}};
     }},
    {"safe-area", "LEFT TOP RIGHT BOTTOM",
     "how far in from each edge of the game area the controls keep, in pixels, as a phone's "
     "notch and home bar make them (default 0 0 0 0)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) {
       const std::string name(what);
       const auto inset = [&](std::size_t i, const char* edge) {
         const float px = parseFloat(v[i], name + " " + edge);
         // Both ends are allowed. The test is a negated range so that a NaN, which fails every
         // comparison, is refused too.
         if (!(px >= 0 && px <= 16384))
           throw ScriptError(name + " " + edge + ": needs 0 to 16384 pixels, not " + v[i].text);
         return px;
       };
       // Braces evaluate left to right, so with several bad edges the first one in the order typed
       // is reported.
       run.host.safeArea = {inset(0, "left"), inset(1, "top"), inset(2, "right"),
                            inset(3, "bottom")};
     },
     [](const HostOptions& h, const std::string&) {
       const engine::Insets& s = h.safeArea;
       // The four edges are written together or not at all, since the reader needs all four: a top
       // inset of 44 alone gives 0 44 0 0.
       return s == engine::Insets{} ? Words()
                                    : Words{{formatFloat(s.left), formatFloat(s.top),
                                             formatFloat(s.right), formatFloat(s.bottom)}};
     }},
    {"ads-fail", "", "every interstitial advertisement fails to load",
     [](const std::vector<Word>&, const fs::path&, RunSetting::Target run, std::string_view) {
       run.host.adsFail = true;
     },
     [](const HostOptions& h, const std::string&) {
       // A present but empty list means "write the name with no words after it"; an absent one
       // leaves the setting out. The other flags do the same.
       return h.adsFail ? Words{std::vector<std::string>{}} : Words();
     }},
    {"sign-in-fails", "", "signing in to game services fails",
     [](const std::vector<Word>&, const fs::path&, RunSetting::Target run, std::string_view) {
       run.host.signInFails = true;
     },
     [](const HostOptions& h, const std::string&) {
       return h.signInFails ? Words{std::vector<std::string>{}} : Words();
     }},
    {"signed-out", "", "the player starts signed out of game services, until a sign-in completes",
     [](const std::vector<Word>&, const fs::path&, RunSetting::Target run, std::string_view) {
       run.host.signedOut = true;
     },
     [](const HostOptions& h, const std::string&) {
       return h.signedOut ? Words{std::vector<std::string>{}} : Words();
     }},
    {"player", "NAME",
     "the local player's name on the leaderboard (default: the system user's name)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) { run.host.player = nonEmpty(v[0], what, "a name"); },
     [](const HostOptions& h, const std::string&) {
       return h.player.empty() ? Words() : Words{{quoteText(h.player)}};
     }},
    {"services", "URL",
     "the game services' server, http://HOST:PORT (default: the one set on the settings "
     "screen, else the local profile on this computer)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) {
       const std::string given = nonEmpty(v[0], what, "a server address");
       const auto server = engine::OnlineGameServices::normalisedServer(given);
       if (!server)
         throw ScriptError(std::string(what) + ": \"" + given +
                           "\" is not a server address: give http://HOST:PORT or https://HOST");
       // The normalised address is kept, so a recording carries that form, while the error above
       // quotes what was typed.
       run.host.services = *server;
     },
     [](const HostOptions& h, const std::string&) {
       return h.services.empty() ? Words() : Words{{quoteText(h.services)}};
     }},
    {"date", "YYYY-MM-DD",
     "the date the game plays on, in UTC (default: today's); the daily challenge is that day's",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) {
       const std::string given = nonEmpty(v[0], what, "a date");
       // The parsed day serves only as a check here; the text is stored and parsed again when the
       // host's clock is set. There a date that does not parse sets no clock and raises no error,
       // so it must be caught now.
       if (!game::DailyChallenge::dayOf(given))
         throw ScriptError(std::string(what) + ": \"" + given +
                           "\" is not a date: give YYYY-MM-DD, such as 2026-12-25");
       run.host.date = given;
     },
     [](const HostOptions& h, const std::string&) {
       return h.date.empty() ? Words() : Words{{quoteText(h.date)}};
     }},
    {"scene", "NAME", "the first scene (the program's default is Splash)",
     [](const std::vector<Word>& v, const fs::path&, RunSetting::Target run,
        std::string_view what) { run.scene = nonEmpty(v[0], what, "a scene name"); },
     [](const HostOptions&, const std::string& scene) { return Words{{quoteText(scene)}}; }},
};

}  // namespace

// An absolute path comes back untouched. Otherwise "../a.db" from "/home/scripts" becomes
// "/home/a.db"; the dots are folded as text, without following symbolic links.
fs::path absoluteFrom(const fs::path& base, const std::string& p) {
  const fs::path path(p);
  if (path.is_absolute()) return path;
  return fs::absolute(base / path).lexically_normal();
}

// Counts the spaces between placeholders, plus one: "LEFT TOP RIGHT BOTTOM" has three, so four
// values. Placeholders must therefore be parted by single spaces, with none at either end.
std::size_t RunSetting::valueCount() const {
  if (values.empty()) return 0;
  return static_cast<std::size_t>(std::count(values.begin(), values.end(), ' ')) + 1;
}

std::string RunSetting::usage() const {
  return values.empty() ? std::string(name) : std::string(name) + " " + std::string(values);
}

std::span<const RunSetting> runSettings() {
  return kSettings;
}

// Matches the bare name exactly, so an option's leading "--" must be removed first. The pointer is
// into the static table and stays valid for the whole run.
const RunSetting* findRunSetting(std::string_view name) {
  for (const RunSetting& s : kSettings)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace app
