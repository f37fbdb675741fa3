#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/scenario/script_words.h"

namespace app {

class LocalGame;

// One "expect ..." line of a scenario: a claim about the running game that is checked when
// the script reaches it.
struct Expectation {
  enum class Kind {
    Int,           // expect int KEY OP NUMBER          (a store value)
    Text,          // expect text KEY OP "TEXT"         (a store value)
    Label,         // expect label OBJECT OP "TEXT"     (the object's Text component)
    Active,        // expect active OBJECT true|false   (active in the hierarchy)
    Exists,        // expect exists OBJECT true|false
    CountTag,      // expect count tag TAG OP NUMBER    (active objects with the tag)
    Log,           // expect log "TEXT"                 (some log line contains it)
    NoLog,         // expect no-log "TEXT"              (no log line contains it)
    Scene,         // expect scene NAME
    Interstitial,  // expect interstitial true|false    (the advertisement covers the screen)
    SignedIn,      // expect signed-in true|false
    Clipboard,     // expect clipboard OP "TEXT": the last text copied
    Opened,        // expect opened "URL"               (the game asked to open it)
    Screen,        // expect screen leaderboard|achievements|none   (the game services' screen)
    ScreenLine,    // expect screen-line "TEXT"         (some line of that screen contains it)
    Music,         // expect music NAME|none            (the loop the game wants heard now)
  };
  // Numbers take all six comparisons; texts take ==, != and contains.
  enum class Op { Eq, Ne, Lt, Le, Gt, Ge, Contains };

  Kind kind = Kind::Int;
  std::string subject;  // the key, object, tag or text the claim is about
  Op op = Op::Eq;
  std::int64_t number = 0;
  std::string text;
  bool flag = false;

  // Reads the words of an "expect" line (the first word included); throws ScriptError.
  static Expectation parse(const std::vector<Word>& words);
  // The claim as the script put it, for messages: "int Coins == 10".
  std::string describe() const;
  // Nothing when the claim holds, otherwise what was found instead ("7", "no object named
  // \"Menu\"").
  std::optional<std::string> check(LocalGame& host) const;
};

}  // namespace app
