#pragma once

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

SceneDescription parseScene(std::string_view text, const std::string& file,
                            const Registry& registry);

// Creates the scene's objects in file order, fills in the references, then runs the load and
// enable steps of each active root's hierarchy in turn.
void buildScene(World& world, SceneDescription scene);

}  // namespace engine
