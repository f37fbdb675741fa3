#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene_loader.h"
#include "engine/core/scheduler.h"
#include "engine/core/services.h"
#include "engine/core/system.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

namespace engine {

class Audio;
class Physics;
class Ui;

// The running game: every object, the clock, the scheduler, the input and the systems added to
// it (makeWorld() adds the engine's), and the frame loop that calls the behaviours and the
// systems in a fixed order (see docs/architecture.md):
//   0 scene load  1 input + queued service callbacks  2 start steps  3 physics (+ triggers)
//   4 UI events, per-frame steps, animations  5 timers and sequences  6 late start steps
//   7 destroys  8 store commit (the front end then draws and plays the frame).
class World {
 public:
  explicit World(Services services);
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  Services& services() { return services_; }
  Log& log() { return services_.log; }
  Store& store() { return services_.store; }
  Random& random() { return services_.random; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  Input& input() { return input_; }
  // The engine's systems, added by makeWorld() (engine/systems/standard_world.h, which also
  // defines these); include the system's own header to use it. A Fault when the world has none.
  Physics& physics();
  Ui& ui();
  Audio& audio();

  // The first system added that is a T; a Fault when there is none. The answer for each type
  // is looked up once and kept, as Object::get does for components.
  template <class T>
  T& system() const {
    const void* key = &detail::kTypeKey<T>;
    for (const auto& [type, found] : systemLookups_)
      if (type == key) return *static_cast<T*>(found);
    for (System* s : systems_) {
      if (auto* found = dynamic_cast<T*>(s)) {
        systemLookups_.emplace_back(key, found);
        return *found;
      }
    }
    throw Fault("the world has no " + std::string(T::kSystemName));
  }

  // The window's (or headless run's) size in pixels: the whole of it, the field drawn to its
  // edges.
  Vec2 screenSize() const { return screenSize_; }
  void setScreenSize(Vec2 size) { screenSize_ = size; }
  // How far in from each edge of the screen the controls keep, in screen pixels: a phone's
  // notch and home bar (the browser's safe-area insets); none on a desktop.
  Insets safeArea() const { return safeArea_; }
  void setSafeArea(Insets insets) { safeArea_ = insets; }
  // Today's date in UTC, as days since 1970-01-01: the host sets it at every scene load (and a
  // replay to the day the run was played), so the game reads one day for a whole run.
  std::int64_t utcDay() const { return utcDay_; }
  void setUtcDay(std::int64_t day) { utcDay_ = day; }

  // --- objects -------------------------------------------------------------------------
  // A new active object at the end of the creation order. No step runs until awaken().
  Object& createObject(std::string name, Object* parent = nullptr);
  // A template: kept out of the scene (no steps, not found by tags), only copied.
  Object& createTemplate(std::string name, Object* parent = nullptr);
  // Runs the load and enable steps of the objects below `root` that are active, and queues
  // their start steps. Objects made by createObject are inert until this is called.
  void awaken(Object& root);

  // Copies an object with its whole hierarchy to a world position and rotation. The copy
  // keeps the original's active flag; behaviour fields are copied, and references that
  // pointed inside the original now point to the copy's own objects.
  Object& instantiate(const Object& original, Vec3 position, Quat rotation);
  // Destroys at the end of the frame, children with the parent; until then the object still
  // runs and can be found.
  void destroy(Object& object);
  // Keeps a root object (and its hierarchy) alive across scene loads.
  void keepAlive(Object& object);

  Object* find(ObjectId id) const;
  // The first object of that name in creation order, templates excluded; null if none.
  Object* findByName(std::string_view name) const;
  Object* findByPath(std::string_view path) const;
  // Tag look-ups see active objects only; "the" object is the first created. The world keeps
  // each tag's objects in creation order as tags change, so a look-up scans only the objects
  // that carry the tag.
  Object* findWithTag(std::string_view tag) const;
  Object& requireWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  // Every live object carrying the tag, in creation order, active or not (templates excluded),
  // without copying: the list changes with the next object created, destroyed or re-tagged.
  const std::vector<Object*>& withTag(std::string_view tag) const;
  // Live objects (templates excluded) in creation order.
  std::vector<Object*> objects() const;
  std::vector<Object*> roots() const;
  // Calls f(Object&) for each live object (templates excluded) in creation order, without
  // copying the list; f must not create or remove objects.
  template <class F>
  void eachObject(F&& f) const {
    for (const auto& o : objects_)
      if (o && !o->isTemplate()) f(*o);
  }

  // --- scenes --------------------------------------------------------------------------
  // Both happen at the start of the next frame; when several are asked for, the last wins.
  void loadScene(std::string name);
  void reloadScene();
  const std::string& sceneName() const { return sceneName_; }
  // The scene that was current before this one was loaded (empty for the first scene; a
  // reload leaves it as it was), so a screen can lead back to wherever it was opened from.
  const std::string& previousSceneName() const { return previousSceneName_; }
  bool sceneLoadPending() const { return pendingScene_.has_value(); }
  // Called at the start of a frame that is about to load a scene (a pending loadScene or
  // reloadScene), before anything of that frame has run: what a recorder of runs cuts at.
  void setSceneLoadWatch(std::function<void(const std::string& scene)> watch) {
    sceneLoadWatch_ = std::move(watch);
  }
  // Loads a scene now, outside the frame loop (the program's first scene, tests). Throws a
  // SceneError for a broken scene file, leaving the world as it was.
  void loadSceneNow(const std::string& name);
  // Asked between objects while a scene loads: true ends the load early, with a SceneError
  // (a signal asked the program to stop; makeWorld() asks the platform's AppServices).
  void setStopCheck(StopCheck check) { stopCheck_ = std::move(check); }

  // --- the frame -----------------------------------------------------------------------
  void frame(double realDelta);
  // The window lost (false) or got back (true) the player's attention. Kept until the next
  // frame, which hands it to the behaviours (Behaviour::onFocusChanged) after its start steps.
  void noticeFocus(bool focused) { focusNotices_.push_back(focused); }
  // Parts of a frame that also run while the game stands still under an advertisement: the
  // platform's queued callbacks, and the store's commit.
  void runServiceCallbacks();
  void commitStore();
  // True while the store's commits fail (a full disk): this run's progress is not being
  // saved. savingProblem() is the last failure's message.
  bool savingFails() const { return commitFailing_; }
  const std::string& savingProblem() const { return savingProblem_; }

  // Runs one step of a behaviour (or a binding, timer firing, animation event, sequence
  // resume). Whatever it throws ends only that step, with one log line naming the object, the
  // class and the step; the frame goes on. Returns false when the step threw.
  template <class F>
  bool guard(const Component& who, std::string_view step, F&& body) {
    try {
      body();
      return true;
    } catch (...) {
      reportException(who, step, std::current_exception());
      return false;
    }
  }
  // `Fault in "Machine" (MachinePop, start): reference letterBox is not set`
  void reportFault(const Component& who, std::string_view step, std::string_view what);
  // The line for a caught exception: a Fault as above, anything else as
  // `Error in "Machine" (MachinePop, update): <what()>` (`unknown exception` for one that is
  // not a std::exception).
  void reportException(const Component& who, std::string_view step, std::exception_ptr error);

  // Tells `system` of every component attached and every object removed from now on, in the
  // order systems were added. The world adds its own (the physics) when it is made.
  void addSystem(System& system) {
    systems_.push_back(&system);
    systemLookups_.clear();  // the new one may be the first of its type
  }
  // Like addSystem, and the world keeps the system until it goes (after its objects).
  void addSystem(std::unique_ptr<System> system) {
    addSystem(*system);
    ownedSystems_.push_back(std::move(system));
  }
  // The objects made before this frame's per-frame steps began have ids below this: what the
  // steps after them visit (the animations), as the per-frame steps themselves do.
  ObjectId firstIdAfterUpdatesBegan() const { return firstIdAfterUpdatesBegan_; }
  // Counts objects removed so far: a walk over a list of objects taken before a step that may
  // remove some checks it, and looks its objects up again only when it changed.
  std::uint64_t removals() const { return removals_; }

  // Counts every change to which objects exist, their parents, their active flags and their
  // components, so that what is laid out from them (the UI's drawing order) is rebuilt only
  // after a change.
  std::uint64_t structureVersion() const { return structure_; }

 private:
  friend class Object;

  Object& newObject(std::string name, Object* parent, bool isTemplate);
  void activateTree(Object& object);
  // Runs a behaviour's load and enable steps if they are due and queues its start step.
  void wake(Object& object, Behaviour& behaviour);
  void onBehaviourAdded(Object& object, Behaviour& behaviour);
  void onComponentAttached(Object& object, Component& component);
  void runSystems(FrameStep step);
  void deactivateTree(Object& object);
  void runStarts();
  void runUpdates();
  void deliverFocusNotices();
  void sweepDestroyed();
  // kRebuild: the caller makes the tag lists again itself once its removals are done.
  enum class TagLists { kUpdate, kRebuild };
  void removeTree(Object& object, TagLists tags = TagLists::kUpdate);
  // Closes the gaps removeTree() leaves in the list of objects.
  void dropRemovedObjects();
  void performSceneLoad(const std::string& name);
  void clearScene();
  void onActiveChanged(Object& object, bool wasActive);
  void onStructureChanged() { ++structure_; }
  void onTagChanged(Object& object, const std::string& oldTag);
  void indexTag(Object& object);
  void unindexTag(Object& object, std::string_view tag);

  Services services_;
  std::vector<System*> systems_;
  mutable std::vector<std::pair<const void*, System*>> systemLookups_;
  // Declared before the objects, so that they go after them.
  std::vector<std::unique_ptr<System>> ownedSystems_;
  Time time_;
  Scheduler scheduler_;
  Input input_;
  Vec2 screenSize_{540, 960};
  Insets safeArea_;
  std::int64_t utcDay_ = 0;

  std::vector<std::unique_ptr<Object>> objects_;  // creation order, templates included
  std::unordered_map<ObjectId, Object*> byId_;
  struct TagHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // Live objects (templates excluded) by tag, each list in creation order.
  std::unordered_map<std::string, std::vector<Object*>, TagHash, std::equal_to<>> tagged_;
  std::uint64_t structure_ = 0;
  std::uint64_t removals_ = 0;  // objects removed so far; a walk over a snapshot checks it
  // runUpdates' walk, kept to spare an allocation a frame.
  std::vector<std::pair<ObjectId, Object*>> snapshot_;
  ObjectId nextId_ = 1;
  ObjectId firstIdAfterUpdatesBegan_ = 1;
  std::vector<ObjectId> pendingDestroy_;
  std::vector<std::pair<ObjectId, Behaviour*>> pendingStarts_;
  std::vector<bool> focusNotices_;  // in the order the front end gave them
  std::optional<std::string> pendingScene_;
  std::function<void(const std::string&)> sceneLoadWatch_;
  std::string sceneName_;
  StopCheck stopCheck_;
  std::string previousSceneName_;
  bool tearingDown_ = false;
  bool commitFailing_ = false;  // said once until a commit succeeds again
  std::string savingProblem_;
};

}  // namespace engine
