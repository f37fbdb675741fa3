#include "engine/core/world.h"

#include <algorithm>
#include <utility>

#include "engine/core/scene_loader.h"

namespace engine {

namespace {

const std::vector<Object*> kNoObjects;

void collectTree(Object& root, std::vector<Object*>& out) {
  out.push_back(&root);
  for (Object* c : root.children()) collectTree(*c, out);
}

std::string stepLine(std::string_view kind, const Component& who, std::string_view step,
                     std::string_view what) {
  std::string line(kind);
  line += " in \"";
  line += who.object().name();
  line += "\" (";
  line += who.typeName();
  line += ", ";
  line += step;
  line += "): ";
  line += what;
  return line;
}

// Points references at objects of the original hierarchy to their copies.
class Repointer : public ReflectorBase {
 public:
  explicit Repointer(const std::unordered_map<ObjectId, Object*>& map) : map_(map) {}
  void field(std::string_view, Ref& ref) override { repoint(ref); }
  void field(std::string_view, std::vector<Ref>& refs) override {
    for (Ref& r : refs) repoint(r);
  }
  void field(std::string_view, std::vector<Binding>& bindings) override {
    for (Binding& b : bindings) repoint(b.target);
  }

 private:
  void repoint(Ref& ref) {
    auto it = map_.find(ref.id());
    if (it == map_.end()) return;
    std::string label = ref.label();
    ref = Ref(*it->second);
    ref.setLabel(std::move(label));
  }
  const std::unordered_map<ObjectId, Object*>& map_;
};

}  // namespace

World::World(Services services) : services_(services), scheduler_(*this) {}

World::~World() {
  tearingDown_ = true;
  // Sequences hold coroutine frames that may refer to behaviours: end them first.
  for (auto& o : objects_) scheduler_.dropTimersOf(o->id());
  objects_.clear();
}

// --- objects ---------------------------------------------------------------------------

Object& World::newObject(std::string name, Object* parent, bool isTemplate) {
  auto owned = std::make_unique<Object>(*this, nextId_++, std::move(name));
  Object& o = *owned;
  o.isTemplate_ = isTemplate || (parent && parent->isTemplate_);
  byId_[o.id()] = &o;
  o.slot_ = objects_.size();
  objects_.push_back(std::move(owned));
  if (parent) {
    o.parent_ = parent;
    parent->children_.push_back(&o);
    o.refreshActive();
  }
  if (!o.isTemplate_) indexTag(o);
  onStructureChanged();
  return o;
}

void World::indexTag(Object& object) {
  auto it = tagged_.find(object.tag_);
  if (it == tagged_.end()) it = tagged_.emplace(object.tag_, std::vector<Object*>{}).first;
  std::vector<Object*>& list = it->second;
  // Ids grow with creation, so the list stays in creation order.
  const auto at = std::lower_bound(list.begin(), list.end(), object.id(),
                                   [](const Object* o, ObjectId id) { return o->id() < id; });
  list.insert(at, &object);
}

void World::unindexTag(Object& object, std::string_view tag) {
  auto it = tagged_.find(tag);
  if (it != tagged_.end()) std::erase(it->second, &object);
}

void World::onTagChanged(Object& object, const std::string& oldTag) {
  if (object.isTemplate_ || !byId_.count(object.id())) return;
  unindexTag(object, oldTag);
  indexTag(object);
}

Object& World::createObject(std::string name, Object* parent) {
  return newObject(std::move(name), parent, false);
}

Object& World::createTemplate(std::string name, Object* parent) {
  return newObject(std::move(name), parent, true);
}

void World::awaken(Object& root) {
  if (root.isTemplate_ || !root.activeInHierarchy()) return;
  activateTree(root);
}

void World::onActiveChanged(Object& object, bool wasActive) {
  if (object.isTemplate_ || tearingDown_) return;
  const bool now = object.activeInHierarchy();
  if (now == wasActive) return;
  if (now)
    activateTree(object);
  else
    deactivateTree(object);
}

void World::wake(Object& object, Behaviour& b) {
  if (!b.loaded_) {
    b.loaded_ = true;
    guard(b, "load", [&] { b.onLoad(); });
  }
  if (!b.enabledCalled_ && object.activeInHierarchy()) {
    b.enabledCalled_ = true;
    guard(b, "enable", [&] { b.onEnable(); });
  }
  if (!b.started_ && !b.startQueued_) {
    b.startQueued_ = true;
    pendingStarts_.emplace_back(object.id(), &b);
  }
}

void World::onBehaviourAdded(Object& object, Behaviour& behaviour) {
  // An object still being built (a scene, a copy, a test's fixture) waits for awaken(); an
  // inactive one loads when it is activated.
  if (object.isTemplate_ || tearingDown_ || !object.awake_ || !object.activeInHierarchy()) return;
  wake(object, behaviour);
}

void World::activateTree(Object& object) {
  if (!object.activeSelf_) return;
  object.awake_ = true;
  // Behaviours that the steps add are woken by the add itself.
  for (std::size_t i = 0, n = object.behaviours_.size(); i < n; ++i) {
    if (!object.activeInHierarchy()) return;  // a step deactivated it again
    wake(object, *object.behaviours_[i]);
  }
  const std::vector<Object*> children = object.children_;
  for (Object* c : children)
    if (byId_.count(c->id()) && c->parent_ == &object) activateTree(*c);
}

void World::deactivateTree(Object& object) {
  for (std::size_t i = 0, n = object.behaviours_.size(); i < n; ++i) {
    Behaviour* b = object.behaviours_[i];
    if (b->enabledCalled_) {
      b->enabledCalled_ = false;
      guard(*b, "disable", [&] { b->onDisable(); });
    }
  }
  scheduler_.dropSequencesOf(object.id());
  const std::vector<Object*> children = object.children_;
  for (Object* c : children)
    if (byId_.count(c->id()) && c->activeSelf_) deactivateTree(*c);
}

Object& World::instantiate(const Object& original, Vec3 position, Quat rotation) {
  std::unordered_map<ObjectId, Object*> copies;
  std::vector<Object*> made;
  // Copies parents before children, so the copies keep the original's creation order.
  std::function<Object&(const Object&, Object*)> copyTree = [&](const Object& src,
                                                                Object* parent) -> Object& {
    Object& dst = newObject(src.name_, parent, false);
    dst.setTag(src.tag_);
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.refreshActive();
    dst.localPosition_ = src.localPosition_;
    dst.localRotation_ = src.localRotation_;
    dst.localScale_ = src.localScale_;
    for (const auto& c : src.components_) dst.attach(c->clone());
    copies[src.id()] = &dst;
    made.push_back(&dst);
    for (const Object* child : src.children_) copyTree(*child, &dst);
    return dst;
  };
  Object& root = copyTree(original, nullptr);
  Repointer repointer(copies);
  for (Object* o : made)
    for (const auto& c : o->components_) c->reflect(repointer);
  root.localPosition_ = position;
  root.localRotation_ = rotation;
  root.localScale_ = original.lossyScale();
  awaken(root);
  return root;
}

void World::destroy(Object& object) {
  if (object.destroyRequested_) return;
  std::vector<Object*> tree;
  collectTree(object, tree);
  for (Object* o : tree) o->destroyRequested_ = true;
  pendingDestroy_.push_back(object.id());
}

void World::keepAlive(Object& object) {
  if (object.parent_) {
    log().write("Only a root object can be kept alive across scene loads: \"" + object.name_ +
                "\" has a parent");
    return;
  }
  object.keepAlive_ = true;
}

Object* World::find(ObjectId id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

Object* World::findByName(std::string_view name) const {
  for (const auto& o : objects_)
    if (!o->isTemplate_ && o->name_ == name) return o.get();
  return nullptr;
}

Object* World::findByPath(std::string_view path) const {
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return findByName(path);
  Object* at = nullptr;
  const std::string_view first = path.substr(0, slash);
  for (const auto& o : objects_)
    if (!o->isTemplate_ && !o->parent_ && o->name_ == first) at = o.get();
  path.remove_prefix(slash + 1);
  while (at && !path.empty()) {
    const auto next = path.find('/');
    at = at->findChild(path.substr(0, next));
    path = next == std::string_view::npos ? std::string_view{} : path.substr(next + 1);
  }
  return at;
}

const std::vector<Object*>& World::withTag(std::string_view tag) const {
  auto it = tagged_.find(tag);
  return it == tagged_.end() ? kNoObjects : it->second;
}

Object* World::findWithTag(std::string_view tag) const {
  for (Object* o : withTag(tag))
    if (o->activeInHierarchy()) return o;
  return nullptr;
}

Object& World::requireWithTag(std::string_view tag) const {
  if (Object* o = findWithTag(tag)) return *o;
  throw Fault("no active object is tagged \"" + std::string(tag) + "\"");
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (Object* o : withTag(tag))
    if (o->activeInHierarchy()) out.push_back(o);
  return out;
}

std::vector<Object*> World::objects() const {
  std::vector<Object*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    if (!o->isTemplate_) out.push_back(o.get());
  return out;
}

std::vector<Object*> World::roots() const {
  std::vector<Object*> out;
  for (const auto& o : objects_)
    if (!o->isTemplate_ && !o->parent_) out.push_back(o.get());
  return out;
}

void World::reportFault(const Component& who, std::string_view step, std::string_view what) {
  log().write(stepLine("Fault", who, step, what));
}

void World::reportException(const Component& who, std::string_view step, std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const Fault& fault) {
    reportFault(who, step, fault.what());
  } catch (const std::exception& e) {
    log().write(stepLine("Error", who, step, e.what()));
  } catch (...) {
    log().write(stepLine("Error", who, step, "unknown exception"));
  }
}

void World::runSystems(FrameStep step) {
  for (System* system : systems_) system->frameStep(step);
}

void World::onComponentAttached(Object& object, Component& component) {
  for (System* system : systems_) system->componentAttached(object, component);
}

// --- scenes ----------------------------------------------------------------------------

void World::loadScene(std::string name) {
  pendingScene_ = std::move(name);
}

void World::reloadScene() {
  pendingScene_ = sceneName_;
}

void World::loadSceneNow(const std::string& name) {
  const std::string file = "scenes/" + name + ".json";
  const auto text = services_.resources.text(file);
  if (!text) {
    // Missing is the common case; a file that is there but cannot be read says why.
    const std::string problem = services_.resources.problemOf(file);
    const bool missing =
        problem.empty() || problem == "no such file" || problem == "no such resource";
    throw SceneError(services_.resources.pathOf(file).string() +
                     (missing ? ": no such scene file" : ": " + problem));
  }
  const std::string path = services_.resources.pathOf(file).string();
  SceneDescription scene = parseScene(*text, path, services_.registry, stopCheck_);
  clearScene();
  if (name != sceneName_) previousSceneName_ = std::exchange(sceneName_, name);
  if (!buildScene(*this, std::move(scene), stopCheck_)) {
    clearScene();
    throw SceneError(path + ": the load was stopped");
  }
}

void World::performSceneLoad(const std::string& name) {
  try {
    loadSceneNow(name);
  } catch (const SceneError& e) {
    log().write(std::string("Scene \"") + name + "\" was not loaded: " + e.what());
  }
}

void World::clearScene() {
  std::vector<Object*> doomed;
  for (const auto& o : objects_)
    if (!o->parent_ && !o->keepAlive_) doomed.push_back(o.get());
  for (Object* o : doomed)
    if (o->activeInHierarchy() && !o->isTemplate_) deactivateTree(*o);
  // Nearly everything goes: the tag lists are made again from what stays, in one pass, rather
  // than each removed object searched for in its tag's list.
  for (Object* o : doomed) removeTree(*o, TagLists::kRebuild);
  dropRemovedObjects();
  tagged_.clear();
  for (const auto& o : objects_)
    if (!o->isTemplate_) tagged_[o->tag_].push_back(o.get());
  std::erase_if(pendingStarts_, [&](const auto& p) { return !find(p.first); });
  pendingDestroy_.clear();
}

void World::removeTree(Object& object, TagLists tags) {
  std::vector<Object*> tree;
  collectTree(object, tree);
  if (object.parent_) std::erase(object.parent_->children_, &object);
  for (Object* o : tree) {
    scheduler_.dropTimersOf(o->id());
    for (System* system : systems_) system->objectRemoved(*o);
    byId_.erase(o->id());
    if (!o->isTemplate_ && tags == TagLists::kUpdate) unindexTag(*o, o->tag_);
  }
  ++removals_;
  onStructureChanged();
  // Each object is destroyed where it is kept; dropRemovedObjects() closes the gaps once the
  // removals of a step are over, so removing N objects costs N, not N times the world.
  for (Object* o : tree) objects_[o->slot_].reset();
}

void World::dropRemovedObjects() {
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o == nullptr; });
  for (std::size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
}

// --- the frame -------------------------------------------------------------------------

void World::runStarts() {
  while (!pendingStarts_.empty()) {
    auto batch = std::move(pendingStarts_);
    pendingStarts_.clear();
    std::stable_sort(batch.begin(), batch.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, queued] : batch) {
      Object* o = find(id);
      if (!o) continue;
      Behaviour* b = queued;  // a plain variable: lambdas capture no structured binding in C++20
      b->startQueued_ = false;
      if (b->started_ || !o->activeInHierarchy()) continue;
      b->started_ = true;
      guard(*b, "start", [behaviour = b] { behaviour->onStart(); });
    }
  }
}

void World::runUpdates() {
  // The walk goes over the objects as they were when it began; one removed since (a scene
  // loaded by a step) is skipped. The buffer is borrowed, so a nested walk stays correct.
  std::vector<std::pair<ObjectId, Object*>> snapshot = std::move(snapshot_);
  snapshot.clear();
  firstIdAfterUpdatesBegan_ = nextId_;
  for (const auto& o : objects_)
    if (!o->isTemplate_) snapshot.emplace_back(o->id(), o.get());
  const std::uint64_t removals = removals_;
  const auto alive = [&](const std::pair<ObjectId, Object*>& entry) {
    return removals_ == removals || find(entry.first) == entry.second;
  };
  for (const auto& entry : snapshot) {
    Object* o = entry.second;
    for (std::size_t i = 0, n = o->behaviours().size(); i < n; ++i) {
      if (!alive(entry)) break;
      Behaviour* b = o->behaviours()[i];
      if (!b->started_ || !o->activeInHierarchy()) continue;
      guard(*b, "update", [&] { b->onUpdate(); });
    }
  }
  snapshot_ = std::move(snapshot);
}

void World::deliverFocusNotices() {
  if (focusNotices_.empty()) return;
  const std::vector<bool> notices = std::move(focusNotices_);
  focusNotices_.clear();
  for (const bool focused : notices) {
    // A behaviour may create, destroy or deactivate objects in its step: walk the ids as they
    // were and look each object up again.
    std::vector<ObjectId> ids;
    for (const auto& o : objects_)
      if (o && !o->isTemplate_) ids.push_back(o->id());
    for (const ObjectId id : ids) {
      for (std::size_t i = 0;; ++i) {
        Object* o = find(id);
        if (!o || i >= o->behaviours().size()) break;
        Behaviour* b = o->behaviours()[i];
        if (!b->started_ || !o->activeInHierarchy()) continue;
        guard(*b, "focus", [b, focused] { b->onFocusChanged(focused); });
      }
    }
  }
}

void World::sweepDestroyed() {
  while (!pendingDestroy_.empty()) {
    auto batch = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    for (ObjectId id : batch) {
      Object* o = find(id);
      if (!o) continue;
      if (o->activeInHierarchy() && !o->isTemplate_) deactivateTree(*o);
      if (find(id)) removeTree(*o);
    }
  }
  dropRemovedObjects();
}

void World::frame(double realDelta) {
  // 0. A scene load asked for during the last frame.
  if (pendingScene_) {
    const std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    if (sceneLoadWatch_) sceneLoadWatch_(name);
    performSceneLoad(name);
  }
  time_.beginFrame(realDelta);
  runSystems(FrameStep::kStart);

  // 1. Input, then the platform's queued callbacks on the main thread.
  input_.beginFrame();
  runServiceCallbacks();

  // 2. Start steps of what the scene load or the callbacks made.
  runStarts();
  // The window's focus notices since the last frame, to what has started.
  deliverFocusNotices();
  // 3. Physics, with trigger entries delivered after each step.
  runSystems(FrameStep::kPhysics);
  // 4. UI events (keys pressing their buttons, the typing into the field being edited, then
  // the pointer), then the per-frame steps, then animations and trails.
  runSystems(FrameStep::kEvents);
  runUpdates();
  runSystems(FrameStep::kAfterUpdates);
  // 5. Timers and sequences that are due.
  scheduler_.runDue(time_.now());
  // 6. Start steps of what this frame created or activated.
  runStarts();
  // 7. Destroys.
  sweepDestroyed();
  // 8. Make this frame's store writes lasting.
  commitStore();
}

void World::runServiceCallbacks() {
  services_.mainQueue.drain([&](const std::function<void()>& call) {
    try {
      call();
    } catch (const Fault& fault) {
      log().write(std::string("Fault in a service callback: ") + fault.what());
    } catch (const std::exception& e) {
      log().write(std::string("Error in a service callback: ") + e.what());
    } catch (...) {
      log().write("Error in a service callback: unknown exception");
    }
  });
}

void World::commitStore() {
  // A failed commit (a full disk, a file locked by another program) keeps the writes pending
  // for the next commit; nothing is lost, and the player is told once.
  try {
    services_.store.commit();
  } catch (const std::exception& e) {
    if (!commitFailing_)
      log().write(std::string("The progress could not be saved yet: ") + e.what());
    commitFailing_ = true;
    savingProblem_ = e.what();
    return;
  }
  commitFailing_ = false;
}

}  // namespace engine
