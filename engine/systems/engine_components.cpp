/*
 * Fills the caller's registry with one add call per component type, so a new engine component
 * needs both its header included here and a line in the list before scene files can name it.
 */
#include "engine/systems/engine_components.h"

#include "engine/audio/audio_source.h"
#include "engine/physics/body.h"
#include "engine/physics/collider.h"
#include "engine/platform/ad_view.h"
#include "engine/render/animation.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/trail.h"
#include "engine/ui/activator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/key_shortcut.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/text_field.h"

namespace engine {

void registerEngineComponents(Registry& registry) {
  registry.add<Body>();
  registry.add<AdView>();
  registry.add<Collider>();
  registry.add<AudioSource>();
  registry.add<Animation>();
  registry.add<Renderer>();
  registry.add<Camera>();
  registry.add<Trail>();
  // Declared in rect.h, beside Rect.
  registry.add<Canvas>();
  registry.add<Rect>();
  registry.add<Text>();
  registry.add<Image>();
  registry.add<Button>();
  registry.add<Activator>();
  // Works only on an object that also carries a Button: Ui::pressKeyShortcuts passes over one
  // without it.
  registry.add<KeyShortcut>();
  // Declared in button.h, beside Button.
  registry.add<UiEvents>();
  registry.add<TextField>();
}

}  // namespace engine
