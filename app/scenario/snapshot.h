#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace app {

// What a player could read off the screen at one moment, in a form that can be printed and
// compared: the scene, every label, the root objects' active flags and the active objects
// per tag. Dumps print it; recordings keep the last one so a replay can show it ended alike.
struct Snapshot {
  struct Label {
    std::string path;
    std::string text;
    bool active = true;
    friend bool operator==(const Label&, const Label&) = default;
  };
  struct Root {
    std::string name;
    bool active = true;
    friend bool operator==(const Root&, const Root&) = default;
  };

  std::string scene;
  std::vector<Label> labels;        // every Text component, in creation order
  std::vector<Root> roots;          // creation order
  std::map<std::string, int> tags;  // active objects per tag, "Untagged" left out

  static Snapshot of(const engine::World& world);

  // The first lines that differ, worded "label Canvas/Word: "CAT" then "CAR"" with this
  // snapshot first; empty when the two are alike.
  std::vector<std::string> differences(const Snapshot& other) const;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// An object's path from its root: "Canvas/Menu/Play".
std::string pathOf(const engine::Object& object);

}  // namespace app
