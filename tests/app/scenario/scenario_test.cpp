/*
 * Checks how the text of a scenario becomes settings and steps, and what its author reads when a
 * line is wrong. Most cases go through errorOf, which parses a string under the made-up name s.scn
 * and returns the error text. One test runs a real file through runScenarioFile to show that a
 * script with errors starts no game, and the rest look at the fields of the parsed Scenario.
 * Problems are collected instead of ending at the first, so each message carries its own file,
 * line number and line break.
 */
#include "app/scenario/scenario.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "tests/app/temp_folder.h"

namespace {

using Kind = app::Scenario::Step::Kind;

// A script that parses gives "(parsed)", which equals no error message, so a line wrongly accepted
// fails with a readable difference. An exception of another type is not caught and fails the test
// by itself.
std::string errorOf(const std::string& script) {
  try {
    app::Scenario::parse(script, "s.scn");
  } catch (const app::ScenarioError& e) {
    return e.what();
  }
  return "(parsed)";
}

// One line of script and its complaint. The file and line prefix and the closing line break are
// left out because the test adds the same ones to each case.
struct Malformed {
  const char* line;
  const char* message;  // after "s.scn:1: "
  // GoogleTest prints a parameter through this operator, so a failure shows the script line
  // instead of the raw bytes of the struct.
  friend std::ostream& operator<<(std::ostream& os, const Malformed& m) { return os << m.line; }
};

class MalformedLineTest : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedLineTest, IsReportedWithFileAndLine) {
  // Compares the whole text, so a line that draws two complaints fails even if the first is right.
  // The lines have no line break at the end, so the last line of a file must be read without one.
  EXPECT_EQ(errorOf(GetParam().line), std::string("s.scn:1: ") + GetParam().message + "\n");
}

// Limits are tried just outside: 1000001 frames, 10000.5 seconds, and 3000000000 where a 32-bit
// number ends at 2147483647. Far larger values must get the same message and not overflow into the
// range. A drag over 1 frame is refused because the press and the release take a frame each. An
// empty quoted text counts as a word, so type "" has a different message from a bare type. In
// UTF-8 the byte ff doesn't occur, and c3 begins a two-byte character that the closing quote cuts
// short.
INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedLineTest,
    ::testing::Values(
        Malformed{"frobnicate 3", "unknown command \"frobnicate\""},
        Malformed{"seed -4",
                  "seed: expected a whole number from 0 to 18446744073709551615, "
                  "found \"-4\""},
        Malformed{"seed", "expected \"seed N\""}, Malformed{"store", "expected \"store FILE\""},
        Malformed{"store \"\"", "store: needs a file or :memory:"},
        Malformed{"seed 1 2", "expected \"seed N\""},
        Malformed{"screen 540", "expected \"screen WIDTH HEIGHT\""},
        Malformed{"wait 3 apples",
                  "expected \"wait N frames\" or \"wait SECONDSs\", found "
                  "\"apples\""},
        Malformed{"wait 0 frames",
                  "frames: expected a whole number from 1 to 1000000, found \"0\""},
        Malformed{"wait 2 frame",
                  "expected \"wait N frames\" or \"wait SECONDSs\", found "
                  "\"frame\""},
        Malformed{"wait xs", "wait: expected a number, found \"x\""},
        Malformed{"wait -1s", "wait: expected a number of seconds above 0 and at most 10000"},
        Malformed{"wait 1e300s", "wait: expected a number of seconds above 0 and at most 10000"},
        Malformed{"wait 10000.5s", "wait: expected a number of seconds above 0 and at most 10000"},
        Malformed{"frames 9223372036854775807",
                  "frames: expected a whole number from 1 to 1000000, found "
                  "\"9223372036854775807\""},
        Malformed{"frames 1000001",
                  "frames: expected a whole number from 1 to 1000000, found \"1000001\""},
        Malformed{"wait 99999999999 frames",
                  "frames: expected a whole number from 1 to 1000000, found \"99999999999\""},
        Malformed{"drag 1 2 3 4 over 5000000 frames",
                  "frames: expected a whole number from 1 to 1000000, found \"5000000\""},
        Malformed{"down 3", "expected \"down X Y\""},
        Malformed{"move 3 y", "y: expected a number, found \"y\""},
        Malformed{"up world 1 2", "expected \"up world X Y Z\""},
        Malformed{"drag 1 2 3 4 over 1 frame",
                  "drag: takes at least 2 frames (a press and a "
                  "release)"},
        Malformed{"drag 1 2 3 4 in 5 frames", "expected \"drag X1 Y1 X2 Y2 over N frames\""},
        Malformed{"key space",
                  "key: expected enter, escape, f11, up, down, pageup, pagedown, home, end, "
                  "minus, plus, m, l, backspace or delete, found \"space\""},
        Malformed{"type", "expected \"type \"TEXT\"\""},
        Malformed{"type a b", "expected \"type \"TEXT\"\""},
        Malformed{"type \"\"", "type: expected a text to type, found \"\""},
        Malformed{"type \"a\xff\"", "type: the text is not UTF-8"},
        Malformed{"type \"\xc3\"", "type: the text is not UTF-8"},
        Malformed{"type \"a\tb\"", "type: a control character is a key, not text (\"key enter\")"},
        Malformed{"scroll", "expected \"scroll NOTCHES\""},
        Malformed{"scroll up", "notches: expected a number, found \"up\""},
        Malformed{"scroll 1 2", "expected \"scroll NOTCHES\""},
        Malformed{"click", "expected \"click NAME-OR-PATH\""},
        Malformed{"ad open", "ad: expected close or follow, found \"open\""},
        Malformed{"focus away", "focus: expected lost or gained, found \"away\""},
        Malformed{"focus", "expected \"focus lost|gained\""},
        Malformed{"restart now", "expected \"restart\""},
        Malformed{"set int Coins many",
                  "set int: expected a 32-bit whole number, found "
                  "\"many\""},
        Malformed{"set int Coins 3000000000",
                  "set int: expected a 32-bit whole number, found "
                  "\"3000000000\""},
        Malformed{"expect",
                  "expect: expected int, text, label, active, exists, count, log, "
                  "no-log, scene, interstitial, signed-in, opened, clipboard, screen, "
                  "screen-line or music, found \"\""},
        Malformed{"expect music", "expected \"expect music NAME|none\""},
        Malformed{"expect int Coins = 3",
                  "expected a comparison (==, !=, <, <=, > or >=), "
                  "found \"=\""},
        Malformed{"expect label A < \"x\"",
                  "expected a comparison (==, != or contains), found "
                  "\"<\""},
        Malformed{"expect int Coins contains 3",
                  "expected a comparison (==, !=, <, <=, > or "
                  ">=), found \"contains\""},
        Malformed{"expect active Menu yes",
                  "expect active: expected true or false, found "
                  "\"yes\""},
        Malformed{"expect count letter == 3", "expected \"expect count tag TAG OP NUMBER\""},
        Malformed{"expect log", "expected \"expect log \"TEXT\"\""},
        Malformed{"dump now", "expected \"dump\""},
        Malformed{"expect text Name == \"cat", "a quoted text is not closed"},
        Malformed{"expect text Name == \"c\\at\"", "unknown escape \\a in a quoted text"},
        Malformed{"click Pl\"ay", "a quote in the middle of a word"},
        Malformed{"\"seed\" 3", "a line must start with a command, not a quoted text"}));

TEST(Scenario, EveryMalformedLineIsListedAndNothingRuns) {
  app_tests::TempFolder temp;
  const auto script = temp.write("bad.scn",
                                 "seed 7\n"
                                 "scene Start\n"
                                 "# a comment, then a blank line\n"
                                 "\n"
                                 "wait 3 frames\n"
                                 "seed 8\n"
                                 "click Play\n"
                                 "expect int Coins == ten\n");
  // The prepare hook receives the game before it plays, so the flag staying false shows that the
  // valid lines ahead of the errors were not run either.
  bool started = false;
  app::RunSetup setup;
  setup.prepare = [&](app::LocalGame&) { started = true; };
  std::ostringstream out, err;
  EXPECT_EQ(app::runScenarioFile(script, setup, out, err), 2);
  EXPECT_FALSE(started);
  const std::string file = script.string();
  EXPECT_EQ(err.str(), file +
                           ":6: \"seed\" sets up the run and must come before line 5, the "
                           "first step\n" +
                           file +
                           ":8: expect int: expected a 32-bit whole number, found "
                           "\"ten\"\n");
  EXPECT_EQ(out.str(), "");
}

TEST(Scenario, ASettingGivenTwiceNamesTheFirstLine) {
  EXPECT_EQ(errorOf("scene A\n\nscene B\n"), "s.scn:3: \"scene\" was already given at line 1\n");
}

// Fifteen lines: seven settings, then eight steps. The path given to parse need not exist; it
// serves as the base for relative names.
TEST(Scenario, ReadsSettingsAndStepsWithCommentsQuotesAndWorldPoints) {
  const app::Scenario s = app::Scenario::parse(
      "seed 18446744073709551615   # the largest\n"
      "store progress.db\n"
      "scenes scenes\n"
      "scene Start\n"
      "screen 1080 1920\n"
      "ads-fail\n"
      "sign-in-fails\n"
      "wait 2.5s\n"
      "wait 1 frame\n"
      "frames 4\n"
      "down world 0 2 0.5\n"
      "drag world 0 0 0 1 1 1 over 3 frames\n"
      "click \"Canvas/Play Button\"   # a name with a blank\n"
      "expect text Name == \"say \\\"hi\\\" # not a comment\"\n"
      "dump\n",
      "/tmp/sc/s.scn");
  // The largest unsigned 64-bit value must come through exactly; reading it as signed or as a
  // double would change it.
  EXPECT_EQ(s.host.seed, 18446744073709551615u);
  // A relative name is taken from the script's folder, not from the directory the program runs in,
  // so progress.db ends up beside s.scn in /tmp/sc.
  EXPECT_EQ(s.host.store, "/tmp/sc/progress.db");
  EXPECT_EQ(s.host.scenes, "/tmp/sc/scenes");
  EXPECT_EQ(s.scene, "Start");
  EXPECT_EQ(s.sceneLine, 4);
  EXPECT_EQ(s.host.screen.x, 1080);
  EXPECT_TRUE(s.host.adsFail);
  EXPECT_TRUE(s.host.signInFails);
  // An ASSERT, because the lines below index the steps and would read past the end of a shorter
  // list.
  ASSERT_EQ(s.steps.size(), 8u);
  EXPECT_EQ(s.steps[0].kind, Kind::Seconds);
  EXPECT_DOUBLE_EQ(s.steps[0].seconds, 2.5);
  EXPECT_EQ(s.steps[0].line, 8);
  // "wait 1 frame" and "frames 4" both end up as a number of frames, and the singular is allowed
  // for 1.
  EXPECT_EQ(s.steps[1].frames, 1);
  EXPECT_EQ(s.steps[2].frames, 4);
  EXPECT_EQ(s.steps[3].kind, Kind::WorldPointer);
  // Exact comparison works because 0.5 has an exact binary form.
  EXPECT_EQ(s.steps[3].from.z, 0.5f);
  EXPECT_EQ(s.steps[4].kind, Kind::Drag);
  EXPECT_TRUE(s.steps[4].world);
  EXPECT_EQ(s.steps[4].to.y, 1);
  EXPECT_EQ(s.steps[4].frames, 3);
  // The quotes are gone, the blank inside them is kept, and the comment after them is dropped.
  EXPECT_EQ(s.steps[5].event.name, "Canvas/Play Button");
  // Inside quotes a # is ordinary text, and \" stands for a quote that doesn't end the text.
  EXPECT_EQ(s.steps[6].expectation.text, "say \"hi\" # not a comment");
  EXPECT_EQ(s.steps[7].kind, Kind::Dump);
}

// A script with a single step and no settings still runs, and it keeps nothing on disk. The name
// :memory: is left as it is and not joined to a folder as a relative file would be.
TEST(Scenario, DefaultsToTheSplashSceneOnAStoreInMemory) {
  const app::Scenario s = app::Scenario::parse("wait 1 frame\n", "s.scn");
  EXPECT_EQ(s.scene, "Splash");
  EXPECT_EQ(s.host.store, ":memory:");
  EXPECT_EQ(s.host.seed, 1u);
}

}  // namespace
