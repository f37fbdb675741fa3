#pragma once

#include <string_view>
#include <vector>

namespace frontend {

// The game's sound clips, made from a few lines of arithmetic instead of shipped files: mono
// samples in [-1, 1] at the given rate, each starting and ending in silence. The same name
// and rate always give the same samples.
//   right   a bright rising two-note chime (a word that counts)
//   wrong   a short low buzz (a word that does not)
//   cut     a quick airy swish (the blade cuts a tile)
//   coin    a high bell-like ding (a coin drops)
//   catch   a soft low thud (the box catches a tile)
// Nothing (an empty list) for any other name.
std::vector<float> synthesize(std::string_view clip, int sampleRate);

}  // namespace frontend
