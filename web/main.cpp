// The game in a web page: the one host on the browser's platform, driven by web/page.js once
// an animation frame. The page calls the ws_* functions below; they answer with numbers, or
// with JSON texts that stay valid until the next call of the same function.
//
// Texts are laid out here, by the engine's own layOutText, with the page's canvas measuring
// the runs (js_measure), so the page and the desktop break and cut texts by the same rules.

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/resources.h"
#include "engine/core/world.h"
#include "engine/platform/house_ads.h"
#include "engine/platform/online_game_services.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/text_layout.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui.h"
#include "game/art/art.h"
#include "game/field/letter_tile.h"
#include "host/game_host.h"
#include "host/service_options.h"
#include "web/browser_storage.h"
#include "web/fetch_http_client.h"
#include "web/web_app.h"
#include "web/web_crypto_signer.h"
#include "web/web_service_records.h"
#include "web/web_store.h"

// --- what the page provides -------------------------------------------------------------------

// clang-format off
EM_JS(char*, js_storage_read, (const char* key), {
  try {
    const text = window.localStorage.getItem(UTF8ToString(key));
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const ptr = _malloc(size);
    stringToUTF8(text, ptr, size);
    return ptr;
  } catch (e) {
    return 0;
  }
});

EM_JS(int, js_storage_write, (const char* key, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(float, js_measure, (const char* text, int length, int pixels), {
  return Module.measureText(UTF8ToString(text, length), pixels);
});

EM_JS(float, js_line_height, (int pixels), {
  return Module.lineHeight(pixels);
});

EM_JS(int, js_open_url, (const char* url), {
  return Module.openUrl(UTF8ToString(url)) ? 1 : 0;
});

EM_JS(int, js_copy_text, (const char* text), {
  return Module.copyText(UTF8ToString(text)) ? 1 : 0;
});

EM_JS(char*, js_page_address, (), {
  const text = location.origin + location.pathname;
  const size = lengthBytesUTF8(text) + 1;
  const ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});

EM_JS(int, js_can_vibrate, (), {
  return Module.canVibrate ? 1 : 0;
});

// Once: when the page goes away (closed, reloaded, another address), ws_finish runs.
EM_JS(void, js_finish_on_page_hide, (), {
  if (Module.finishWatched) return;
  Module.finishWatched = true;
  window.addEventListener("pagehide", function() { Module._ws_finish(); });
});
// clang-format on

namespace {

// One area of the browser's local storage; a text that cannot be read is kept aside under a
// name of its own (web::asideName), so a second damaged copy never replaces the first.
class LocalStorage final : public web::BrowserStorage {
 public:
  explicit LocalStorage(std::string key) : key_(std::move(key)) {}
  std::optional<std::string> read() override {
    char* text = js_storage_read(key_.c_str());
    if (text == nullptr) return std::nullopt;
    std::string out(text);
    std::free(text);
    return out;
  }
  bool write(std::string_view text) override {
    return js_storage_write(key_.c_str(), std::string(text).c_str()) != 0;
  }
  bool keepAside(std::string_view text) override {
    const auto name = web::asideName(key_, [](const std::string& candidate) {
      char* kept = js_storage_read(candidate.c_str());
      const bool found = kept != nullptr;
      std::free(kept);
      return found;
    });
    return name && js_storage_write(name->c_str(), std::string(text).c_str()) != 0;
  }

 private:
  std::string key_;
};

// The page's address, for what the player shares.
std::string pageAddress() {
  char* text = js_page_address();
  std::string address(text);
  std::free(text);
  return address;
}

engine::OnlineGameServices::Options servicesOptions(std::string defaultServer) {
  engine::OnlineGameServices::Options options;
  options.local = host::gameServicesOptions("Player", false, false);
  options.defaultServer = std::move(defaultServer);
  return options;
}

// The browser as the game's platform, and the host on it. The platform's parts are built
// first and outlive the host.
struct WebGame {
  engine::Log log;
  LocalStorage storage{"wordslice.store"};
  // The game's values and the online services' records, saved together at each frame's end.
  web::WebStore store{storage};
  // The local profile's records, in an area of their own: a full reset leaves them alone.
  LocalStorage servicesStorage{"wordslice.services"};
  web::WebServiceRecords records{servicesStorage};
  engine::Resources resources{"/assets"};
  web::WebApp app{
      [](std::string_view url) { return js_open_url(std::string(url).c_str()) != 0; },
      [](std::string_view text) { return js_copy_text(std::string(text).c_str()) != 0; },
      pageAddress()};
  engine::MainQueue mainQueue;
  web::FetchHttpClient http;
  web::WebCryptoSigner signer{log};
  engine::OnlineGameServices games;
  engine::HouseAds ads{mainQueue, app, host::houseAdOptions(false)};
  engine::ArtSet art;
  std::unique_ptr<host::GameHost> host;

  // `services`: the server the page's origin offers (or the page's address names), empty for
  // the local profile; the settings screen's SERVER wins over it.
  WebGame(std::uint64_t seed, engine::Vec2 screen, std::span<const std::uint8_t> font,
          std::string services)
      : games(mainQueue, log, records, store.onlineRecords(), http, signer,
              servicesOptions(std::move(services))),
        art(game::Art::make(font)) {
    host::HostSettings settings;
    settings.seed = seed;
    settings.screen = screen;
    host = std::make_unique<host::GameHost>(
        engine::Platform{log, store, resources, app, games, ads, mainQueue}, settings);
    host->setTextureTable(art.textureTable());
  }
  ~WebGame() {
    host.reset();
    store.commit();
  }
};

std::unique_ptr<WebGame> theGame;
std::string answer;  // the last JSON text handed out

// Laid-out texts, kept while they are asked for: most texts stay the same frame after frame.
using LayoutKey = std::tuple<std::string, int, float, float, bool, int, bool>;
struct Laid {
  std::vector<std::string> lines;
  float lineHeight = 0;
  int pixels = 0;  // the size drawn: smaller than asked for a shrunk text
};
std::map<LayoutKey, Laid> layouts;

const Laid& layOut(const engine::DrawItem& item, int pixels) {
  LayoutKey key{item.text,  pixels, item.w, item.h, item.wrap, static_cast<int>(item.overflow),
                item.shrink};
  auto found = layouts.find(key);
  if (found != layouts.end()) return found->second;
  if (layouts.size() > 2048) layouts.clear();
  Laid laid;
  engine::TextBox box;
  box.width = item.w;
  box.height = item.h;
  box.wrap = item.wrap;
  box.overflow = item.overflow;
  box.shrink = item.shrink;
  laid.pixels = item.shrink ? engine::shrunkSize(
                                  item.text, box, pixels,
                                  [](std::string_view run, int px) {
                                    return js_measure(run.data(), static_cast<int>(run.size()), px);
                                  },
                                  [](int px) { return js_line_height(px); })
                            : pixels;
  laid.lineHeight = js_line_height(laid.pixels);
  box.lineHeight = laid.lineHeight;
  laid.lines = engine::layOutText(item.text, box, [px = laid.pixels](std::string_view run) {
    return js_measure(run.data(), static_cast<int>(run.size()), px);
  });
  return layouts.emplace(std::move(key), std::move(laid)).first->second;
}

nlohmann::json colorOf(engine::Color c) {
  return {c.r, c.g, c.b, c.a};
}

nlohmann::json insetsOf(const engine::Insets& i) {
  return {i.left, i.top, i.right, i.bottom};
}

const char* hand(nlohmann::json value) {
  answer = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return answer.c_str();
}

std::string pathOf(const engine::Object& object) {
  std::string path = object.name();
  for (const engine::Object* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

}  // namespace

extern "C" {

// Starts the game on a screen of `width` x `height` game pixels; `font` is the TrueType file
// the letter tiles are drawn from; `services` the game services' server when the page names
// one ("http://host:port", the page's own origin when wordslice-server serves it), else empty.
// Returns 0, or 1 with the reason in the log, when the first scene cannot be loaded.
EMSCRIPTEN_KEEPALIVE int ws_init(int seed, float width, float height, const std::uint8_t* font,
                                 int fontLength, const char* services) {
  theGame.reset();
  theGame = std::make_unique<WebGame>(
      static_cast<std::uint64_t>(seed), engine::Vec2{width, height},
      std::span<const std::uint8_t>(font, static_cast<std::size_t>(fontLength)),
      services ? std::string(services) : std::string());
  js_finish_on_page_hide();
  theGame->app.setCanVibrate(js_can_vibrate() != 0);
  try {
    theGame->host->start("Splash");
  } catch (const std::exception& e) {
    theGame->log.write(std::string("Cannot start: ") + e.what());
    return 1;
  }
  return 0;
}

EMSCRIPTEN_KEEPALIVE void ws_resize(float width, float height) {
  if (theGame) theGame->host->setScreenSize({width, height});
}

// The page's safe area (notch, home bar) in game pixels in from each edge.
EMSCRIPTEN_KEEPALIVE void ws_safe_area(float left, float top, float right, float bottom) {
  if (theGame) theGame->host->setSafeArea({left, top, right, bottom});
}

// kind: 0 down, 1 move, 2 up; game pixels from the bottom left.
EMSCRIPTEN_KEEPALIVE void ws_pointer(int kind, float x, float y) {
  if (!theGame) return;
  host::GameHost& h = *theGame->host;
  if (kind == 0)
    h.pointerDown({x, y});
  else if (kind == 1)
    h.pointerMove({x, y});
  else
    h.pointerUp({x, y});
}

// key: the index of engine::Input::Key (0 Enter, 1 Escape, 2 F11, 3 Up, 4 Down, 5 Page Up,
// 6 Page Down, 7 Home, 8 End, 9 minus, 10 plus, 11 M, 12 L, 13 Backspace, 14 Delete).
EMSCRIPTEN_KEEPALIVE void ws_key(int key) {
  if (!theGame) return;
  if (key >= 0 && static_cast<std::size_t>(key) < std::size(engine::Input::kKeyNames))
    theGame->host->keyPressed(static_cast<engine::Input::Key>(key));
}

// Characters the player typed (UTF-8), for a text field; the page sends the printable ones
// besides the keys above. Dropped, as the keys are, while a screen covers the game.
EMSCRIPTEN_KEEPALIVE void ws_text(const char* utf8) {
  if (!theGame || utf8 == nullptr) return;
  theGame->host->typed(utf8);
}

// The wheel turned by `notches`, positive away from the player.
EMSCRIPTEN_KEEPALIVE void ws_scroll(double notches) {
  if (!theGame) return;
  theGame->host->scrolled(static_cast<float>(notches));
}

// focused: 0 when the page's tab was hidden, 1 when it shows again.
EMSCRIPTEN_KEEPALIVE void ws_focus(int focused) {
  if (theGame) theGame->host->focusChanged(focused != 0);
}

// The page is going away: the run under way goes into the queue with the others and
// everything is saved, as QUIT does on the desktop; the next page sends it. Nothing is
// recorded after it.
EMSCRIPTEN_KEEPALIVE void ws_finish() {
  if (!theGame) return;
  theGame->host->finishRuns();
  theGame->store.commit();
}

// One frame of `seconds` of real time. Returns 1 once the game has asked to quit.
EMSCRIPTEN_KEEPALIVE int ws_step(double seconds) {
  if (!theGame) return 1;
  if (theGame->host->quitRequested()) return 1;
  theGame->host->step(seconds);
  // What the page's storage had to say goes on the game's notice card, as on the desktop.
  if (std::optional<std::string> notice = theGame->store.takeNotice())
    theGame->log.screenNotice(*notice);
  return theGame->host->quitRequested() ? 1 : 0;
}

// The frame's draw list, its texts laid out: {"clear", "size", "items", "sounds", "music",
// "volume", "vibrate"} (music: the loop to keep playing, {c: clip, v: its own volume}, c "" for
// none; volume: what the player's settings play the sounds and the music at, 0..1, 0 while
// muted; vibrate: whether the player lets the device buzz at a cut and a verdict). Items:
// k 0 quad {c: 8 corner numbers, t, col, d, f, fu, uv: the texture's part, u0 v0 u1 v1 from
// its bottom left, when not the whole}, 1 text {b: box, col, a, px, lh, lines},
// 2 rect {b, col}.
EMSCRIPTEN_KEEPALIVE const char* ws_draw_list() {
  if (!theGame) return "null";
  const engine::DrawList list = theGame->host->drawList();
  nlohmann::json items = nlohmann::json::array();
  for (const engine::DrawItem& item : list.items) {
    nlohmann::json j;
    j["col"] = colorOf(item.color);
    switch (item.kind) {
      case engine::DrawItem::Kind::Quad: {
        j["k"] = 0;
        nlohmann::json c = nlohmann::json::array();
        for (const engine::Vec2& p : item.corners) {
          c.push_back(p.x);
          c.push_back(p.y);
        }
        j["c"] = std::move(c);
        if (!item.texture.empty()) j["t"] = item.texture;
        if (item.disc) j["d"] = 1;
        if (item.uvMin != engine::Vec2{0, 0} || item.uvMax != engine::Vec2{1, 1})
          j["uv"] = {item.uvMin.x, item.uvMin.y, item.uvMax.x, item.uvMax.y};
        if (item.frame.any()) {
          j["f"] = insetsOf(item.frame);
          j["fu"] = insetsOf(item.frameUv);
        }
        break;
      }
      case engine::DrawItem::Kind::Text: {
        if (item.text.empty() || !(item.fontSize > 0)) continue;
        const int pixels = std::max(static_cast<int>(std::lround(item.fontSize)), 1);
        const Laid& laid = layOut(item, pixels);
        j["k"] = 1;
        j["b"] = {item.x, item.y, item.w, item.h};
        j["a"] = item.align;
        j["px"] = laid.pixels;
        j["lh"] = laid.lineHeight;
        j["lines"] = laid.lines;
        break;
      }
      case engine::DrawItem::Kind::Rect:
        j["k"] = 2;
        j["b"] = {item.x, item.y, item.w, item.h};
        break;
    }
    items.push_back(std::move(j));
  }
  nlohmann::json sounds = nlohmann::json::array();
  for (const engine::SoundEvent& s : list.sounds)
    sounds.push_back({{"c", s.clip}, {"v", s.volume}});
  return hand(
      {{"clear", colorOf(list.clear)},
       {"size", {list.screenSize.x, list.screenSize.y}},
       {"items", std::move(items)},
       {"sounds", std::move(sounds)},
       {"music", {{"c", list.music.clip}, {"v", list.music.volume}}},
       {"volume",
        theGame->host->outputSettings().muted ? 0.0f : theGame->host->outputSettings().volume},
       {"vibrate", theGame->host->outputSettings().vibration}});
}

// The pictures and sounds to upload: {"images": [{name, w, h}], "sounds": [{name, rate}]}, in
// the order of ws_art_image and ws_art_sound.
EMSCRIPTEN_KEEPALIVE const char* ws_art_images() {
  if (!theGame) return "null";
  nlohmann::json images = nlohmann::json::array();
  for (const engine::ArtImage& i : theGame->art.images)
    images.push_back({{"name", i.name}, {"w", i.width}, {"h", i.height}});
  nlohmann::json sounds = nlohmann::json::array();
  for (const engine::ArtSound& s : theGame->art.sounds)
    sounds.push_back({{"name", s.name}, {"rate", s.sampleRate}});
  return hand({{"images", std::move(images)}, {"sounds", std::move(sounds)}});
}

// Image `index`'s RGBA pixels, rows from the top, painted now if the game left it for later;
// null for an image without pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* ws_art_image(int index) {
  if (!theGame || index < 0 || static_cast<std::size_t>(index) >= theGame->art.images.size())
    return nullptr;
  engine::ArtImage& image = theGame->art.images[static_cast<std::size_t>(index)];
  image.paint();
  return image.hasPixels() ? image.rgba.data() : nullptr;
}

// Sound `index`'s mono samples in [-1, 1], made now if the game left it for later; null for a
// sound without samples. ws_art_sound_length gives their number.
EMSCRIPTEN_KEEPALIVE const float* ws_art_sound(int index) {
  if (!theGame || index < 0 || static_cast<std::size_t>(index) >= theGame->art.sounds.size())
    return nullptr;
  engine::ArtSound& sound = theGame->art.sounds[static_cast<std::size_t>(index)];
  sound.make();
  return sound.samples.empty() ? nullptr : sound.samples.data();
}

EMSCRIPTEN_KEEPALIVE int ws_art_sound_length(int index) {
  if (!theGame || index < 0 || static_cast<std::size_t>(index) >= theGame->art.sounds.size())
    return 0;
  engine::ArtSound& sound = theGame->art.sounds[static_cast<std::size_t>(index)];
  sound.make();
  return static_cast<int>(sound.samples.size());
}

// --- for the page's test hook ------------------------------------------------------------------

// {"scene", "frames", "saving", "notices": the notice card's sentences, "labels": {path: text of
// every active label}, "store": {...},
//  "services": {"online", "server", "status", "player", "waiting", "screen": [line, ...],
//  "runChecking", "lastRun": {"run", "status", "reason"} or null}}
// (services: whether they talk to a server, which, the account's status line, the player's
// name, the reports not yet answered, the lines of the screen they show, whether a run sent is
// still being checked by the server, and the last run whose outcome the server told).
EMSCRIPTEN_KEEPALIVE const char* ws_state() {
  if (!theGame) return "null";
  engine::World& world = theGame->host->world();
  nlohmann::json labels = nlohmann::json::object();
  for (const engine::Object* o : world.objects()) {
    if (!o->activeInHierarchy()) continue;
    if (const auto* text = o->get<engine::Text>()) labels[pathOf(*o)] = text->getText();
  }
  const engine::OnlineGameServices& games = theGame->games;
  nlohmann::json lastRun;
  if (const auto& outcome = games.lastRunOutcome())
    lastRun = {{"run", outcome->run}, {"status", outcome->status}, {"reason", outcome->reason}};
  return hand({{"scene", world.sceneName()},
               {"frames", theGame->host->frameCount()},
               {"saving", theGame->store.saving()},
               {"notices", theGame->host->notices().shown()},
               {"labels", std::move(labels)},
               {"store", nlohmann::json::parse(theGame->store.toJson())["values"]},
               {"services",
                {{"online", games.online()},
                 {"server", games.server()},
                 {"status", games.status()},
                 {"player", games.playerName()},
                 {"waiting", games.reportsWaiting()},
                 {"screen", games.screenLines()},
                 {"runChecking", games.runOutstanding()},
                 {"lastRun", std::move(lastRun)}}}});
}

// The screen rectangle (game pixels from the bottom left) of the UI element at `path`, as
// {x, y, w, h}, or null when there is no such active object.
EMSCRIPTEN_KEEPALIVE const char* ws_rect(const char* path) {
  if (!theGame) return "null";
  engine::World& world = theGame->host->world();
  const engine::Object* o = world.findByPath(path);
  if (!o || !o->activeInHierarchy()) return "null";
  const engine::ScreenRect r = world.ui().screenRect(*o);
  return hand({{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}});
}

// Every control on screen now (an active button or text field of a canvas): [{path, x, y, w,
// h}] in game pixels from the bottom left, for the test that measures them against a thumb.
EMSCRIPTEN_KEEPALIVE const char* ws_controls() {
  if (!theGame) return "null";
  engine::World& world = theGame->host->world();
  nlohmann::json controls = nlohmann::json::array();
  for (const engine::Object* o : world.ui().elementsInDrawOrder()) {
    if (!o->get<engine::Button>() && !o->get<engine::TextField>()) continue;
    const engine::ScreenRect r = world.ui().screenRect(*o);
    if (r.w <= 0 || r.h <= 0) continue;  // a key's own button, with nothing to press
    controls.push_back({{"path", pathOf(*o)}, {"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}});
  }
  return hand(controls);
}

// The letter tiles in play: [{letter, x, y, depth}], where each is on screen (game pixels from
// the bottom left) through the main camera.
EMSCRIPTEN_KEEPALIVE const char* ws_tiles() {
  if (!theGame) return "null";
  engine::World& world = theGame->host->world();
  const engine::Camera* camera = engine::mainCamera(world);
  nlohmann::json tiles = nlohmann::json::array();
  if (camera) {
    for (const engine::Object* o : world.findAllWithTag("letter")) {
      const auto* tile = o->get<game::LetterTile>();
      const engine::Vec3 p = camera->worldToScreen(o->position(), world.screenSize());
      tiles.push_back({{"letter", tile ? tile->letter : std::string()},
                       {"x", p.x},
                       {"y", p.y},
                       {"depth", p.z}});
    }
  }
  return hand(std::move(tiles));
}

}  // extern "C"

int main() {
  // The page starts the game with ws_init once its font has arrived.
  return 0;
}
