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

// The game's music: quiet loops of a few bars, made the same way. Unlike a clip, a loop does
// not start or end in silence: its last sample runs on into its first, so that played over
// and over it has no seam (a note still ringing at the end goes on at the start). Its peak
// stays well under the clips', so that music never covers the game's own sounds.
//   music_menu   a slow, calm arpeggio over soft chords, for the menus
//   music_play   a livelier pulse under a bright arpeggio, for the field in play
// Nothing for any other name or a rate that is not positive.
std::vector<float> synthesizeMusic(std::string_view loop, int sampleRate);

// The names above, in that order.
const std::vector<std::string>& musicNames();

}  // namespace game
