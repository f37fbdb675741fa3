/*
 * Turns a recorded run into a compact byte string and back, and works out the figures that
 * describe it: a digest of the store's values, the claimed totals and the time played.
 * RunLog::encode pushes the fields through a Writer, and RunLog::decode takes them from a Reader
 * in the same order, with one pair of helpers for the event list. Nothing in the bytes names a
 * field, so the order of calls is the format, and a change on one side needs its match on the
 * other. The Reader checks sizes and ranges as it goes and throws at the first value that does not
 * fit. The digest depends on the exact bytes fed to it, so a change there alters the digest of
 * stores already recorded.
 */
#include "host/run_log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "engine/core/time.h"
#include "game/state/keys.h"

namespace host {

namespace {

// Written without a length before it, unlike the texts, as decode compares it before it knows the
// format.
constexpr std::string_view kMagic = "WSRUN";
// Nothing a player's screen sends lies this far outside it; a larger figure is a doctored run.
constexpr float kFarthestPointer = 100000;
// In pixels; bounds the screen's sides and the safe area's insets alike.
constexpr float kLargestScreen = 16384;
// In bytes, so 65536 still passes.
constexpr std::size_t kLongestText = 1 << 16;

// Appends values without padding or names; fixed-size numbers go lowest byte first, whatever the
// machine's own order.
class Writer {
 public:
  void byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
  // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes 0xAC 0x02, and
  // 0 takes one byte.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      byte(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    byte(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3. The right shift by 63 gives all ones for a negative number and zero
  // otherwise.
  void signedVarint(std::int64_t v) {
    varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void fixed64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // The bit pattern, not a decimal text, so a replay starts from exactly the same number.
  void f64(double v) { fixed64(std::bit_cast<std::uint64_t>(v)); }
  void f32(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
  }
  // The length counts bytes and comes first, so the text may hold any byte, zero included.
  void text(std::string_view s) {
    varint(s.size());
    out_.append(s);
  }
  void insets(const engine::Insets& i) {
    f32(i.left);
    f32(i.top);
    f32(i.right);
    f32(i.bottom);
  }
  void vec(engine::Vec2 v) {
    f32(v.x);
    f32(v.y);
  }
  // Moves the bytes out, so it is the last call on a writer.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Walks over bytes it does not own, which must outlive it. at_ never passes the end of the input,
// which the subtractions in text() and left() rely on. The `what` handed to the reading methods
// names the field in the error's message.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  [[noreturn]] static void fail(const std::string& what) {
    throw RunFormatError("not a run: " + what);
  }
  std::uint8_t byte(const char* what) {
    if (at_ >= in_.size()) fail(std::string("it ends inside ") + what);
    return static_cast<std::uint8_t>(in_[at_++]);
  }
  // Ten bytes at most, the last at shift 63; if that one still says more follow, the number is
  // refused instead of being shifted beyond 64 bits.
  std::uint64_t varint(const char* what) {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte(what);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if ((b & 0x80) == 0) return v;
    }
    fail(std::string("a number too long in ") + what);
  }
  // Undoes the folding of Writer::signedVarint: 3 gives 1 ^ -1, which is -2.
  std::int64_t signedVarint(const char* what) {
    const std::uint64_t v = varint(what);
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  // Read in 64 bits and then checked, so 2147483648 is refused and does not wrap round to a
  // negative number.
  std::int32_t int32(const char* what) {
    const std::int64_t v = signedVarint(what);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
      fail(std::string(what) + " is outside 32 bits");
    return static_cast<std::int32_t>(v);
  }
  std::uint32_t uint32(const char* what) {
    const std::uint64_t v = varint(what);
    if (v > std::numeric_limits<std::uint32_t>::max())
      fail(std::string(what) + " is outside 32 bits");
    return static_cast<std::uint32_t>(v);
  }
  std::uint64_t fixed64(const char* what) {
    std::uint64_t v = 0;
    // Each byte is widened before the shift, since a shift of an int by 32 or more would be
    // undefined.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(byte(what)) << (8 * i);
    return v;
  }
  // Infinities are refused along with NaN, so callers can compare and add what they get.
  double f64(const char* what) {
    const double v = std::bit_cast<double>(fixed64(what));
    if (!std::isfinite(v)) fail(std::string(what) + " is not a number");
    return v;
  }
  float f32(const char* what) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte(what)) << (8 * i);
    const float v = std::bit_cast<float>(bits);
    if (!std::isfinite(v)) fail(std::string(what) + " is not a number");
    return v;
  }
  // Only 0 and 1 pass, so a flag has a single encoding.
  bool flag(const char* what) {
    const std::uint8_t b = byte(what);
    if (b > 1) fail(std::string(what) + " is neither 0 nor 1");
    return b == 1;
  }
  std::string text(const char* what) {
    const std::uint64_t size = varint(what);
    // Compared with what is left, not added to at_, so a huge size cannot overflow the sum; it
    // also comes before the copy is allocated.
    if (size > in_.size() - at_) fail(std::string("it ends inside ") + what);
    if (size > kLongestText) fail(std::string(what) + " is too long");
    std::string s(in_.substr(at_, size));
    at_ += size;
    return s;
  }
  engine::Vec2 pointer(const char* what) {
    // Braces evaluate their parts from left to right, so x is read before y; the arguments of a
    // plain function call would carry no such promise. The insets and the screen size rely on the
    // same rule.
    const engine::Vec2 v{f32(what), f32(what)};
    if (std::fabs(v.x) > kFarthestPointer || std::fabs(v.y) > kFarthestPointer)
      fail(std::string(what) + " lies far outside any screen");
    return v;
  }
  engine::Insets insets(const char* what) {
    const engine::Insets i{f32(what), f32(what), f32(what), f32(what)};
    for (const float v : {i.left, i.top, i.right, i.bottom})
      if (!(v >= 0 && v <= kLargestScreen))
        fail(std::string(what) + " is not a screen's safe area");
    return i;
  }
  // Each side is at least 1, so no later division by a width or height meets zero; fractions are
  // allowed.
  engine::Vec2 screen(const char* what) {
    const engine::Vec2 v{f32(what), f32(what)};
    if (!(v.x >= 1 && v.y >= 1 && v.x <= kLargestScreen && v.y <= kLargestScreen))
      fail(std::string(what) + " is not a screen's size");
    return v;
  }
  std::size_t left() const { return in_.size() - at_; }
  bool atEnd() const { return at_ == in_.size(); }
  void expect(std::string_view bytes, const char* what) {
    // substr stops at the end of the input, so a shorter input compares unequal and fails.
    if (in_.substr(at_, bytes.size()) != bytes) fail(what);
    at_ += bytes.size();
  }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

// Takes the key names to be one for each Key, in order from 0; a key byte must lie below it.
constexpr std::size_t kKeyCount = std::size(engine::Input::kKeyNames);

// The count, then for each event its kind and only the fields that kind uses. The kind is stored
// as the enumerator's number, so reordering the kinds would change what recorded runs mean.
void writeEvents(Writer& w, std::span<const RunEvent> events) {
  w.varint(events.size());
  for (const RunEvent& e : events) {
    w.byte(static_cast<std::uint8_t>(e.kind));
    switch (e.kind) {
      case RunEvent::Kind::Frames:
        // One event stands for `count` frames in a row of the same length.
        w.varint(e.count);
        w.varint(e.micros);
        break;
      case RunEvent::Kind::Down:
      case RunEvent::Kind::Move:
      case RunEvent::Kind::Up:
      case RunEvent::Kind::ScreenSize:
        w.vec(e.position);
        break;
      case RunEvent::Kind::Key:
        w.byte(static_cast<std::uint8_t>(e.key));
        break;
      case RunEvent::Kind::Type:
        w.text(e.text);
        break;
      case RunEvent::Kind::Focus:
      case RunEvent::Kind::FullScreen:
        w.byte(e.flag ? 1 : 0);
        break;
      case RunEvent::Kind::Scroll:
        w.f32(e.notches);
        break;
      case RunEvent::Kind::SafeArea:
        w.insets(e.insets);
        break;
    }
  }
}

// Adds to what `into` already holds. A throw part of the way leaves the events read so far in it,
// so a caller that catches the error must not take the list as complete.
void readEvents(Reader& r, std::vector<RunEvent>& into, std::uint8_t format) {
  const std::uint64_t count = r.varint("the number of events");
  // Has an error type of its own, so a caller can tell a run that is too long from one that is
  // malformed.
  if (count > RunLog::kMaxEvents)
    throw RunTooLargeError("the run holds " + std::to_string(count) + " events, more than " +
                           std::to_string(RunLog::kMaxEvents));
  // Every event takes at least a byte: a count beyond what is left cannot be true.
  if (count > r.left()) Reader::fail("it counts more events than it holds");
  // Only after both checks on the count, so a false count cannot ask for a vast amount of memory.
  into.reserve(into.size() + count);
  for (std::uint64_t i = 0; i < count; ++i) {
    RunEvent e;
    const std::uint8_t kind = r.byte("an event");
    // SafeArea has to stay the last kind for this bound to hold. It came with format 3, so in an
    // older run its number is as unknown as one beyond it.
    if (kind > static_cast<std::uint8_t>(RunEvent::Kind::SafeArea) ||
        (kind == static_cast<std::uint8_t>(RunEvent::Kind::SafeArea) && format < 3))
      Reader::fail("event " + std::to_string(i + 1) + " is of no known kind");
    e.kind = static_cast<RunEvent::Kind>(kind);
    switch (e.kind) {
      case RunEvent::Kind::Frames:
        e.count = r.uint32("a frame count");
        e.micros = r.uint32("a frame's length");
        break;
      case RunEvent::Kind::Down:
      case RunEvent::Kind::Move:
      case RunEvent::Kind::Up:
        e.position = r.pointer("a pointer position");
        break;
      case RunEvent::Kind::ScreenSize:
        // The same two floats as a pointer position, but held to the narrower range of a screen: a
        // pointer may be negative, a side may not.
        e.position = r.screen("a screen size");
        break;
      case RunEvent::Kind::Key: {
        const std::uint8_t key = r.byte("a key");
        // Checked before the cast, so that no Key outside the enumeration reaches the game.
        if (key >= kKeyCount) Reader::fail("event " + std::to_string(i + 1) + " is no known key");
        e.key = static_cast<engine::Input::Key>(key);
        break;
      }
      case RunEvent::Kind::Type:
        e.text = r.text("a typed text");
        break;
      case RunEvent::Kind::Focus:
      case RunEvent::Kind::FullScreen:
        e.flag = r.flag("a flag");
        break;
      case RunEvent::Kind::Scroll:
        e.notches = r.f32("a scroll");
        break;
      case RunEvent::Kind::SafeArea:
        e.insets = r.insets("a safe area");
        break;
    }
    into.push_back(std::move(e));
  }
}

}  // namespace

// 0 stands for the fixed frame, which thus comes back exactly and not rounded to a microsecond;
// 20000 gives 0.02 s.
double frameSeconds(std::uint32_t micros) {
  return micros == 0 ? engine::Time::kFixedFrame : micros / 1e6;
}

namespace {

// 64-bit FNV-1a, byte by byte. A zero byte only multiplies by the prime (x ^ 0 is x), so a
// number's zero bytes at the top, the most of every length, are one multiplication by a power of
// it: the same digest, with about a third fewer steps for a store of words.
class Fnv1a {
 public:
  void byte(std::uint8_t b) { h_ = (h_ ^ b) * kPrime; }
  void text(std::string_view s) {
    for (char c : s) byte(static_cast<std::uint8_t>(c));
  }
  // `v` as `bytes` bytes, the lowest first.
  void number(std::uint64_t v, int bytes) {
    // 300 as four bytes feeds 0x2C and 0x01, then multiplies by the prime squared for the two zero
    // bytes left. A zero between other bytes still goes through byte(), and when all bytes were
    // fed the factor is 1. `bytes` may be 8 at most, the last index of the table.
    int fed = 0;
    for (; fed < bytes && v != 0; ++fed, v >>= 8) byte(static_cast<std::uint8_t>(v));
    h_ *= kPrimePowers[static_cast<std::size_t>(bytes - fed)];
  }
  std::uint64_t value() const { return h_; }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;
  static constexpr std::array<std::uint64_t, 9> kPrimePowers = [] {
    std::array<std::uint64_t, 9> powers{};
    powers[0] = 1;
    // Wraps modulo 2^64 just as the repeated multiplication in byte() does, which is why the two
    // agree.
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * kPrime;
    return powers;
  }();
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

}  // namespace

// The values are walked in key order, so the order in which they were stored makes no difference.
// The lengths keep neighbours apart: key "ab" with text "c" does not feed the same bytes as key
// "a" with text "bc".
std::uint64_t digestOf(const engine::StoreValues& values) {
  Fnv1a h;
  for (const auto& [key, value] : values) {
    h.number(key.size(), 8);
    h.text(key);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      // The 0 here and the 1 below mark the type, so a number and a text are fed differently even
      // where their bytes agree.
      h.byte(0);
      h.number(static_cast<std::uint32_t>(*number), 4);
    } else {
      const std::string& text = std::get<std::string>(value);
      h.byte(1);
      h.number(text.size(), 8);
      h.text(text);
    }
  }
  return h.value();
}

// Filled from the right and padded with zeros to 16 digits, so 255 gives 00000000000000ff.
std::string digestText(std::uint64_t digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, digest >>= 4) out[static_cast<std::size_t>(i)] = kHex[digest & 15];
  return out;
}

// Reads the totals out of the values and leaves the claim's valuesDigest unset, which the caller
// fills in from digestOf.
RunClaim claimOf(const engine::StoreValues& values) {
  RunClaim claim;
  claim.score = engine::intIn(values, game::keys::kBestScore);
  claim.coins = engine::intIn(values, game::keys::kCoins);
  claim.boxes = engine::intIn(values, game::keys::kBox);
  // The entries the game reads as found words (game::keys::wordzIndex), not every key that
  // shares their prefix.
  const std::string_view prefix = game::keys::kWordzPrefix;
  // The keys are sorted, so those with the prefix stand together: the walk starts at the first and
  // stops at the first key without it. An empty text or a number under such a key is not counted.
  for (auto it = values.lower_bound(prefix); it != values.end() && it->first.starts_with(prefix);
       ++it)
    if (const auto* text = std::get_if<std::string>(&it->second);
        text && !text->empty() && game::keys::wordzIndex(it->first))
      ++claim.foundWords;
  return claim;
}

void replaceValues(engine::Store& store, const engine::StoreValues& values) {
  // Cleared first, or keys that `values` lacks would survive and the store's digest would differ.
  store.deleteAll();
  for (const auto& [key, value] : values) {
    if (const auto* number = std::get_if<std::int32_t>(&value))
      store.setInt(key, *number);
    else
      store.setText(key, std::get<std::string>(value));
  }
}

// Summed in 64 bits, as one event alone may count nearly 2^32 frames.
std::int64_t RunLog::frames() const {
  std::int64_t n = 0;
  for (const RunEvent& e : events)
    if (e.kind == RunEvent::Kind::Frames) n += e.count;
  return n;
}

// A frame longer than kMaxFrame counts as kMaxFrame, so this can be less than the real time that
// passed.
double RunLog::seconds() const {
  double s = 0;
  for (const RunEvent& e : events)
    if (e.kind == RunEvent::Kind::Frames)
      s += e.count * std::min(frameSeconds(e.micros), engine::Time::kMaxFrame);
  return s;
}

// Carries neither the opening mark nor a format number, unlike RunLog::encode.
std::string encodeEvents(std::span<const RunEvent> events) {
  Writer w;
  writeEvents(w, events);
  return w.take();
}

void decodeEvents(std::string_view bytes, std::vector<RunEvent>& into) {
  Reader r(bytes);
  // The bytes do not say their format, so they are read as the current one.
  readEvents(r, into, RunLog::kFormat);
  if (!r.atEnd()) Reader::fail("there are bytes after its events");
}

// Each line here has its counterpart in decode, at the same place and of the same kind. A field
// added, dropped or moved needs a new kFormat and a branch on the format in decode, or runs
// written earlier would be read out of step.
std::string RunLog::encode() const {
  Writer w;
  for (char c : kMagic) w.byte(static_cast<std::uint8_t>(c));
  w.byte(kFormat);
  w.text(gameVersion);
  w.text(start.scene);
  w.text(start.firstScene);
  w.byte(start.sessionStart ? 1 : 0);
  w.text(start.random);
  w.f64(start.time);
  w.signedVarint(start.frameCount);
  w.f32(start.timeScale);
  w.f64(start.physicsLeftover);
  w.vec(start.pointer);
  w.byte(start.pointerDown ? 1 : 0);
  w.signedVarint(start.playNow);
  w.signedVarint(start.adNumber);
  w.vec(start.screen);
  w.insets(start.safeArea);
  w.byte(start.keyboardUsed ? 1 : 0);
  w.byte(start.canQuit ? 1 : 0);
  w.byte(start.canVibrate ? 1 : 0);
  w.signedVarint(start.utcDay);
  w.fixed64(start.valuesDigest);
  writeEvents(w, events);
  w.fixed64(claim.valuesDigest);
  w.signedVarint(claim.score);
  w.signedVarint(claim.coins);
  w.signedVarint(claim.boxes);
  w.signedVarint(claim.foundWords);
  return w.take();
}

// Gives back a whole run or throws. The claim is only read here; nothing compares it with what the
// events lead to.
RunLog RunLog::decode(std::string_view bytes) {
  Reader r(bytes);
  r.expect(kMagic, "it does not begin as a run does");
  // Read before the rest, as the layout of what follows depends on it.
  const std::uint8_t format = r.byte("the format");
  if (format < kOldestFormat || format > kFormat)
    Reader::fail("format " + std::to_string(format) + ", this game reads formats " +
                 std::to_string(kOldestFormat) + " to " + std::to_string(kFormat));
  RunLog run;
  run.gameVersion = r.text("the game version");
  RunStart& s = run.start;
  s.scene = r.text("the scene");
  s.firstScene = r.text("the first scene");
  s.sessionStart = r.flag("the session flag");
  s.random = r.text("the random numbers' state");
  s.time = r.f64("the clock");
  s.frameCount = r.signedVarint("the frame count");
  s.timeScale = r.f32("the time scale");
  s.physicsLeftover = r.f64("the physics' time");
  s.pointer = r.pointer("the pointer");
  s.pointerDown = r.flag("the pointer's state");
  s.playNow = r.int32("the play flag");
  s.adNumber = r.int32("the advertising counter");
  s.screen = r.screen("the screen size");
  // Older runs go straight from the screen size to the date; for them these four keep the values
  // RunStart begins with.
  if (format >= 3) {
    s.safeArea = r.insets("the safe area");
    s.keyboardUsed = r.flag("the keyboard's use");
    s.canQuit = r.flag("whether the game can quit");
    s.canVibrate = r.flag("whether the device can buzz");
  }
  s.utcDay = r.signedVarint("the date");
  s.valuesDigest = r.fixed64("the digest of the values");
  if (s.scene.empty()) Reader::fail("it names no scene");
  readEvents(r, run.events, format);
  run.claim.valuesDigest = r.fixed64("the claimed digest");
  run.claim.score = r.int32("the claimed score");
  run.claim.coins = r.int32("the claimed coins");
  run.claim.boxes = r.int32("the claimed boxes");
  run.claim.foundWords = r.int32("the claimed word count");
  // A run has to fill its bytes exactly, so one with something appended is refused even though all
  // its fields could be read.
  if (!r.atEnd()) Reader::fail("there are bytes after its end");
  return run;
}

}  // namespace host
