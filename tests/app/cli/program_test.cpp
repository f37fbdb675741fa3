/*
 * Runs the command-line program inside the test process and checks the exit code and the two
 * output streams a user would get. Calls go through runWith, which hands app::runProgram an
 * argument list and returns what it wrote as a Result. A table of cases covers flags and
 * subcommands that need nothing but their arguments; the tests after it first prepare store files,
 * scene files or environment variables, because the outcome hangs on those. Where a test moves the
 * player's data folder or takes the display away, a scoped object changes the variables and puts
 * them back, since the environment belongs to the whole process.
 */
#include "app/cli/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/front_end.h"
#include "app/local_game.h"
#include "tests/app/temp_folder.h"

namespace {

// The code starts at -1, which no test here expects, so a Result that was not filled in can't pass
// for a success.
struct Result {
  int code = -1;
  std::string out, err;
};

// Takes the arguments by value because it puts the program's name in front, where a main function
// finds it; callers list just what follows the name.
Result runWith(std::vector<std::string> args) {
  args.insert(args.begin(), "wordslice");
  // These pointers lead into the strings of args, so args must not grow or move once they are
  // taken. That is why the program's name goes in first.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The list ends in a null pointer as a real argv does, but the count passed below is
  // args.size(), which leaves it out.
  argv.push_back(nullptr);
  std::ostringstream out, err;
  Result r;
  r.code = app::runProgram(static_cast<int>(args.size()), argv.data(), out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Defined ahead of the other paths and messages because they are built from it, and the globals of
// one file are initialised from top to bottom.
const std::string kAssets = app_tests::scenariosFolder().string();

// One command line and its outcome. Both expected texts are pieces to search for, not whole
// outputs, and they are bare pointers: a text put together at run time needs an owner that
// outlives the case, such as the strings below.
struct Case {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* out;  // a piece stdout must hold ("" for nothing asked)
  const char* err;  // a piece stderr must hold ("" for: stderr stays empty)
};

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, ExitCodeAndMessage) {
  const Case& c = GetParam();
  const Result r = runWith(c.args);
  EXPECT_EQ(r.code, c.code) << "stdout: " << r.out << "\nstderr: " << r.err;
  // An empty expected text is found at position 0 of any output, so a case with "" passes here
  // whatever was printed.
  EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  // The same search would let any error text through, so an empty expectation is compared for
  // equality instead: a case that should succeed quietly fails on a single stray warning.
  if (*c.err == '\0')
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
}

// The table keeps c_str() pointers into this string and the two folder messages below, so they
// have to stay alive at namespace scope rather than be temporaries.
const std::string kNoScene =
    "wordslice: scene \"Nope\": " + kAssets + "/scenes/Nope.json: no such scene file\n";
const std::string kPanel = kAssets + "/panel.scn";
const std::string kScenes = kAssets + "/scenes";
// A folder does exist, so it has its own reason, apart from the "no such file" that a missing path
// gets.
const std::string kFolderScript =
    kScenes + ": cannot read the scenario file: it is a folder, not a file\n";
const std::string kFolderRecording =
    kScenes + ": cannot read the recording: it is a folder, not a file\n";

// The name of a case becomes part of its test's name through the lambda at the end, so names must
// be unique and made of letters and digits. Failures end with 2 and successes with 0. Number cases
// sit on the edges: 18446744073709551615 is the largest unsigned 64-bit value and is accepted as a
// seed, while one more, or -1, must be refused and not wrap round. The bot's 0.1 minutes are 6
// seconds, hence "6.00 s" in its report.
INSTANTIATE_TEST_SUITE_P(
    Flags, CommandLineTest,
    ::testing::Values(
        Case{"Help", {"--help"}, 0, "Usage: wordslice [OPTIONS] [SUBCOMMAND]", ""},
        Case{"HelpOfRun", {"run", "--help"}, 0, "--record FILE", ""},
        Case{"Version", {"--version"}, 0, "wordslice " WORDSLICE_VERSION, ""},
        Case{"HeadlessRun",
             {"--headless", "--store", ":memory:", "--assets", kAssets, "--scene", "Panel",
              "--frames", "5", "--seed", "18446744073709551615", "--mute", "--ads-fail",
              "--sign-in-fails"},
             0,
             "",
             ""},
        // The settings a script takes are options too: scenes beside the assets, the screen.
        Case{"ScriptSettingsOnTheCommandLine",
             {"--headless", "--store", ":memory:", "--scenes", kScenes, "--scene", "Panel",
              "--screen", "1080", "1920", "--frames", "2"},
             0,
             "",
             ""},
        Case{"UnknownFlag",
             {"--bogus"},
             2,
             "",
             "wordslice: The following argument was not expected: --bogus\n"
             "Run 'wordslice --help' for the options.\n"},
        Case{"NegativeSeed",
             {"--headless", "--seed", "-1"},
             2,
             "",
             "wordslice: --seed: expected a whole number from 0 to 18446744073709551615, "
             "found \"-1\""},
        Case{"SeedTooLarge", {"--seed", "18446744073709551616"}, 2, "", "--seed: expected"},
        Case{"SeedNotANumber", {"--seed", "7x"}, 2, "", "found \"7x\""},
        Case{"ZeroFrames",
             {"--headless", "--frames", "0"},
             2,
             "",
             "--frames: expected a whole number from 1 to 9223372036854775807, found \"0\""},
        Case{"FramesWithoutValue", {"--headless", "--frames"}, 2, "", "wordslice: --frames"},
        Case{"EmptyStore", {"--headless", "--store", ""}, 2, "", "--store: needs a file"},
        Case{"MissingAssets",
             {"--assets", "/no/such/folder"},
             2,
             "",
             "wordslice: /no/such/folder: no such assets folder\n"},
        Case{"ScreenNeedsTwoNumbers",
             {"--headless", "--screen", "540"},
             2,
             "",
             "wordslice: --screen"},
        Case{"ScreenNotANumber",
             {"--headless", "--screen", "540", "wide"},
             2,
             "",
             "wordslice: --screen height: expected a whole number of at least 1, found \"wide\""},
        Case{"MissingScene",
             {"--headless", "--store", ":memory:", "--assets", kAssets, "--scene", "Nope"},
             2,
             "",
             kNoScene.c_str()},
        Case{"GameFlagBeforeRun",
             {"--seed", "3", "run", "x.scn"},
             2,
             "",
             "wordslice: --seed sets up a game run, not 'run'"},
        Case{"GameFlagAfterRun", {"run", "x.scn", "--headless"}, 2, "", "not expected: --headless"},
        Case{"RunWithoutScript", {"run"}, 2, "", "wordslice: SCRIPT is required"},
        Case{"RunMissingScript",
             {"run", "/no/such.scn"},
             2,
             "",
             "/no/such.scn: cannot read the scenario file: no such file\n"},
        Case{"RunScenario", {"run", kPanel}, 0, " passed, 0 failed\n", ""},
        Case{"ReplayMissing",
             {"replay", "/no/such.rec"},
             2,
             "",
             "/no/such.rec: cannot read the recording: no such file\n"},
        Case{"RunAFolder", {"run", kScenes}, 2, "", kFolderScript.c_str()},
        Case{"ReplayAFolder", {"replay", kScenes}, 2, "", kFolderRecording.c_str()},
        Case{"TwoSubcommands", {"run", "a.scn", "replay", "b.rec"}, 2, "", "wordslice: "},
        Case{"BotPlaysAndSaysWhatItDid",
             {"bot", "--minutes", "0.1", "--seed", "2", "--headless"},
             0,
             "game time    6.00 s\n",
             ""},
        Case{"BotNeedsMinutesAboveZero",
             {"bot", "--minutes", "0"},
             2,
             "",
             "--minutes: expected a number of minutes above 0, found \"0\""},
        Case{"BotMinutesNotANumber", {"bot", "--minutes", "ten"}, 2, "", "found \"ten\""},
        Case{"BotHeadlessOrWindow", {"bot", "--headless", "--window"}, 2, "", "excludes"},
        Case{"BotScreenshotOrWindow",
             {"bot", "--window", "--screenshot", "shot.png"},
             2,
             "",
             "excludes"},
        Case{"GameFlagBeforeBot",
             {"--seed", "3", "bot"},
             2,
             "",
             "wordslice: --seed sets up a game run, not 'bot'"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// The assets folder holds nothing but one scene, whose Text component has a field the loader
// doesn't know. The whole of stderr is compared, so a second report of the same problem would fail
// the test as surely as a wrong one.
TEST(CommandLine, ABrokenSceneFileGetsItsOneMessage) {
  app_tests::TempFolder temp;
  temp.write("scenes/Broken.json",
             R"({"objects": [{"name": "Box", "components": [{"type": "Text", "size": 3}]}]})");
  const Result r = runWith(
      {"--headless", "--store", ":memory:", "--assets", temp.path.string(), "--scene", "Broken"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "wordslice: scene \"Broken\": " + (temp.path / "scenes/Broken.json").string() +
                       ": object \"Box\", field \"Text.size\": no such field\n");
}

// Sets one variable of the environment (unsets it, for null) for one test.
struct ScopedEnv {
  ScopedEnv(const char* variable, const char* value) : name(variable) {
    // The old value is copied into a string before the variable changes, because setenv and
    // unsetenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(variable)) saved = old;
    if (value)
      ::setenv(variable, value, 1);
    else
      ::unsetenv(variable);
  }
  // Runs on a failed ASSERT or an early return too, so later tests in the process see the
  // environment as it was.
  ~ScopedEnv() {
    if (saved)
      ::setenv(name.c_str(), saved->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  // A copy would restore the variable a second time, perhaps after someone else had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  std::string name;
  // Empty when the variable did not exist, which differs from existing with an empty value: the
  // first is unset again, the second is set back to "".
  std::optional<std::string> saved;
};

// Points the player's data folder somewhere else for one test.
struct DataHome : ScopedEnv {
  // Must be made before the run and outlive it. The program looks for its store below this folder,
  // at wordslice/store.db, as the tests that use it show.
  explicit DataHome(const std::filesystem::path& folder)
      : ScopedEnv("XDG_DATA_HOME", folder.c_str()) {}
};

// No display of any kind, as on a server or in a container.
struct NoDisplay {
  // The members are restored in reverse order when the object goes. SDL_VIDEODRIVER is unset as
  // well because WindowedTest sets it to dummy, a driver that works without a display and so would
  // hide that there is none.
  ScopedEnv x{"DISPLAY", nullptr};
  ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
  ScopedEnv driver{"SDL_VIDEODRIVER", nullptr};
};

// A store file holding a returning player's progress.
void writeProgress(const std::string& file) {
  // The game lives just as long as this function. While it is open it holds the store, and a run
  // on the same file would be turned away as a second copy.
  app::HostOptions o;
  o.store = file;
  o.echoLog = false;
  o.assets = kAssets;
  app::LocalGame game(o);
  game.store().setInt("BestScore", 12345);
  game.store().setInt("Coins", 7);
  game.store().setInt("Box", 1);
  game.store().setText("Wordz0", "tea");
  game.store().setText("Wordz1", "slice");
  // Matches the two words stored above. The run's report still says 0 words found, as it counts
  // those of the run and not those of the store.
  game.store().setInt("numberOfWords", 2);
}

// Plays the same three frames on three stores and compares the complete output, so the order of
// the lines counts too: the notice about the player's own store comes before the run's report, and
// the other two stores get no such notice.
TEST(CommandLine, AHeadlessRunSaysWhichStoreItPlaysOnAndWhatItDid) {
  app_tests::TempFolder temp;
  DataHome home(temp.path);
  const std::string own = (temp.path / "wordslice" / "store.db").string();
  const std::string named = (temp.path / "other.db").string();
  // The store's folder is made by hand, since writeProgress opens the file directly and not
  // through the program's search for its usual place.
  std::filesystem::create_directories(temp.path / "wordslice");
  writeProgress(own);
  writeProgress(named);
  // Three frames at 60 a second make 3 / 60 = 0.05 s.
  const std::string ran =
      "Ran 3 frames (0.05 s of game time) with nobody at the controls; it ended on the scene "
      "\"Panel\".\n";
  // The stored 12345 is shown with a thousands separator, and the three values are those
  // writeProgress put in, so this line also proves the run opened the intended file.
  const std::string progress = "Score 12,345, coins 7, boxes 1; 0 words found in this run.\n";
  struct StoreCase {
    const char* name;
    std::vector<std::string> store;  // the options that choose it
    std::string out;
  };
  const StoreCase cases[] = {
      {"the player's own",
       {},
       "This run plays on your own store, " + own +
           " (--store FILE for another, --store :memory: to keep nothing).\n" + ran +
           "Store: " + own + "\n" + progress},
      {"a named file", {"--store", named}, ran + "Store: " + named + "\n" + progress},
      {"memory",
       {"--store", ":memory:"},
       ran + "Store: :memory: (nothing is kept)\nScore 0, coins 0, boxes 0; 0 words found in this "
             "run.\n"},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--headless", "--assets", kAssets, "--scene",
                                     "Panel",      "--frames", "3"};
    args.insert(args.end(), c.store.begin(), c.store.end());
    const Result r = runWith(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

// A damaged store at the default place must not keep the player from playing: the run succeeds
// with a warning on stderr, and the old file is renamed rather than overwritten.
TEST(CommandLine, ADamagedStoreAtItsUsualPlaceIsToldAboutAndTheRunGoesOnWithAFreshOne) {
  app_tests::TempFolder temp;
  DataHome home(temp.path);
  temp.write("wordslice/store.db", "these are not the bytes of a database");
  const Result r =
      runWith({"--headless", "--assets", kAssets, "--scene", "Panel", "--frames", "3"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r.err;
  // Counts the files set aside, so that both losing the old bytes and keeping them twice would
  // show. The name is matched by its beginning because what follows it varies.
  int keptAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path / "wordslice"))
    if (entry.path().filename().string().starts_with("store.db.damaged-")) {
      ++keptAside;
      EXPECT_EQ(app_tests::TempFolder::read(entry.path()), "these are not the bytes of a database");
    }
  EXPECT_EQ(keptAside, 1);
}

// Unlike the default store, a file named with --store may be something else of the user's, so it
// is neither moved nor replaced and the run stops with 2.
TEST(CommandLine, ANamedFileThatIsNotAStoreIsRefusedAndLeftAsItIs) {
  app_tests::TempFolder temp;
  const auto file = temp.write("notes.txt", "my shopping list");
  // Sets a known mode first, so the check at the end doesn't depend on the umask of whoever runs
  // the tests.
  std::filesystem::permissions(file, std::filesystem::perms(0644));
  const Result r = runWith({"--headless", "--store", file.string(), "--assets", kAssets, "--scene",
                            "Panel", "--frames", "3"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "wordslice: store: " + file.string() +
                       " is not a wordslice store and was left as it is (file is not a "
                       "database).\n");
  EXPECT_EQ(app_tests::TempFolder::read(file), "my shopping list");
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0644));
  // Lists the whole folder: a renamed copy, or a side file that opening a database can leave,
  // would appear as a second name.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temp.path))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
}

TEST(CommandLine, ASecondCopyOnTheSameStoreSaysSoAndExits2) {
  app_tests::TempFolder temp;
  const std::string store = (temp.path / "store.db").string();
  app::HostOptions first;
  first.store = store;
  first.echoLog = false;
  first.assets = kAssets;
  // Has to stay alive across runWith, since it is what holds the store. Both games are in one
  // process here, so the refusal must work within a process and not just between two.
  app::LocalGame running(first);
  const Result r = runWith(
      {"--headless", "--store", store, "--assets", kAssets, "--scene", "Panel", "--frames", "3"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "wordslice: store: wordslice is already running with the store " + store +
                       "; close that copy first.\n");
}

// Big-endian width and height from a PNG's header, or {0, 0} when it is not a PNG.
std::pair<int, int> pngSize(const std::string& bytes) {
  // A PNG has an 8-byte signature, then the length and type of its header chunk in 4 bytes each,
  // so the width is at 16, the height at 20, and 24 bytes are needed to read both. The size is
  // tested first to keep the reads in bounds.
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    int v = 0;
    // The cast matters where char is signed. A height of 960 ends in the bytes 3 and 192: 3 * 256
    // + 192 = 960, but 192 read as -64 would give 704.
    for (std::size_t i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

// SDL's dummy drivers let a windowed run go ahead on a machine with no screen or sound card. A
// test that wants no display at all makes a NoDisplay in its body, which is after SetUp and so
// takes the driver away again.
struct WindowedTest : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Has no --headless, so these arguments ask for a window unless a test appends --screenshot.
  const std::vector<std::string> common = {"--store", ":memory:", "--assets", kAssets, "--scene",
                                           "Panel",   "--frames", "2",        "--mute"};
  app_tests::TempFolder temp;
};

// What a windowed run that cannot have its window says instead, after its reason.
const std::string kInstead =
    "Without a window, 'wordslice bot' lets the computer play and "
    "says what it found, --headless runs the game with nobody at the controls, and --screenshot "
    "FILE saves a picture of a frame.\n";

TEST_F(WindowedTest, AWindowedRunPlaysItsFramesOrSaysWhyItCannot) {
  const Result r = runWith(common);
  // Whether a window can open depends on the build and the machine, so the test asks the same
  // question and checks the matching outcome instead of being skipped.
  if (auto why = app::whyNoWindow()) {
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "wordslice: no window can open: " + *why + ".\n" + kInstead);
  } else {
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "") << "a windowed run shows what it does";
  }
}

TEST_F(WindowedTest, WithoutADisplayAWindowedRunSaysWhatToDoInsteadOfPlayingUnseen) {
  const NoDisplay none;
  const Result r = runWith(common);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  // With a start position of 0, rfind looks at the beginning alone and so tests for a prefix. The
  // reason in the middle is left open, and the advice is checked at the end.
  EXPECT_EQ(r.err.rfind("wordslice: no window can open: ", 0), 0u) << r.err;
  EXPECT_TRUE(r.err.ends_with(kInstead)) << r.err;
}

TEST_F(WindowedTest, AScreenshotNeedsNoDisplayAndSaysWhatItSaved) {
  const NoDisplay none;
  const auto shot = temp.path / "shot.png";
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--screenshot", shot.string()});
  // Everything written to the process's stderr, the libraries' own warnings and the game's log
  // included.
  ::testing::internal::CaptureStderr();
  const Result r = runWith(args);
  // Different from r.err, which holds what the program wrote to the stream it was given. The
  // capture is closed straight after the run, ahead of both branches, so that neither leaves it
  // open.
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  if (auto why = app::whyNoScreenshots()) {
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "wordslice: --screenshot: " + *why + "\n");
    // A refused screenshot must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(shot));
  } else {
    EXPECT_EQ(r.code, 0) << r.err;
    // No --screen is given, so this is the default size of the picture.
    EXPECT_EQ(pngSize(app_tests::TempFolder::read(shot)), std::make_pair(540, 960));
    // Frame 2 at 60 a second is 2 / 60 = 0.033 s, printed as 0.03.
    EXPECT_EQ(r.out, "Saved " + shot.string() +
                         ": frame 2 (0.03 s of game time), on the scene \"Panel\".\n"
                         "Store: :memory: (nothing is kept)\n"
                         "Score 0, coins 0, boxes 0; 0 words found in this run.\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(stderrText, "") << "nothing of a window, nor of a display looked for";
  }
}

// The bot's last frame is the field in play, and needs no display either.
TEST_F(WindowedTest, TheBotSavesAPictureOfTheFrameItStoppedOn) {
  const NoDisplay none;
  const auto shot = temp.path / "bot.png";
  ::testing::internal::CaptureStderr();
  const Result r =
      runWith({"bot", "--minutes", "0.2", "--seed", "3", "--screenshot", shot.string()});
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  if (auto why = app::whyNoScreenshots()) {
    EXPECT_EQ(r.code, 2);
    // The prefix names the subcommand here, where the plain game run says just "wordslice:".
    EXPECT_EQ(r.err, "wordslice bot: --screenshot: " + *why + "\n");
    return;
  }
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pngSize(app_tests::TempFolder::read(shot)), std::make_pair(540, 960));
  // 0.2 minutes are 12 seconds of game time.
  EXPECT_NE(r.out.find("game time    12.00 s\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("Saved " + shot.string() +
                              ": the frame it stopped on, on the scene \"Start\".\n"))
      << r.out;
  EXPECT_EQ(stderrText, "");
}

TEST_F(WindowedTest, AScreenshotThatCannotBeWrittenSaysSo) {
  // Without screenshots the run would stop earlier, for another reason, and the path would not be
  // tried.
  if (app::whyNoScreenshots()) GTEST_SKIP() << "this build takes no screenshots";
  std::vector<std::string> args = common;
  args.insert(args.end(), {"--screenshot", "/no/such/folder/shot.png"});
  const Result r = runWith(args);
  EXPECT_EQ(r.code, 2);
  // Just the beginning is compared, up to the path; the reason that follows is not pinned down.
  EXPECT_EQ(r.err.rfind("wordslice: --screenshot /no/such/folder/shot.png: ", 0), 0u) << r.err;
}

TEST(CommandLine, RunRecordsAndReplayPlaysTheRecordingAgain) {
  app_tests::TempFolder temp;
  const std::string recording = (temp.path / "panel.rec").string();
  const Result recorded = runWith({"run", "--record", recording, kPanel});
  // Stops here on failure, because a replay without a good recording would add a second,
  // misleading error.
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  const Result replayed = runWith({"replay", recording});
  EXPECT_EQ(replayed.code, 0) << replayed.err;
  // An exit code of 0 is not enough: the output must also say that the replay arrived where the
  // recorded run did.
  EXPECT_NE(replayed.out.find("the same end as recorded"), std::string::npos) << replayed.out;
}

}  // namespace
