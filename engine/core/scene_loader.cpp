/*
 * Turns a scene's JSON text into live objects in two stages. parseScene fills a tree of specs,
 * with components already created and their fields set through reflect(), and then matches
 * recorded references to specs; a mistake found there throws before the world is touched.
 * buildScene makes the objects, moves the components onto them, writes the references and only
 * then awakens the roots. References travel between the stages as raw addresses of component
 * fields and specs, so neither may move once its address is recorded.
 */
#include "engine/core/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {

namespace {

using nlohmann::json;

// How deep the objects of a scene may nest (a root is level 1), and how deep its JSON text may
// nest at all (an object's children take two levels each: the list and the object).
constexpr int kMaxObjectDepth = 64;
// An object at level n sits at text depth 2n + 1, so level 64 sits at 129. The limit of 3 * 64 +
// 16 = 208 leaves room below that for components and their values.
constexpr int kMaxJsonDepth = 3 * kMaxObjectDepth + 16;

// How deep the text's lists and objects nest, strings skipped. Only a bound: a text that is not
// JSON at all is the parser's to report.
int nestingOf(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that an escaped quote does not end the string and expose
        // its brackets to the count.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The opening bracket itself counts: [[1]] gives 2.
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Where a mistake is: file, object and field, for the one message a broken file gets.
struct Where {
  // A reference, so a Where must not outlive the file name given to parseScene.
  const std::string& file;
  std::string object;
  std::string field;

  // Empty parts are left out. With all of them set the message reads like: a.json: object
  // "Room/Lamp", field "scale": expected [x, y, z].
  [[noreturn]] void fail(const std::string& problem) const {
    std::string msg = file;
    if (!object.empty()) msg += ": object \"" + object + "\"";
    if (!field.empty()) msg += ", field \"" + field + "\"";
    throw SceneError(msg + ": " + problem);
  }
};

std::string typeOf(const json& j) {
  return j.type_name();
}

float toFloat(const json& j, const Where& w) {
  if (!j.is_number()) w.fail("expected a number, found " + typeOf(j));
  // Read as a double first, because converting a double beyond the float range is undefined. The
  // negated comparison below would turn away a NaN as well.
  const auto wide = j.get<double>();
  // A double beyond the float range has no float to become.
  if (!(std::fabs(wide) <= static_cast<double>(std::numeric_limits<float>::max())))
    w.fail("the number " + j.dump() + " is beyond the range of a number here");
  return static_cast<float>(wide);
}

// A whole number of the 32-bit range, or the failure. Numbers above the largest 64-bit signed
// value come as unsigned ones and are out of range too.
std::int32_t toInt32(const json& j, const Where& w) {
  // A number written as 3.0 is a floating-point one to the parser and fails here.
  if (!j.is_number_integer()) w.fail("expected a whole number, found " + typeOf(j));
  // Unsigned values are checked before the signed read below, where 18446744073709551615 would
  // turn into -1 and pass.
  if (j.is_number_unsigned() &&
      j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
    w.fail("the number is out of the 32-bit range");
  const auto wide = j.get<std::int64_t>();
  if (wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max())
    w.fail("the number is out of the 32-bit range");
  return static_cast<std::int32_t>(wide);
}

Vec3 toVec3(const json& j, const Where& w) {
  if (!j.is_array() || j.size() != 3) w.fail("expected [x, y, z]");
  return {toFloat(j[0], w), toFloat(j[1], w), toFloat(j[2], w)};
}

Color toColor(const json& j, const Where& w) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    // The sizes count the '#'. Checking the digits first keeps stoi from throwing on other letters
    // or accepting a sign or a space.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      auto channel = [&](std::size_t at) {
        return static_cast<float>(std::stoi(s.substr(at, 2), nullptr, 16)) / 255.0f;
      };
      // Each channel is two digits at a fixed offset: "#ff8000" gives 255/255 = 1, 128/255 = about
      // 0.502 and 0, with alpha 1 because there is no fourth pair.
      return {channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f};
    }
    w.fail("expected a colour as \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a], found \"" + s + "\"");
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    w.fail("expected [r, g, b] or [r, g, b, a]");
  // List values are taken as they stand, without clamping to 0..1.
  return {toFloat(j[0], w), toFloat(j[1], w), toFloat(j[2], w),
          j.size() == 4 ? toFloat(j[3], w) : 1.0f};
}

// Declared ahead because the two types need each other: Parser creates a FieldLoader per
// component, and the loader's reference overloads, defined after Parser, append to its unresolved
// list.
struct Parser;

// Sets a component's fields from its JSON object, and records reference fields to fill in
// once every object of the file is known.
class FieldLoader : public Reflector {
 public:
  FieldLoader(Parser& parser, const json& fields, Where where)
      : parser_(parser), fields_(fields), where_(std::move(where)) {}

  // As in the other overloads, an absent key leaves the value untouched, so the component's own
  // default stands.
  void field(std::string_view name, bool& v) override {
    if (const json* j = take(name)) {
      if (!j->is_boolean()) at(name).fail("expected true or false, found " + typeOf(*j));
      v = j->get<bool>();
    }
  }
  void field(std::string_view name, std::int32_t& v) override {
    if (const json* j = take(name)) v = toInt32(*j, at(name));
  }
  void field(std::string_view name, float& v) override {
    if (const json* j = take(name)) v = toFloat(*j, at(name));
  }
  void field(std::string_view name, std::string& v) override {
    if (const json* j = take(name)) {
      if (!j->is_string()) at(name).fail("expected a text, found " + typeOf(*j));
      v = j->get<std::string>();
    }
  }
  void field(std::string_view name, Vec2& v) override {
    if (const json* j = take(name)) {
      if (!j->is_array() || j->size() != 2) at(name).fail("expected [x, y]");
      v = {toFloat((*j)[0], at(name)), toFloat((*j)[1], at(name))};
    }
  }
  void field(std::string_view name, Vec3& v) override {
    if (const json* j = take(name)) v = toVec3(*j, at(name));
  }
  void field(std::string_view name, Color& v) override {
    if (const json* j = take(name)) v = toColor(*j, at(name));
  }
  void field(std::string_view name, std::vector<Color>& v) override {
    if (const json* j = take(name)) {
      if (!j->is_array()) at(name).fail("expected a list of colours, found " + typeOf(*j));
      std::vector<Color> colours;
      colours.reserve(j->size());
      for (std::size_t i = 0; i < j->size(); ++i) {
        // Each element gets its own place in messages: the third colour's field ends in "[2]".
        Where element = at(name);
        element.field += "[" + std::to_string(i) + "]";
        colours.push_back(toColor((*j)[i], element));
      }
      v = std::move(colours);
    }
  }
  void field(std::string_view name, Ref& v) override;
  void field(std::string_view name, std::vector<Ref>& v) override;
  void field(std::string_view name, std::vector<std::string>& v) override {
    if (const json* j = take(name)) {
      if (!j->is_array()) at(name).fail("expected a list of texts");
      // A list in the file replaces the component's default list instead of adding to it.
      v.clear();
      for (const json& e : *j) {
        if (!e.is_string()) at(name).fail("expected a list of texts, found " + typeOf(e));
        v.push_back(e.get<std::string>());
      }
    }
  }
  void field(std::string_view name, std::vector<Binding>& v) override;
  void choice(std::string_view name, std::string& v,
              std::span<const std::string_view> words) override {
    if (const json* j = take(name)) {
      std::string allowed;
      for (std::string_view w : words) allowed += (allowed.empty() ? "" : ", ") + std::string(w);
      if (!j->is_string()) at(name).fail("expected one of " + allowed + ", found " + typeOf(*j));
      // The match is exact, upper and lower case included; the message lists the allowed words in
      // the order the component gave them.
      std::string word = j->get<std::string>();
      if (std::find(words.begin(), words.end(), word) == words.end())
        at(name).fail("\"" + word + "\" is not one of " + allowed);
      v = std::move(word);
    }
  }
  // Operations hold no data to load. Whether a binding's operation exists is checked in
  // Parser::resolve().
  void operation(std::string_view, const std::function<void()>&) override {}

  // Every key of the component's JSON must be a field it declared.
  void checkAllUsed() const {
    // Relies on take() having noted each key the component asked for, so it must run after
    // reflect(). "type" is exempt because parseComponent reads it itself.
    for (const auto& [key, value] : fields_.items())
      if (key != "type" && !used_.count(key)) at(key).fail("no such field");
  }

 private:
  // Finds a field's value and marks the key as used, even if the value then proves to be of the
  // wrong kind. The pointer leads into the parsed JSON, which outlives the loader.
  const json* take(std::string_view name) {
    const std::string key(name);
    auto it = fields_.find(key);
    if (it == fields_.end()) return nullptr;
    used_.insert(key);
    return &*it;
  }
  Where at(std::string_view field) const {
    Where w = where_;
    // The field part already holds the component's type name, so the result reads "Type.field".
    w.field += std::string(".") + std::string(field);
    return w;
  }

  Parser& parser_;
  const json& fields_;
  Where where_;
  std::set<std::string> used_;
};

// Reads the objects of one file into the scene. resolve() must come after the last parseObject,
// since a reference may name an object further down or in the other section.
struct Parser {
  const std::string& file;
  const Registry& registry;
  SceneDescription& scene;

  // Reference targets to resolve once every object is read.
  struct Unresolved {
    // Points into a component held by unique_ptr, so it stays valid while the vectors of specs
    // grow and move their elements.
    Ref* slot;
    std::string target;
    Where where;
    std::string operation;  // for a binding: the operation the target must offer
  };
  std::vector<Unresolved> unresolved;

  void parseObject(const json& j, ObjectSpec& spec, const std::string& parentPath, int depth = 0) {
    // Until the name is known, messages show "?" in its place, as in "Room/?".
    Where where{file, parentPath.empty() ? "?" : parentPath + "/?", ""};
    if (!j.is_object()) where.fail("expected an object description");
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
      where.fail("every object needs a \"name\" text");
    spec.name = name->get<std::string>();
    // '/' joins names into paths, so a name containing it could not be told from a path.
    if (spec.name.find('/') != std::string::npos) where.fail("a name cannot contain '/'");
    spec.path = parentPath.empty() ? spec.name : parentPath + "/" + spec.name;
    where.object = spec.path;

    // Apart from "name", read above, each key here has a branch in the loop below; a new key needs
    // both.
    static const std::set<std::string> kKeys = {"name",  "tag",        "active",
                                                "layer", "position",   "rotation",
                                                "scale", "components", "children"};
    // The JSON object keeps its keys sorted, so "children" is read before "components" whatever
    // the file's order, and the first mistake reported follows that order too.
    for (const auto& [key, value] : j.items()) {
      Where at = where;
      at.field = key;
      if (!kKeys.count(key)) at.fail("no such field");
      if (key == "tag") {
        if (!value.is_string()) at.fail("expected a text");
        spec.tag = value.get<std::string>();
      } else if (key == "active") {
        if (!value.is_boolean()) at.fail("expected true or false");
        spec.active = value.get<bool>();
      } else if (key == "layer") {
        spec.layer = toInt32(value, at);
      } else if (key == "position") {
        spec.position = toVec3(value, at);
      } else if (key == "rotation") {
        spec.rotation = toVec3(value, at);
      } else if (key == "scale") {
        spec.scale = toVec3(value, at);
      } else if (key == "components") {
        if (!value.is_array()) at.fail("expected a list of components");
        for (const json& c : value) parseComponent(c, spec, where);
      } else if (key == "children") {
        if (!value.is_array()) at.fail("expected a list of objects");
        // Depth counts from 0 at a root: an object at depth 63 is level 64, and any child of it
        // would be level 65. An empty list is still accepted there.
        if (depth + 1 >= kMaxObjectDepth && !value.empty())
          at.fail("objects are nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
        // Adding a child may move its earlier siblings. That is harmless here, because pointers to
        // specs are first taken in index().
        for (const json& c : value)
          parseObject(c, spec.children.emplace_back(), spec.path, depth + 1);
      }
    }
  }

  void parseComponent(const json& c, ObjectSpec& spec, const Where& where) {
    Where at = where;
    at.field = "components";
    if (!c.is_object()) at.fail("expected a component description");
    auto type = c.find("type");
    if (type == c.end() || !type->is_string()) at.fail("every component needs a \"type\" text");
    const std::string typeName = type->get<std::string>();
    at.field = typeName;
    // Null means the type name was never registered.
    auto component = registry.create(typeName);
    if (!component) at.fail("unknown class " + typeName);
    FieldLoader loader(*this, c, at);
    // A component that reads structured texts (animation clips) reports a bad one as a Fault.
    try {
      // The component names its fields and the loader writes straight into them. A SceneError
      // thrown by the loader is not a Fault, so it passes the handler with its more exact field
      // name.
      component->reflect(loader);
    } catch (const Fault& f) {
      at.fail(f.what());
    }
    loader.checkAllUsed();
    // Moving the pointer leaves the component where it is, as the recorded reference slots
    // require.
    spec.components.push_back(std::move(component));
  }

  using ByName = std::unordered_multimap<std::string_view, const ObjectSpec*>;
  using ByPath = std::unordered_map<std::string_view, const ObjectSpec*>;

  void index(const ObjectSpec& spec, ByName& byName, ByPath& byPath) {
    // The keys are views of the specs' own strings and the values are their addresses, so the
    // trees must be complete before indexing.
    byName.emplace(spec.name, &spec);
    // For a repeated path the first entry stays, and resolve() indexes objects before templates.
    byPath.emplace(spec.path, &spec);
    for (const ObjectSpec& c : spec.children) index(c, byName, byPath);
  }

  void resolve() {
    ByName byName;
    ByPath byPath;
    for (const ObjectSpec& s : scene.objects) index(s, byName, byPath);
    for (const ObjectSpec& s : scene.templates) index(s, byName, byPath);
    for (Unresolved& u : unresolved) {
      const ObjectSpec* target = nullptr;
      // Paths are tried before names, and a root's path is its bare name: with a root "Lamp" and a
      // child "Room/Lamp", the target "Lamp" means the root. A name that is no path must be unique
      // in the file.
      if (auto p = byPath.find(u.target); p != byPath.end()) {
        target = p->second;
      } else {
        const auto count = byName.count(u.target);
        if (count == 0) u.where.fail("no object named \"" + u.target + "\"");
        if (count > 1)
          u.where.fail("more than one object is named \"" + u.target + "\"; name it by its path");
        target = byName.find(u.target)->second;
      }
      // Plain references carry an empty operation and skip this check.
      if (!u.operation.empty()) {
        bool offered = false;
        for (const auto& comp : target->components) {
          // Runs through a component's reflect() just to hear the names of its operations; none of
          // them is called. One component of the target offering the operation is enough.
          struct Finder : ReflectorBase {
            std::string_view wanted;
            bool found = false;
            void operation(std::string_view n, const std::function<void()>&) override {
              found = found || n == wanted;
            }
          } finder;
          finder.wanted = u.operation;
          comp->reflect(finder);
          offered = offered || finder.found;
        }
        if (!offered)
          u.where.fail("object \"" + target->path + "\" has no operation \"" + u.operation + "\"");
      }
      // The target is still a spec here, since no object exists yet. buildScene looks up the
      // object made from it.
      scene.refs.push_back({u.slot, target});
    }
  }
};

void FieldLoader::field(std::string_view name, Ref& v) {
  // Set before the key is looked up, so that a reference the file leaves out also carries its
  // name.
  v.setLabel(std::string(name));
  if (const json* j = take(name)) {
    if (j->is_null()) return;
    if (!j->is_string()) at(name).fail("expected the name or path of an object, or null");
    parser_.unresolved.push_back({&v, j->get<std::string>(), at(name), ""});
  }
}

void FieldLoader::field(std::string_view name, std::vector<Ref>& v) {
  if (const json* j = take(name)) {
    if (!j->is_array()) at(name).fail("expected a list of object names");
    // Sized once before addresses are taken: growing the list afterwards would leave the recorded
    // slots dangling.
    v.assign(j->size(), Ref{});
    for (std::size_t i = 0; i < j->size(); ++i) {
      const json& e = (*j)[i];
      v[i].setLabel(std::string(name) + "[" + std::to_string(i) + "]");
      // A null keeps its place as an empty reference, so later elements keep their index.
      if (e.is_null()) continue;
      if (!e.is_string()) at(name).fail("expected object names or null");
      parser_.unresolved.push_back({&v[i], e.get<std::string>(), at(name), ""});
    }
  }
}

void FieldLoader::field(std::string_view name, std::vector<Binding>& v) {
  if (const json* j = take(name)) {
    if (!j->is_array()) at(name).fail("expected a list of {\"target\", \"operation\"}");
    // Sized in one go for the same reason as a list of references: the address of each target is
    // recorded below.
    v.assign(j->size(), Binding{});
    for (std::size_t i = 0; i < j->size(); ++i) {
      const json& e = (*j)[i];
      // Exactly these two keys, both texts. Unlike an element of a reference list, a binding's
      // target cannot be null.
      if (!e.is_object() || !e.contains("target") || !e.contains("operation") ||
          !e["target"].is_string() || !e["operation"].is_string() || e.size() != 2)
        at(name).fail("expected {\"target\": object, \"operation\": name}");
      v[i].operation = e["operation"].get<std::string>();
      v[i].target.setLabel(std::string(name) + "[" + std::to_string(i) + "]");
      // Passing the operation along makes resolve() check that the target offers it.
      parser_.unresolved.push_back(
          {&v[i].target, e["target"].get<std::string>(), at(name), v[i].operation});
    }
  }
}

// Labels every reference field with its name, so a fault says which one was missing.
class Labeller : public ReflectorBase {
 public:
  void field(std::string_view name, Ref& v) override {
    // A label given while parsing, such as one with a list index, is kept.
    if (v.label().empty()) v.setLabel(std::string(name));
  }
};

void build(World& world, ObjectSpec& spec, Object* parent, bool asTemplate,
           std::unordered_map<const ObjectSpec*, Object*>& made) {
  // The parent is made before its children, which receive it as their parent.
  Object& o =
      asTemplate ? world.createTemplate(spec.name, parent) : world.createObject(spec.name, parent);
  o.setTag(spec.tag);
  o.setLayer(spec.layer);
  o.setLocalPosition(spec.position);
  // Scene files give angles in degrees.
  o.setLocalRotation(Quat::euler(spec.rotation.x, spec.rotation.y, spec.rotation.z));
  o.setLocalScale(spec.scale);
  // Keyed by the spec's address, which is how the pending references name their targets.
  made[&spec] = &o;
  // Leaves null pointers behind in the spec, so from here on the components are reached through
  // the object.
  for (auto& c : spec.components) o.attach(std::move(c));
  for (ObjectSpec& child : spec.children) build(world, child, &o, asTemplate, made);
  // The flag is set last and directly: nothing runs until the whole scene is built.
  if (!spec.active) o.setActive(false);
}

}  // namespace

SceneDescription parseScene(std::string_view text, const std::string& file,
                            const Registry& registry, const StopCheck& stop) {
  SceneDescription scene;
  scene.file = file;
  json root;
  // Nesting is bounded before the text is parsed, so that a deep tree is never built (or torn
  // down) recursively. Counted in a pass of its own: the parser's own callback costs time that
  // grows with the square of a list's length.
  if (nestingOf(text) > kMaxJsonDepth)
    throw SceneError(file + ": not valid here: the text is nested deeper than " +
                     std::to_string(kMaxJsonDepth) + " levels");
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    // A syntax error, or a number the parser cannot hold (1e400).
    throw SceneError(file + ": not valid JSON (" + e.what() + ")");
  }
  Where top{file, "", ""};
  if (!root.is_object()) top.fail("expected an object with \"objects\" and \"templates\"");
  Parser parser{file, registry, scene, {}};
  for (const auto& [key, value] : root.items()) {
    Where at{file, "", key};
    if (key != "objects" && key != "templates") at.fail("no such section");
    if (!value.is_array()) at.fail("expected a list of objects");
    // Just two section names pass the check above, so whatever is not "objects" is "templates".
    auto& list = key == "objects" ? scene.objects : scene.templates;
    list.reserve(value.size());
    for (const json& o : value) {
      // Asked once per root object; a root's whole hierarchy is read without a pause.
      if (stop && stop()) throw SceneError(file + ": the load was stopped");
      parser.parseObject(o, list.emplace_back(), "");
    }
  }
  // Both sections are complete by now, so objects and templates can refer to each other.
  parser.resolve();
  // Moving the description hands over its vectors' storage, so the spec addresses in refs stay
  // valid for the caller.
  return scene;
}

// Takes the description by value because building empties it of its components. It must stay alive
// until the references are filled, as made and refs both point at its specs.
bool buildScene(World& world, SceneDescription scene, const StopCheck& stop) {
  std::unordered_map<const ObjectSpec*, Object*> made;
  std::vector<Object*> roots;
  const auto stopped = [&] { return stop && stop(); };
  for (ObjectSpec& t : scene.templates) {
    if (stopped()) return false;
    build(world, t, nullptr, true, made);
  }
  for (ObjectSpec& s : scene.objects) {
    if (stopped()) return false;
    build(world, s, nullptr, false, made);
    // Only objects are collected; templates are built but not awakened here.
    roots.push_back(made[&s]);
  }
  for (const auto& r : scene.refs) {
    // The assignment may replace the label along with the target, so the label is set aside and
    // put back.
    std::string label = r.slot->label();
    *r.slot = Ref(made.at(r.target));
    r.slot->setLabel(std::move(label));
  }
  // Runs after the references are written and names those still without a label. The map's order
  // is arbitrary, which does not matter here.
  Labeller labeller;
  for (const auto& [spec, object] : made)
    for (const auto& c : object->components()) c->reflect(labeller);
  // Comes last, so that a component's first step can already use its references, even to objects
  // of a later root.
  for (Object* root : roots) world.awaken(*root);
  return true;
}

}  // namespace engine
