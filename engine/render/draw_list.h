#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/render/art.h"
#include "engine/render/text_layout.h"

namespace engine {

class World;

// What a front end paints for one frame, in drawing order, in list units: screen pixels of
// `DrawList::screenSize` with the origin at the bottom left. It knows nothing of the game: a
// painter draws these items and plays these sounds, and feeds the pointer and keys back.
// Everything a painter needs to draw an item is in the item; nothing is looked up elsewhere
// but a texture's pixels by its name.
struct DrawItem {
  enum class Kind {
    Quad,  // a textured or plain quad with four corners (the 3D field, UI images)
    Text,  // a text in a box, with font size, colour, alignment, wrapping and overflow
    Rect,  // a plain axis-aligned rectangle (covers, strips, buttons without an image)
  };
  Kind kind = Kind::Quad;
  // Quad: corners in order bottom-left, bottom-right, top-right, top-left of the texture.
  Vec2 corners[4]{};
  // Text and Rect: the box. Quad: the box around its corners.
  float x = 0, y = 0, w = 0, h = 0;
  std::string texture;      // Quad: texture name, empty for a plain colour
  Color color{1, 1, 1, 1};  // a texture's pixels are multiplied by it
  bool disc = false;        // Quad: draw as an ellipse inside its corners
  // Quad: the part of the texture over the corners, as fractions of its width and height from
  // its bottom-left corner (the whole texture by default).
  Vec2 uvMin{0, 0};
  Vec2 uvMax{1, 1};
  // Quad over an upright box whose texture has a frame (a nine-piece picture: a button's
  // rounded corners and lip). `frame`: how far in from the box's left, top, right and bottom
  // edges the frame is drawn, in list units; `frameUv`: how far in from the texture's edges it
  // reaches, as fractions of the texture's width (left, right) and height (top, bottom), so
  // any size of the same picture serves. The four corner pieces are drawn unstretched, the
  // edge pieces stretch along their edge only, the middle fills the rest. Both all zero: the
  // texture is stretched whole over the corners. See applyFrames for how they are chosen.
  Insets frame;
  Insets frameUv;

  // Text: the text is laid out in the box (x, y, w, h) by layOutText (text_layout.h), with
  // the font's own line height at `fontSize`; each line is aligned by `align`, the block of
  // lines is placed by firstLineOffset (centred when it fits). Nothing is drawn outside the
  // box: a line wider than it and the parts of lines above or below it are cut off.
  std::string text;
  float fontSize = 0;                          // in list units, the font's nominal size
  int align = 0;                               // -1 left, 0 centre, 1 right
  bool wrap = true;                            // break between words to fit the box's width
  TextOverflow overflow = TextOverflow::Clip;  // which lines a text too long for its box shows
  // Drawn at the size shrunkSize (text_layout.h) finds, at most fontSize, so that its words fit.
  bool shrink = false;

  ObjectId source = 0;  // the object drawn, 0 for overlays
};

// The common items, boxes in screen pixels from the bottom left.
DrawItem rectItem(float x, float y, float w, float h, Color color);
// An upright quad over the box, its texture the right way up.
DrawItem boxQuad(float x, float y, float w, float h, Color color, std::string texture = {});
DrawItem textItem(std::string text, float x, float y, float w, float h, float fontSize,
                  int align = 0, Color color = {1, 1, 1, 1});

struct DrawList {
  Color clear{0, 0, 0, 1};
  Vec2 screenSize{};
  Insets safeArea;  // the screen's (World::safeArea): overlays keep their strips inside it
  std::vector<DrawItem> items;
  std::vector<SoundEvent> sounds;  // started this frame, in order
  Music music;                     // the loop to keep playing (no clip: none), see Audio
};

// Appends what lies over the whole game, after everything else: the advertising plugin's
// banner strips and its interstitial (HouseAds::appendOverlay fits it as it is).
using OverlayPainter = std::function<void(DrawList&)>;

// Frames every upright quad of the list whose texture has a border in `textures` and that
// has no frame yet (a disc or a turned quad is left alone). The frame keeps the texture's
// proportions at the scale at which the texture would fit the box's shorter way
// (min(w / width, h / height)), but no larger than the scale at which the texture's longer
// side is a third of the screen's shorter side (when the list's screen size is known), so a
// panel as large as the screen keeps corners of a panel's size; it never takes more than half
// of the box either way.
void applyFrames(DrawList& list, const TextureTable& textures);

// Builds the frame's list:
//  1. the clear colour: the main camera's background (black without a main camera);
//  2. the 3D field through the main camera: every active object with an enabled Renderer as
//     a quad, its corners the object's local square from -0.5 to 0.5 in x and y, scaled,
//     rotated and placed as the object is, then projected and shifted by the camera's paint
//     offset (the blade's trails too), showing the renderer's part of its texture; far to near by
//     the depth of the object's position (ties in creation order); an object with a corner nearer
//     than the camera's near plane, or beyond its far plane, is left out;
//  3. the UI: every active element of each canvas in drawing order (see Ui): an Image as a
//     quad over its rect; a Button tints its Image by its normal, pressed or disabled colour
//     (or draws a plain rect in that colour without one); then a Text in the element's rect,
//     its font size scaled with the canvas, wrapped, with its overflow rule. Fully
//     transparent items and empty texts are left out;
//  4. whatever `overlays` appends;
//  5. with `textures`, the frames of the framed textures over the whole list (applyFrames);
// and the sounds started this frame, and the music that should be playing.
DrawList buildDrawList(World& world, const OverlayPainter& overlays = {},
                       const TextureTable* textures = nullptr);

}  // namespace engine
