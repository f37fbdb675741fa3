#include <sstream>
#include <string_view>

#include "app/scenario/recording.h"
#include "app/scenario/scenario.h"
#include "fuzz/fuzz_targets.h"

namespace fuzz {

int script(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    (void)app::Scenario::parse(text, "/fuzz/input.scn");
  } catch (const app::ScenarioError&) {
    // A refused script: one message per bad line.
  }
  try {
    const app::Recording recording = app::Recording::parse(text, "/fuzz/input.rec");
    // What was read writes out again.
    std::ostringstream out;
    recording.write(out);
  } catch (const app::ScenarioError&) {
  }
  return 0;
}

}  // namespace fuzz

WORDSLICE_FUZZ_ENTRY(fuzz::script)
