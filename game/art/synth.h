#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace game {

// The game's sound clips, made from a few lines of arithmetic instead of shipped files: mono
// samples in [-1, 1] at the given rate, each starting and ending in silence. The same name
// and rate always give the same samples. A scene names them as a sound clip:
//   right   a bright rising two-note chime (a word that counts)
//   wrong   a short low buzz (a word that does not)
//   cut     a quick airy swish (the blade cuts a tile)
//   coin    a high bell-like ding (a coin drops)
//   catch   a soft low thud (the box catches a tile)
// Nothing (an empty list) for any other name or a rate that is not positive.
std::vector<float> synthesize(std::string_view clip, int sampleRate);

// The names above, in that order.
const std::vector<std::string>& clipNames();

}  // namespace game
