/*
 * Turns a command line into one run of the game and that run's outcome into an exit code. Options
 * are parsed into plain structs first, with nothing opened or stepped until the whole line has
 * been accepted; then control goes to a scenario, a replay, a bot run or an ordinary game. The
 * last two share one shape here: check that a window or picture is possible, start a host, step
 * it, let a stop signal override the exit code, print a summary, and hand the code to finishRun
 * for the last word. Messages about a refused or failed run go to the error stream, summaries to
 * the output stream.
 */
#include "app/cli/program.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

#include "app/bot/bot.h"
#include "app/cli/run_settings.h"
#include "app/cli/run_setup.h"
#include "app/front_end.h"
#include "app/local_game.h"
#include "app/scenario/replay.h"
#include "app/scenario/scenario_runner.h"
#include "engine/core/number_text.h"
#include "engine/core/time.h"
#include "engine/platform/stop_signals.h"
#include "engine/store/data_dir.h"
#include "game/state/keys.h"

namespace app {

namespace {

// Used for both --headless and --screenshot when --frames is not given: 600 frames at 1/60 s are
// 10 s of game time.
constexpr std::int64_t kDefaultHeadlessFrames = 600;
constexpr double kFixedStep = engine::Time::kFixedFrame;

// Checks on an option's text, before CLI11 converts it; an empty answer means it is fine.
// They carry no description, so the help shows only the type name given.
CLI::Validator check(std::function<std::string(const std::string&)> test) {
  return CLI::Validator(std::move(test), "");
}

// Checks the text as digits only, because std::stoull alone would accept a sign, leading spaces or
// trailing letters. The bounds are inclusive, and the returned message quotes what was typed.
std::string wholeNumber(const std::string& v, std::uint64_t min, std::uint64_t max) {
  const std::string expected = "expected a whole number from " + std::to_string(min) + " to " +
                               std::to_string(max) + ", found \"" + v + "\"";
  // More than 20 characters is refused even when they are leading zeros; the largest 64-bit value,
  // 18446744073709551615, has exactly 20 digits. With equal lengths, text order and number order
  // agree, which the comparison below relies on.
  if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos)
    return expected;
  // 20 digits may not fit: compare as text first.
  if (v.size() == 20 && v > std::to_string(std::numeric_limits<std::uint64_t>::max()))
    return expected;
  // Cannot throw here: the text is known to be digits only and to fit in 64 bits.
  const std::uint64_t n = std::stoull(v);
  return n < min || n > max ? expected : std::string();
}

// The answer completes a sentence about the option, as in "needs a file name".
std::string notEmpty(const std::string& v, const char* what) {
  return v.empty() ? std::string("needs ") + what : std::string();
}

// A game run as the command line asks for it (no subcommand).
struct GameRun {
  // An empty store path in here means the player's default store, as storeShown reads it.
  HostOptions host;
  bool headless = false;
  std::string scene = "Splash";
  // Unset is kept apart from a number because its meaning depends on the mode: 600 frames without
  // a window, and 0 passed to playWindowed, which leaves the length open.
  std::optional<std::int64_t> frames;
  // A non-empty name also makes the run headless, whether or not --headless was given.
  std::string screenshot;
};

// Game time at the fixed step, in seconds with at most two decimals: "10", "2.5", "0.02".
std::string gameSeconds(std::int64_t frames) {
  std::ostringstream text;
  // Fixed notation with two decimals guarantees a decimal point, so the trimming below can't eat
  // the zeros of a whole number: 600 frames give "10.00", then "10.", then "10". For 150 frames it
  // is "2.50", then "2.5".
  text << std::fixed << std::setprecision(2) << static_cast<double>(frames) * kFixedStep;
  std::string s = text.str();
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Only exactly 1 takes the singular, so zero reads as "0 words".
std::string plural(std::int64_t n, const char* one, const char* many) {
  return engine::grouped(n) + " " + (n == 1 ? one : many);
}

// Where a game run keeps its progress, as the run names it to the player.
std::string storeShown(const HostOptions& host) {
  if (host.store.empty()) return engine::defaultStorePath();
  if (host.store == HostOptions::kMemoryStore) return ":memory: (nothing is kept)";
  return host.store;
}

// A run without a window tells on stdout what it did, as nobody watched it: the frames it
// played, the scene it ended on, the store it played on and what that store holds now.
void printRunSummary(LocalGame& host, const GameRun& run, bool saved, std::int64_t wordsBefore,
                     std::ostream& out) {
  const std::int64_t frames = host.frameCount();
  const std::string scene = "the scene \"" + host.world().sceneName() + "\"";
  // When a picture was asked for but not written, saved is false and the run is reported with the
  // plain "Ran" wording.
  if (saved)
    out << "Saved " << run.screenshot << ": frame " << engine::grouped(frames) << " ("
        << gameSeconds(frames) << " s of game time), on " << scene << ".\n";
  else
    out << "Ran " << plural(frames, "frame", "frames") << " (" << gameSeconds(frames)
        << " s of game time) with nobody at the controls; it ended on " << scene << ".\n";
  out << "Store: " << storeShown(run.host) << "\n";
  const engine::Store& store = host.store();
  // The store keeps a running total, so this run's share is the difference from the count taken at
  // the start. It is held at zero in case the store ends with fewer words than it began with.
  const std::int64_t found =
      std::max<std::int64_t>(0, game::keys::storedFoundWordCount(store) - wordsBefore);
  out << "Score " << engine::grouped(store.getInt(game::keys::kBestScore)) << ", coins "
      << engine::grouped(store.getInt(game::keys::kCoins)) << ", boxes "
      << engine::grouped(store.getInt(game::keys::kBox)) << "; " << plural(found, "word", "words")
      << " found in this run.\n";
}

// What to do where no window can open.
constexpr const char* kInsteadOfAWindow =
    "Without a window, 'wordslice bot' lets the computer play and "
    "says what it found, --headless runs the game with nobody at the controls, and --screenshot "
    "FILE saves a picture of a frame.\n";

// Returns the process exit code. A refusal before the host exists returns 2 directly; once it
// exists, the way out is through finishRun.
int playGame(GameRun run, const char* argv0, std::ostream& out, std::ostream& err) {
  const bool screenshot = !run.screenshot.empty();
  // Say what cannot be done before anything is opened or created.
  if (screenshot) {
    // The screenshot check comes first and replaces the window check, since a picture run opens no
    // window.
    if (auto why = whyNoScreenshots()) {
      err << "wordslice: --screenshot: " << *why << "\n";
      return 2;
    }
  } else if (!run.headless) {
    if (auto why = whyNoWindow()) {
      err << "wordslice: no window can open: " << *why << ".\n" << kInsteadOfAWindow;
      return 2;
    }
  }

  // Settled before startHost, which takes its mode from these options; the store notice and the
  // closing summary also depend on it.
  run.host.headless = run.headless || screenshot;
  // Nobody watches a run without a window: it says first when it plays on the player's own
  // progress, which it changes as a windowed game would.
  if (run.host.headless && run.host.store.empty())
    out << "This run plays on your own store, " << engine::defaultStorePath()
        << " (--store FILE for another, --store :memory: to keep nothing).\n";
  RunSetup setup;
  setup.argv0 = argv0;
  // A plain game run echoes its log without being asked, while the subcommands do so only with
  // --log.
  setup.echoLog = true;
  std::unique_ptr<LocalGame> host = startHost(run.host, run.scene, setup, "wordslice", err);
  if (!host) return 2;
  // Must be read before the first step, or words found early in the run would be missing from the
  // summary. A windowed run prints no summary, so it skips the count.
  const std::int64_t wordsBefore =
      run.host.headless ? game::keys::storedFoundWordCount(host->store()) : 0;

  int code = 0;
  bool saved = false;
  if (screenshot) {
    std::string error;
    saved =
        takeScreenshot(*host, run.frames.value_or(kDefaultHeadlessFrames), run.screenshot, error);
    // A shot cut short by a stop signal is not an error: no message is printed, and the signal's
    // own exit code is set below.
    if (!saved && !engine::StopSignals::requested()) {
      err << "wordslice: --screenshot " << run.screenshot << ": " << error << "\n";
      code = 2;
    }
  } else if (run.headless) {
    const std::int64_t frames = run.frames.value_or(kDefaultHeadlessFrames);
    // The stop signal is looked at before each step, so an interrupted run still reaches the
    // summary and finishRun.
    for (std::int64_t i = 0;
         i < frames && !host->quitRequested() && !engine::StopSignals::requested(); ++i)
      host->step();
  } else {
    code = playWindowed(*host, run.frames.value_or(0), err);
  }
  // Comes after the mode branches so that a signal replaces whatever code they set, and before
  // finishRun so that it receives the final one.
  if (engine::StopSignals::requested()) code = engine::StopSignals::exitCode();
  if (run.host.headless) printRunSummary(*host, run, saved, wordsBefore, out);
  return finishRun(*host, code, "wordslice", err);
}

// An autoplay run, as `wordslice bot` asks for it.
struct BotRun {
  // The defaults make a run repeatable and free of traces: a fixed seed and a store in memory. The
  // screenshot path stays empty unless a picture is wanted.
  double minutes = 10;
  std::uint64_t seed = 1;
  std::string store = HostOptions::kMemoryStore;
  bool window = false;
  std::string screenshot;  // a picture of the last frame, once it has played
};

std::string positiveMinutes(const std::string& v) {
  const std::string expected = "expected a number of minutes above 0, found \"" + v + "\"";
  // Letting only digits and points through keeps out signs, exponents, "inf" and "nan", which
  // std::stod would otherwise read.
  if (v.empty() || v.find_first_not_of("0123456789.") != std::string::npos) return expected;
  // A lone "." passes the character check but makes std::stod throw, as does a number too large
  // for a double; both get the same message as other bad input.
  try {
    const double m = std::stod(v);
    // At most a week of game time: a typing mistake, not a soak, beyond that.
    return m > 0 && m <= 7 * 24 * 60 ? std::string() : expected;
  } catch (const std::exception&) {
    return expected;
  }
}

// Checks what the machine can do, starts the host on the Splash scene and lets a Bot drive it for
// the asked game time. The setup is taken by value, so the caller's copy is left alone.
int playBot(const BotRun& run, RunSetup setup, std::ostream& out, std::ostream& err) {
  if (run.window) {
    if (auto why = whyNoWindow()) {
      err << "wordslice bot: " << *why << "; let it play without a window with --headless\n";
      return 2;
    }
  }
  if (!run.screenshot.empty()) {
    if (auto why = whyNoScreenshots()) {
      err << "wordslice bot: --screenshot: " << *why << "\n";
      return 2;
    }
  }
  HostOptions options;
  options.seed = run.seed;
  // The memory store's name is not a path and must pass through unchanged; a relative file name is
  // resolved against the current directory.
  options.store = run.store == HostOptions::kMemoryStore
                      ? run.store
                      : absoluteFrom(std::filesystem::current_path(), run.store).string();
  options.headless = !run.window;
  std::unique_ptr<LocalGame> host = startHost(options, "Splash", setup, "wordslice bot", err);
  if (!host) return 2;
  // Declared after the host, so it is destroyed first, as the Bot's reference to the game
  // requires.
  Bot bot(*host);
  const double seconds = run.minutes * 60;
  int code = 0;
  if (run.window) {
    // The window loop gets no frame limit, so the bot's quitRequested is what ends it once the
    // game time is reached.
    bot.setGameTimeLimit(seconds);
    code = playWindowed(*host, bot, 0, err);
  } else {
    // A game second at a time, so that SIGTERM and SIGINT end a long run at once.
    bool playing = true;
    // Subtracting chunks can leave a tiny rounding remainder, which the 1e-9 bound treats as
    // finished. A run of 1.01 minutes is 60.6 s: sixty chunks of one second, then one of about
    // 0.6.
    for (double left = seconds; playing && left > 1e-9 && !engine::StopSignals::requested();) {
      const double chunk = std::min(1.0, left);
      playing = bot.playFor(chunk);
      left -= chunk;
    }
    // playFor returns false when the game quit or its clock stood still. A stop signal ends the
    // loop with playing still true, so it doesn't lead here.
    if (!playing) {
      err << "wordslice bot: the game stopped before " << run.minutes << " game minutes\n";
      code = 1;
    }
  }
  if (engine::StopSignals::requested()) code = engine::StopSignals::exitCode();
  printSummary(bot.summary(), out);
  // A picture is taken only after a run that reached its end; a stopped or failed one keeps its
  // exit code and writes none.
  if (code == 0 && !run.screenshot.empty()) {
    // The frame the bot stopped on, as the window would show it: the field in play.
    std::string error;
    // Zero frames, so that the picture shows the state the bot left rather than a later one.
    if (takeScreenshot(*host, 0, run.screenshot, error)) {
      out << "Saved " << run.screenshot << ": the frame it stopped on, on the scene \""
          << host->world().sceneName() << "\".\n";
    } else if (!engine::StopSignals::requested()) {
      err << "wordslice bot: --screenshot " << run.screenshot << ": " << error << "\n";
      code = 2;
    }
  }
  return finishRun(*host, code, "wordslice bot", err);
}

}  // namespace

int runProgram(int argc, char** argv) {
  return runProgram(argc, argv, std::cout, std::cerr);
}

// Declares the options, parses, refuses mixtures that make no sense, then dispatches. CLI11 writes
// through references into the locals declared here, so they must outlive the parse call.
int runProgram(int argc, char** argv, std::ostream& out, std::ostream& err) {
  CLI::App cli{"wordslice: slice flying letters into words.", "wordslice"};
  cli.set_version_flag("--version", std::string("wordslice ") + WORDSLICE_VERSION);
  cli.footer(
      "Without a subcommand the game starts in a window, or without one at a fixed step of\n"
      "1/60 s with --headless. Exit codes: 0 done, 1 a scenario's expectation failed or a\n"
      "replay ended differently, 2 a bad command line, script, scene or store (or the game\n"
      "is already running with that store), 3 the progress could not be saved (disk full),\n"
      "130 / 143 stopped by SIGINT / SIGTERM (the progress is saved first).");

  GameRun game;
  game.host.store.clear();  // the player's own store unless told otherwise
  // Remembers the options that belong to a plain game run, so that they can be refused when a
  // subcommand is given too. A new top-level option needs to go through gameOption to be covered.
  std::vector<CLI::Option*> gameOptions;
  auto gameOption = [&](CLI::Option* o) {
    gameOptions.push_back(o);
    return o;
  };
  gameOption(cli.add_flag("--headless", game.headless,
                          "play without a window, at a fixed frame step of 1/60 s"));
  // The settings a script shares with the command line, each an option of the same name.
  std::vector<std::pair<const RunSetting*, std::vector<std::string>>> settings;
  // The list is filled completely before options are bound in the next loop: CLI11 keeps a
  // reference to each values vector, and growing the outer vector afterwards would move them.
  for (const RunSetting& setting : runSettings()) settings.push_back({&setting, {}});
  for (auto& [setting, values] : settings) {
    const std::string name = "--" + std::string(setting->name);
    const std::string help(setting->help);
    // A setting without values becomes a flag. Otherwise type_size makes one use of the option
    // take exactly valueCount values, and expected(1) allows one such group.
    CLI::Option* o = setting->valueCount() == 0
                         ? cli.add_flag(name, help)
                         : cli.add_option(name, values, help)
                               ->type_size(static_cast<int>(setting->valueCount()))
                               ->expected(1)
                               ->type_name(std::string(setting->values));
    gameOption(o);
  }
  std::int64_t frames = 0;
  CLI::Option* framesOption = gameOption(
      cli.add_option("--frames", frames,
                     "how many frames to play (headless default 600; windowed: until closed)")
          ->type_name("N")
          ->check(check([](const std::string& v) {
            // The upper bound is the signed maximum, so accepted text fits the signed frame count.
            // Zero is refused, as playWindowed is given 0 to mean no limit.
            return wholeNumber(
                v, 1, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
          })));
  gameOption(cli.add_flag("--mute", game.host.mute, "play no sound (this run only)"));
  gameOption(cli.add_flag("--fullscreen", game.host.fullScreen,
                          "open the window in full screen (this run only)"));
  gameOption(cli.add_option("--screenshot", game.screenshot,
                            "play --frames frames without a window, then write the last one "
                            "as a PNG and exit")
                 ->type_name("FILE")
                 ->check(check([](const std::string& v) { return notEmpty(v, "a file name"); })));
  RunSetup setup;
  // A program may be started with an empty argument list, in which case argv[0] is not a name to
  // use.
  setup.argv0 = argc > 0 ? argv[0] : nullptr;
  std::string script;
  std::string record;
  CLI::App* run = cli.add_subcommand(
      "run", "play a scenario script headless and check its expectations (docs/scenarios.md)");
  run->add_option("SCRIPT", script, "the scenario script")->required();
  run->add_option("--record", record, "also write the run's input to FILE, for replay")
      ->type_name("FILE");
  // The three subcommands bind --log to the same field, which causes no clash because only one of
  // them can be chosen.
  run->add_flag("--log", setup.echoLog, "show the game's debug log on stderr");

  std::string recording;
  CLI::App* replay = cli.add_subcommand("replay",
                                        "play a recorded run again, frame for frame, and compare "
                                        "its end with the recorded one");
  replay->add_option("FILE", recording, "the recording (from run --record)")->required();
  replay->add_flag("--log", setup.echoLog, "show the game's debug log on stderr");

  BotRun botRun;
  CLI::App* bot = cli.add_subcommand(
      "bot", "let the computer play the slicing field, then print what it achieved");
  bot->add_option("--minutes", botRun.minutes, "game minutes to play (default 10)")
      ->type_name("M")
      ->check(check(positiveMinutes));
  bot->add_option("--seed", botRun.seed, "seed of the game's random numbers (default 1)")
      ->type_name("N")
      ->check(check([](const std::string& v) {
        return wholeNumber(v, 0, std::numeric_limits<std::uint64_t>::max());
      }));
  bot->add_option("--store", botRun.store,
                  "the saved progress it plays on: a file, or :memory: (the default)")
      ->type_name("FILE")
      ->check(check([](const std::string& v) { return notEmpty(v, "a file or :memory:"); }));
  bool botHeadless = false;
  CLI::Option* botHeadlessFlag = bot->add_flag(
      "--headless", botHeadless, "play without a window, as fast as it goes (the default)");
  // The exclusion makes giving both --window and --headless a parse error, so playBot never has to
  // choose between them.
  CLI::Option* botWindowFlag =
      bot->add_flag("--window", botRun.window, "play in a window at the real pace, to watch it")
          ->excludes(botHeadlessFlag);
  bot->add_option("--screenshot", botRun.screenshot,
                  "once it has played, write the frame it stopped on as a PNG (no window needed)")
      ->type_name("FILE")
      ->excludes(botWindowFlag)
      ->check(check([](const std::string& v) { return notEmpty(v, "a file name"); }));
  bot->add_flag("--log", setup.echoLog, "show the game's debug log on stderr");
  // No subcommand means a plain game run; two at once are a parse error.
  cli.require_subcommand(0, 1);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions with exit code 0. Real errors carry various
    // codes of its own, which are replaced below by the documented 2.
    if (e.get_exit_code() == 0) return cli.exit(e, out, err);  // --help, --version
    err << "wordslice: " << e.what() << "\nRun 'wordslice --help' for the options.\n";
    return 2;
  }

  if (*run || *replay || *bot) {
    // Count tells whether an option was actually typed, whatever its value. For example,
    // "wordslice --mute bot" is refused here instead of quietly ignoring --mute.
    for (const CLI::Option* o : gameOptions)
      if (o->count() > 0) {
        if (*bot) {
          err << "wordslice: " << o->get_name()
              << " sets up a game run, not 'bot'; give the bot's own options after 'bot'\n";
          return 2;
        }
        err << "wordslice: " << o->get_name() << " sets up a game run, not '"
            << (*run ? "run" : "replay") << "'; a script sets up its own run\n";
        return 2;
      }
  }
  if (*bot) return playBot(botRun, setup, out, err);
  if (*run) {
    // Left unset when --record was not given, so a run records only on request.
    if (!record.empty()) setup.recordTo = record;
    return runScenarioFile(script, setup, out, err);
  }
  if (*replay) return replayFile(recording, setup, out, err);

  // Read only after parsing, and in the order of runSettings rather than the order typed. Settings
  // that were not given are skipped and keep their defaults.
  for (const auto& [setting, values] : settings) {
    const std::string name = "--" + std::string(setting->name);
    if (cli.count(name) == 0) continue;
    // For a flag setting this list stays empty, as nothing was bound to its values.
    std::vector<Word> words;
    for (const std::string& v : values) words.push_back({v, false});
    try {
      // The setting writes straight into game.host and game.scene. The option's name goes along as
      // the last argument, and a value it rejects arrives as a ScriptError, treated like any bad
      // command line.
      setting->read(words, std::filesystem::current_path(), {game.host, game.scene}, name);
    } catch (const ScriptError& e) {
      err << "wordslice: " << e.what() << "\nRun 'wordslice --help' for the options.\n";
      return 2;
    }
  }
  // Copied only when typed, so that playGame can still tell a missing --frames from a given one.
  if (framesOption->count() > 0) game.frames = frames;
  return playGame(std::move(game), setup.argv0, out, err);
}

}  // namespace app
