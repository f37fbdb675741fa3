/*
 * Flattens a world into plain strings, flags and counts, and words the differences between two
 * such copies. Snapshot::of goes through the world's objects once, and differences then works on
 * the copied values alone, without the world. Labels and roots are compared by position, so their
 * order matters, while tags are matched by name.
 */
#include "app/scenario/snapshot.h"

#include <algorithm>

#include "app/scenario/script_words.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"

namespace app {

std::string pathOf(const engine::Object& object) {
  std::string path = object.name();
  for (const engine::Object* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

Snapshot Snapshot::of(const engine::World& world) {
  Snapshot s;
  s.scene = world.sceneName();
  for (const engine::Object* o : world.objects()) {
    // An object with two Text components gives two labels with the same path.
    for (const auto& component : o->components())
      if (const auto* text = dynamic_cast<const engine::Text*>(component.get()))
        s.labels.push_back({pathOf(*o), text->getText(), o->activeInHierarchy()});
    if (!o->parent()) s.roots.push_back({o->name(), o->activeSelf()});
    // A tag gets an entry only once an active object carries it, so no stored count is 0.
    if (o->activeInHierarchy() && o->tag() != "Untagged") ++s.tags[o->tag()];
  }
  return s;
}

std::vector<std::string> Snapshot::differences(const Snapshot& other) const {
  std::vector<std::string> out;
  if (scene != other.scene)
    out.push_back("scene: " + quoteText(scene) + " then " + quoteText(other.scene));

  auto labelText = [](const Label& l) {
    return quoteText(l.text) + (l.active ? "" : " (inactive)");
  };
  // Labels are paired by index: one added near the front shifts those after it, and each shifted
  // pair whose paths differ is reported.
  const std::size_t common = std::min(labels.size(), other.labels.size());
  for (std::size_t i = 0; i < common; ++i) {
    const Label& a = labels[i];
    const Label& b = other.labels[i];
    if (a.path != b.path)
      out.push_back("label " + std::to_string(i + 1) + ": " + a.path + " then " + b.path);
    else if (a != b)
      out.push_back("label " + a.path + ": " + labelText(a) + " then " + labelText(b));
  }
  if (labels.size() != other.labels.size())
    out.push_back("labels: " + std::to_string(labels.size()) + " then " +
                  std::to_string(other.labels.size()));

  // Only the first differing pair is told, as one extra root would shift all that follow.
  if (roots != other.roots) {
    const std::size_t n = std::min(roots.size(), other.roots.size());
    bool told = false;
    for (std::size_t i = 0; i < n && !told; ++i) {
      if (roots[i] == other.roots[i]) continue;
      out.push_back("root " + std::to_string(i + 1) + ": " + roots[i].name +
                    (roots[i].active ? " active" : " inactive") + " then " + other.roots[i].name +
                    (other.roots[i].active ? " active" : " inactive"));
      told = true;
    }
    // Here the shared part is alike, so the lengths must differ: "roots: 3 then 5".
    if (!told)
      out.push_back("roots: " + std::to_string(roots.size()) + " then " +
                    std::to_string(other.roots.size()));
  }

  // Merges both sides by tag; a tag missing on one side keeps the 0 its pair starts with, giving
  // "tag Coin: 2 then 0".
  std::map<std::string, std::pair<int, int>> counts;
  for (const auto& [tag, n] : tags) counts[tag].first = n;
  for (const auto& [tag, n] : other.tags) counts[tag].second = n;
  for (const auto& [tag, n] : counts)
    if (n.first != n.second)
      out.push_back("tag " + tag + ": " + std::to_string(n.first) + " then " +
                    std::to_string(n.second));
  return out;
}

}  // namespace app
