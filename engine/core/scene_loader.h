#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Registry;
class World;

// A scene file that cannot be used: one message naming the file, the object and the field.
class SceneError : public std::runtime_error {
 public:
  explicit SceneError(const std::string& what) : std::runtime_error(what) {}
};

// A scene file read and checked, ready to be built into a world. Parsing creates the
// components and sets their fields, so every mistake is found before the current scene is
// touched.
struct ObjectSpec {
  std::string name;
  std::string path;
  std::string tag = "Untagged";
  bool active = true;
  int layer = 0;
  Vec3 position{};
  Vec3 rotation{};  // Euler angles in degrees
  Vec3 scale{1, 1, 1};
  std::vector<std::unique_ptr<Component>> components;
  std::vector<ObjectSpec> children;
};

struct SceneDescription {
  std::string file;
  std::vector<ObjectSpec> objects;
  std::vector<ObjectSpec> templates;
  // A reference field and the object it names, filled in when the scene is built.
  struct PendingRef {
    Ref* slot;
    const ObjectSpec* target;
  };
  std::vector<PendingRef> refs;
};

// Asked between objects while a scene is read and built: true ends the load early (a signal
// asked the program to stop). Empty: the load always runs to its end.
using StopCheck = std::function<bool()>;

// Throws SceneError for a file it cannot use, and for a load stopped by `stop` (before any
// object is made). Its cost grows with the text's length and nothing else.
SceneDescription parseScene(std::string_view text, const std::string& file,
                            const Registry& registry, const StopCheck& stop = {});

// Creates the scene's objects in file order, fills in the references, then runs the load and
// enable steps of each active root's hierarchy in turn. Returns false when `stop` ended it
// between two root objects: then nothing of the scene has run a step, and the caller removes
// what was made.
bool buildScene(World& world, SceneDescription scene, const StopCheck& stop = {});

}  // namespace engine
