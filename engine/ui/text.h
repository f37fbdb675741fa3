#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// A UI text label.
class Text : public Cloneable<Text, Component> {
 public:
  static constexpr std::string_view kTypeName = "Text";

  std::string text;
  float fontSize = 48;  // in reference-resolution pixels
  Color color{1, 1, 1, 1};
  std::string alignment = "center";  // "left", "center" or "right"
  // What shows of a text too long for its rect (it always wraps between words): "clip", its
  // first lines; "tail", its last lines, the first of them starting with an ellipsis.
  std::string overflow = "clip";
  // Shrink to fit: a text that would break a word or run out of its rect is drawn smaller, down
  // to half its font size, until it fits whole (engine::shrunkSize); the overflow rule cuts what
  // still does not fit at half size. Off: drawn at fontSize, whatever its length.
  bool shrinkToFit = false;

  const std::string& getText() const { return text; }
  void setText(std::string value) { text = std::move(value); }

  void reflect(Reflector& r) override {
    r.field("text", text);
    r.field("fontSize", fontSize);
    r.field("color", color);
    r.choice("alignment", alignment, {"left", "center", "right"});
    r.choice("overflow", overflow, {"clip", "tail"});
    r.field("shrinkToFit", shrinkToFit);
  }
};

}  // namespace engine
