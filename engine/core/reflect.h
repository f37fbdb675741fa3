#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

// A button's or UI event's call of a behaviour operation by name on a target object.
struct Binding {
  Ref target;
  std::string operation;
};

// Every component lists its fields and operations once, in reflect(); scene loading, template
// copies (which re-point references), the scenario dumps and button bindings all walk that
// one table. A reflector sees each field by name and may read or write it.
class Reflector {
 public:
  virtual ~Reflector() = default;

  virtual void field(std::string_view name, bool& value) = 0;
  virtual void field(std::string_view name, std::int32_t& value) = 0;
  virtual void field(std::string_view name, float& value) = 0;
  virtual void field(std::string_view name, std::string& value) = 0;
  virtual void field(std::string_view name, Vec2& value) = 0;
  virtual void field(std::string_view name, Vec3& value) = 0;
  virtual void field(std::string_view name, Color& value) = 0;
  virtual void field(std::string_view name, std::vector<Color>& value) = 0;
  virtual void field(std::string_view name, Ref& value) = 0;
  virtual void field(std::string_view name, std::vector<Ref>& value) = 0;
  virtual void field(std::string_view name, std::vector<std::string>& value) = 0;
  virtual void field(std::string_view name, std::vector<Binding>& value) = 0;
  // A text that must be one of a few words, like a collider's shape: a scene file with any
  // other word does not load. The words are only valid during the call.
  virtual void choice(std::string_view name, std::string& value,
                      std::span<const std::string_view> words) = 0;
  void choice(std::string_view name, std::string& value,
              std::initializer_list<std::string_view> words) {
    choice(name, value, std::span<const std::string_view>(words.begin(), words.size()));
  }

  // A public operation that buttons, UI events and animation events can call by name.
  virtual void operation(std::string_view name, const std::function<void()>& call) = 0;
};

// A reflector that ignores everything; derive from it and override what you need.
class ReflectorBase : public Reflector {
 public:
  void field(std::string_view, bool&) override {}
  void field(std::string_view, std::int32_t&) override {}
  void field(std::string_view, float&) override {}
  void field(std::string_view, std::string&) override {}
  void field(std::string_view, Vec2&) override {}
  void field(std::string_view, Vec3&) override {}
  void field(std::string_view, Color&) override {}
  void field(std::string_view, std::vector<Color>&) override {}
  void field(std::string_view, Ref&) override {}
  void field(std::string_view, std::vector<Ref>&) override {}
  void field(std::string_view, std::vector<std::string>&) override {}
  void field(std::string_view, std::vector<Binding>&) override {}
  // A choice is a text to a reflector that does not tell them apart.
  using Reflector::choice;
  void choice(std::string_view name, std::string& value,
              std::span<const std::string_view>) override {
    field(name, value);
  }
  void operation(std::string_view, const std::function<void()>&) override {}
};

}  // namespace engine
