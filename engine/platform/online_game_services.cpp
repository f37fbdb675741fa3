/*
 * Plays the game services against a server over HTTP, and hands over to the local profile whenever
 * online() is false. The device's seed, sessions, settings, cached screens and unsent reports are
 * kept in OnlineRecords. Reports are queued first; tick() then sends them one at a time, in order
 * for each pair of server and key, and opens a session where there is none. Once a run is
 * delivered, tick() asks for its outcome, and the player's progress here and there is then
 * compared and settled. Answers come in callbacks, so those that touch the present player or
 * screen first check that it is still the same one.
 */
#include "engine/platform/online_game_services.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <variant>

#include "engine/core/base64.h"
#include "engine/core/number_text.h"
#include "engine/render/draw_list.h"
#include "engine/store/data_dir.h"

namespace engine {

namespace {

using nlohmann::json;

// The names the client keeps its texts under in OnlineRecords.
constexpr std::string_view kSeed = "device seed";      // base64 of the 32 bytes
constexpr std::string_view kKey = "device key";        // base64 of its public key, once known
constexpr std::string_view kServer = "server";         // the settings screen's server
constexpr std::string_view kName = "player name";      // the settings screen's name
constexpr std::string_view kAdoptName = "adopt name";  // take the server's name at sign-in

// Where runs and the player's progress go on the server.
constexpr std::string_view kRunsPath = "/v1/runs";
constexpr std::string_view kProgressPath = "/v1/me/progress";

// What the player reads when the server's progress replaces this device's.
constexpr std::string_view kMismatchNotice = "Your progress was brought in line with the server's.";
constexpr std::string_view kRefusedNotice =
    "Your last game could not be checked, so your progress is the server's again.";
constexpr std::string_view kFromServerNotice =
    "Your progress from the server was brought to this device.";

// The digests a queued run began and ended with, kept beside it until it is delivered.
std::string runDigestsName(std::string_view reportId) {
  return "run digests " + std::string(reportId);
}

// Named by server and key together, so a player who goes back to an earlier server finds the
// session left there.
std::string sessionName(std::string_view server, std::string_view key) {
  return "session " + std::string(server) + " " + std::string(key);
}
// Holds the seed of a key this device has given up, for as long as reports made under that key
// wait in the queue.
std::string retiredName(std::string_view key) {
  return "retired " + std::string(key);
}
// The unit of order and of waiting: reports with the same server and key go one after another, and
// one that must wait holds back only its own stream.
std::string streamOf(const OnlineRecords::Report& report) {
  return report.server + " " + report.publicKey;
}

// The server could not answer just now (as opposed to answering no): try again later.
bool unreachable(int status) {
  // Zero and below mean that no usable HTTP answer came; openSession() passes -1 for its own
  // failures. Of the 4xx answers only 408 and 429 are worth another try. Any other, such as 404,
  // is a final no, except 401, which delivered() and runAnswered() handle before they ask here.
  return status <= 0 || status == 408 || status == 429 || status >= 500;
}

// A path segment with everything but unreserved characters percent-encoded.
std::string pathSegment(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // A byte above 0x7F can be negative as a plain char, which isalnum() must not be given. A
    // space becomes %20, and a two-byte UTF-8 letter such as C3 A9 becomes %C3%A9.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      // Room for the percent sign, two hex digits and the closing null.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out;
}

// The server's own sentence for a refusal, or the status.
std::string reasonOf(const HttpResponse& response) {
  // Status 0 means there was no HTTP answer at all, so there is no body worth reading.
  if (response.status == 0) return response.failure.empty() ? "no answer" : response.failure;
  // With exceptions off, a body that is not JSON gives a discarded value, for which is_object() is
  // false. An HTML error page therefore ends as "status 502" instead of a throw. The other parses
  // of answers and records here work the same way.
  const json body = json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("message") && body["message"].is_string())
    return body["message"].get<std::string>() + " (" + std::to_string(response.status) + ")";
  return "status " + std::to_string(response.status);
}

std::string clockTime(std::int64_t seconds) {
  return localTimeText(seconds, TimeShown::Clock);
}

// "2026-12-25T21:31:18.123Z" -> "2026-12-25".
std::string dayOf(const json& at) {
  if (!at.is_string()) return "";
  // substr() from 0 cannot throw, so a text shorter than ten characters comes back whole. The
  // achievements screen reads an empty day as still locked.
  return at.get<std::string>().substr(0, 10);
}

// The method a queued report goes with: the player's first progress replaces, the rest add.
std::string methodOf(const OnlineRecords::Report& report) {
  return report.path == kProgressPath ? "PUT" : "POST";
}

std::string dumped(const json& value) {
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw from dump().
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The store's values as the server takes them: {key: number or text}.
json jsonOf(const StoreValues& values) {
  json out = json::object();
  // visit() hands each value over with its own type, so a number goes out as a JSON number and a
  // text as a JSON string.
  for (const auto& [key, value] : values)
    std::visit([&, &key = key](const auto& v) { out[key] = v; }, value);
  return out;
}

// The server's values as the store keeps them; none when one is neither a 32-bit whole
// number nor a text.
std::optional<StoreValues> storeValuesOf(const json& values) {
  // adopt() passes a null when the answer has no values, and that ends here. An empty object is
  // accepted and gives an empty set.
  if (!values.is_object()) return std::nullopt;
  StoreValues out;
  for (const auto& [key, value] : values.items()) {
    if (value.is_string()) {
      out.emplace(key, value.get<std::string>());
    } else if (value.is_number_integer() &&
               value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
               value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
      out.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
    } else {
      // One bad value, such as 1.5 or 2147483648, turns down the whole set. Taking the rest would
      // give the store a mixture the server never held.
      return std::nullopt;
    }
  }
  return out;
}

// The text under `key`, or nothing when there is none (a null, a number).
std::string textAt(const json& object, std::string_view key) {
  // operator[] on a const object needs the key to be there, so the lookup goes through find().
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// Gives -1 when there is no whole-number revision: askProgress() refuses such an answer and
// agreed() does not note it. A revision of 0 is a real one and means the server holds no progress
// yet.
std::int64_t revisionOf(const json& progress) {
  const auto found = progress.find("revision");
  return found != progress.end() && found->is_number_integer() ? found->get<std::int64_t>() : -1;
}

std::string progressDigest(const json& progress) {
  return textAt(progress, "digest");
}

// A random version-4 UUID: a report's id.
std::string newUuid() {
  // Seeded once for each thread and then run on, so ids made in quick succession differ.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  std::uint64_t high = random(), low = random();
  // Bits 12 to 15 of the high half hold the version: they are cleared and set to 4, so a third
  // group of abcd becomes 4bcd.
  high = (high & ~0xF000ull) | 0x4000ull;
  // The top two bits of the low half are the variant. Set to binary 10, they make the fourth group
  // begin with 8, 9, a or b.
  low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
  // The text is 32 hex digits and 4 dashes, 36 characters and a closing null.
  char text[40];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
  return text;
}

// A missing, undecodable or wrongly sized text counts as no seed. seed() then makes a new one,
// while sendNext() has to drop the report that needed it.
std::optional<DeviceSeed> seedOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto bytes = decodeBase64(*text);
  if (!bytes || bytes->size() != DeviceSeed{}.size()) return std::nullopt;
  DeviceSeed seed{};
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  return seed;
}

std::string textOf(const DeviceSeed& seed) {
  return encodeBase64(std::string(seed.begin(), seed.end()));
}

// A name as the server takes it: trimmed, 1 to 24 characters, no control characters.
std::optional<std::string> validName(std::string_view name) {
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())) != 0)
    name.remove_prefix(1);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())) != 0)
    name.remove_suffix(1);
  std::size_t characters = 0;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks at either end, a newline among them, are trimmed by now, so this refuses control
    // characters inside the name.
    if (u < 0x20 || u == 0x7F) return std::nullopt;
    // Counts characters rather than bytes by passing over UTF-8 continuation bytes, those of the
    // form 10xxxxxx. A name of 24 two-byte letters is 48 bytes long and still fits.
    if ((u & 0xC0) != 0x80) ++characters;
  }
  if (characters == 0 || characters > 24) return std::nullopt;
  return std::string(name);
}

}  // namespace

// The references are kept, so what they refer to must outlast this object. local_ is built from
// options_.local, and members are set up in the order the class declares them, so options_ has to
// be declared before local_.
OnlineGameServices::OnlineGameServices(MainQueue& queue, Log& log, ServiceRecords& localRecords,
                                       OnlineRecords& onlineRecords, HttpClient& http,
                                       DeviceSigner& signer, Options options)
    : queue_(queue),
      log_(log),
      localRecords_(localRecords),
      online_(onlineRecords),
      http_(http),
      signer_(signer),
      options_(std::move(options)),
      local_(queue, log, localRecords, options_.local) {
  // A name from the command line holds for the whole run, so the kept one is not even looked at.
  if (!options_.playerFromCommandLine)
    if (const auto name = online_.value(kName)) local_.setPlayer(*name);
  // A device that kept its session is signed in from the start, as the local profile is.
  if (online() && options_.local.startSignedIn && !options_.local.signInFails)
    if (const auto key = publicKey()) signedIn_ = session(server(), *key).has_value();
}

// Wall-clock seconds since 1970, or the options' own clock where one is given. Session expiry and
// kept times use this; the waits between tries use clock_, which tick() adds up.
std::int64_t OnlineGameServices::now() const {
  if (options_.local.clock) return options_.local.clock();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Goes through the queue even when the result is known at once, so a request refused on the spot
// answers in the same way as one the server settled. An empty done is allowed and posts nothing.
void OnlineGameServices::complete(Done done, bool success) {
  if (done) queue_.post([done = std::move(done), success] { done(success); });
}

// --- the server and the player ----------------------------------------------------------------

std::optional<std::string> OnlineGameServices::normalisedServer(std::string_view address) {
  // Brings an address to one form, since its text becomes part of the names sessions and progress
  // are kept under: two spellings would be two servers. After the scheme, Games:0080/ ends as
  // games:80.
  std::string text(address);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0)
    text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
    text.erase(text.begin());
  std::string scheme;
  // The typed scheme is put in lower case for the comparison, so capitals match too, and the
  // lower-case form is the one kept. Neither scheme is a prefix of the other, so their order is
  // free.
  for (const std::string_view s : {"http://", "https://"}) {
    if (text.size() >= s.size() && std::equal(s.begin(), s.end(), text.begin(), [](char a, char b) {
          return a == std::tolower(static_cast<unsigned char>(b));
        })) {
      scheme = s;
      break;
    }
  }
  if (scheme.empty()) return std::nullopt;
  std::string rest = text.substr(scheme.size());
  // One closing slash is forgiven. Any other would begin a path, which is refused because request
  // paths are appended straight to this text.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty() || rest.find('/') != std::string::npos) return std::nullopt;
  std::string host = rest, port;
  // An IPv6 host stands in brackets and has colons of its own, so a port is looked for only after
  // the closing bracket: [::1]:80 splits into [::1] and 80.
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = rest.substr(0, close + 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
    for (const char c : host.substr(1, host.size() - 2))
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.')
        return std::nullopt;
  } else {
    // Splitting at the last colon leaves an extra one in the host, where the check below refuses
    // it: a:1:2 gives the host a:1.
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
    for (const char c : host)
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-')
        return std::nullopt;
  }
  if (host.empty() || host == "[]") return std::nullopt;
  if (!port.empty() || rest.find(':') != std::string::npos) {
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) != 0;
        }))
      return std::nullopt;
    // The text is one to five digits by now, so stoi() can neither throw nor overflow.
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) return std::nullopt;
    // Writing the number back drops leading zeros, so 0080 and 80 give the same server.
    port = ":" + std::to_string(number);
  }
  std::transform(host.begin(), host.end(), host.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return scheme + host + port;
}

// The first that is there wins: the run's own server, then the kept setting, then the default. A
// setting that is kept but empty counts as there.
std::string OnlineGameServices::server() const {
  if (!options_.server.empty()) return options_.server;
  if (const auto kept = online_.value(kServer)) return *kept;
  return options_.defaultServer;
}

ServicesAccount::Outcome OnlineGameServices::setServer(std::string_view address) {
  if (!options_.server.empty()) return {false, "The server is set for this run by --services."};
  // all_of() is true of an empty range, so no text and nothing but blanks both choose the local
  // profile.
  const bool none = std::all_of(address.begin(), address.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  std::string chosen;
  if (!none) {
    const auto normal = normalisedServer(address);
    if (!normal)
      return {false, "\"" + std::string(address) +
                         "\" is not a server address: give one like http://192.168.1.20:8750."};
    chosen = *normal;
  }
  // Compared with the server in use, not with the kept text, so typing the default's own address
  // stores nothing.
  if (chosen == server()) return {true, "Nothing changed."};
  // An empty text means the local profile, even where the platform names a default server.
  online_.setValue(kServer, chosen);
  // These two flags spoke of the server just left. Its session and its queued reports stay in the
  // records, and each report still goes to the server it was made for.
  signedIn_ = offline_ = false;
  closeScreen();
  if (chosen.empty()) return {true, "The game services are this device's local profile now."};
  signIn(nullptr);
  return {true, "The game services use " + chosen + " now. Signing in..."};
}

ServicesAccount::Outcome OnlineGameServices::setPlayerName(std::string_view name) {
  if (options_.playerFromCommandLine) return {false, "The name is set for this run by --player."};
  const auto valid = validName(name);
  if (!valid) return {false, "A name is 1 to 24 letters, digits or signs."};
  online_.setValue(kName, *valid);
  // A name chosen here wins over the one the server has for a recovered player, so the wish to
  // adopt that one goes.
  online_.eraseValue(kAdoptName);
  local_.setPlayer(*valid);
  if (online()) signIn(nullptr);  // the server learns the name with the next session
  return {true, "You are " + *valid + " from now on."};
}

std::string OnlineGameServices::status() const {
  if (!online()) return "Local profile on this device";
  const std::string name = local_.player();
  // Shown only while nobody is signed in: when a session is renewed in the background, the line
  // goes on saying who is signed in.
  if (signingIn_ && !signedIn_) return "Signing in to " + server() + "...";
  if (!signedIn_) return "Not signed in to " + server();
  std::string line = offline_ ? "Offline - signed in as " + name : "Signed in as " + name;
  if (const std::size_t waiting = reportsWaiting(); waiting > 0)
    line += "; " + grouped(static_cast<std::int64_t>(waiting)) +
            (waiting == 1 ? " report" : " reports") + " to send";
  return line;
}

// The seed is the player's identity: the key pair and the recovery code both come from it. It is
// made on first need and then kept.
DeviceSeed OnlineGameServices::seed() {
  if (const auto kept = seedOf(online_.value(kSeed))) return *kept;
  const DeviceSeed made = signer_.newSeed();
  online_.setValue(kSeed, textOf(made));
  // A public key kept from an earlier seed would not match the new one. The next sign-in stores
  // the right one.
  online_.eraseValue(kKey);
  return made;
}

// Nothing until a sign-in has learned the key from the signer, and nothing again after the seed
// changes. Reports cannot be queued in the meantime.
std::optional<std::string> OnlineGameServices::publicKey() const {
  return online_.value(kKey);
}

// Asking for the code is enough to make a seed where there is none, which is why this is not
// const.
std::string OnlineGameServices::recoveryCode() {
  return recoveryCodeOf(seed());
}

std::string OnlineGameServices::recoveryWarning() const {
  return "This device plays as " + local_.player() +
         " until then. Write down its own recovery code first to come back to it.";
}

ServicesAccount::Outcome OnlineGameServices::useRecoveryCode(std::string_view code) {
  const auto taken = seedOfRecoveryCode(code);
  if (!taken)
    return {false, "That is not a recovery code: check each group of four against your copy."};
  // Taken before anything is overwritten: this copy is what goes under the retired name below.
  const DeviceSeed current = seed();
  if (*taken == current) return {true, "This device already plays as that player."};
  // Reports the device's own player made and the server has not answered yet still go, under
  // the key they were made with.
  if (const auto key = publicKey()) {
    // With nothing queued under the old key its seed is not kept, and only that player's own
    // recovery code can bring the player back to this device.
    const auto& queued = online_.queued();
    if (std::any_of(queued.begin(), queued.end(),
                    [&](const OnlineRecords::Report& r) { return r.publicKey == *key; }))
      online_.setValue(retiredName(*key), textOf(current));
  }
  online_.setValue(kSeed, textOf(*taken));
  // The public key goes together with its seed, so that nothing new is queued under the player
  // just left.
  online_.eraseValue(kKey);
  // With this set, sign-ins send no name, so the recovered player is not renamed after the one
  // this device had.
  online_.setValue(kAdoptName, "1");
  signedIn_ = offline_ = false;
  closeScreen();
  if (online()) signIn(nullptr);
  return {true,
          "This device plays as the player of that code now. The player it had stays on the "
          "server, and its own recovery code brings it back."};
}

// --- sessions ---------------------------------------------------------------------------------

std::optional<OnlineGameServices::Session> OnlineGameServices::session(
    const std::string& server, const std::string& key) const {
  // A session that has run out is returned as well. sendNext() compares expiresAt itself, and
  // signIn() takes even an old one as proof that this device has signed in there before.
  const auto text = online_.value(sessionName(server, key));
  if (!text) return std::nullopt;
  const json kept = json::parse(*text, nullptr, false);
  if (!kept.is_object()) return std::nullopt;
  Session s;
  s.token = kept.value("token", "");
  s.player = kept.value("player", std::int64_t{0});
  s.name = kept.value("name", "");
  s.expiresAt = kept.value("expires_at", std::int64_t{0});
  // A session is only of use for its token, so a record without one counts as none.
  if (s.token.empty()) return std::nullopt;
  return s;
}

void OnlineGameServices::keepSession(const std::string& server, const std::string& key,
                                     const Session& s) {
  online_.setValue(
      sessionName(server, key),
      json{{"token", s.token}, {"player", s.player}, {"name", s.name}, {"expires_at", s.expiresAt}}
          .dump(-1, ' ', false, json::error_handler_t::replace));
}

void OnlineGameServices::dropSession(const std::string& server, const std::string& key) {
  online_.eraseValue(sessionName(server, key));
}

// Each step starts in the answer to the one before: sign an empty text to learn the public key,
// ask for a challenge, sign that, and trade the signature for a token. Each way out calls done,
// with the key as soon as it is known and with the HTTP status, or -1 where the failure has none.
// Nothing is stored here; the caller decides whether the session is still wanted.
void OnlineGameServices::openSession(const std::string& server, const DeviceSeed& seed,
                                     std::optional<std::string> name, Opened done) {
  signer_.sign(seed, "", [this, server, seed, name, done](std::optional<DeviceSigner::Signed> key) {
    if (!key) {
      log_.write("Game services: this device cannot make its key, so it cannot sign in");
      return done("", std::nullopt, -1);
    }
    const std::string publicKey = encodeBase64(key->publicKey);
    http_.send(
        {"POST", server + "/v1/challenges",
         json{{"public_key", publicKey}}.dump(-1, ' ', false, json::error_handler_t::replace), ""},
        [this, server, seed, name, done, publicKey](const HttpResponse& response) {
          const json body = json::parse(response.body, nullptr, false);
          const auto challenge = response.status == 200 && body.is_object() &&
                                         body.contains("challenge") && body["challenge"].is_string()
                                     ? decodeBase64(body["challenge"].get<std::string>())
                                     : std::nullopt;
          if (!challenge) {
            log_.write("Game services: no sign-in at " + server + ": " + reasonOf(response));
            // A 200 without a usable challenge is passed on as -1, so callers treat it as a server
            // out of reach and not as a success.
            return done(publicKey, std::nullopt, response.status == 200 ? -1 : response.status);
          }
          // The signature is made over the decoded bytes, while the request carries the challenge
          // back as the text the server sent.
          signer_.sign(seed, *challenge,
                       [this, server, name, done, publicKey,
                        challenge = body["challenge"].get<std::string>()](
                           std::optional<DeviceSigner::Signed> signedChallenge) {
                         if (!signedChallenge) return done(publicKey, std::nullopt, -1);
                         json request{{"public_key", publicKey},
                                      {"challenge", challenge},
                                      {"signature", encodeBase64(signedChallenge->signature)}};
                         if (name) request["name"] = *name;
                         http_.send(
                             {"POST", server + "/v1/sessions",
                              request.dump(-1, ' ', false, json::error_handler_t::replace), ""},
                             [this, server, done, publicKey](const HttpResponse& answer) {
                               const json opened = json::parse(answer.body, nullptr, false);
                               if (answer.status != 200 || !opened.is_object() ||
                                   !opened.contains("token") || !opened["token"].is_string()) {
                                 log_.write("Game services: no sign-in at " + server + ": " +
                                            reasonOf(answer));
                                 return done(publicKey, std::nullopt,
                                             answer.status == 200 ? -1 : answer.status);
                               }
                               Session s;
                               s.token = opened["token"].get<std::string>();
                               s.player = opened.value("player", std::int64_t{0});
                               s.name = opened.value("name", "");
                               // The server gives a length of time, which is turned into a moment
                               // on this device's clock, so the two clocks need not agree. A
                               // missing length counts as 0 and leaves the session already
                               // expired.
                               s.expiresAt = now() + opened.value("expires_in", std::int64_t{0});
                               done(publicKey, s, answer.status);
                             });
                       });
        });
  });
}

void OnlineGameServices::activate() {
  local_.activate();
}

void OnlineGameServices::signIn(Done done) {
  if (!online()) return local_.signIn(std::move(done));
  // Callers who come while a sign-in is under way join the list and share its result. A null done
  // is listed too, and complete() passes over it.
  waiting_.push_back(std::move(done));
  if (signingIn_) return;
  signingIn_ = true;
  if (options_.local.signInFails) return finishSignIn(false);
  // The server and the wish to adopt a name are fixed now, because the settings may change before
  // the answer comes.
  const std::string at = server();
  const bool adopt = online_.value(kAdoptName).has_value();
  openSession(at, seed(), adopt ? std::nullopt : std::optional<std::string>(local_.player()),
              [this, at, adopt](const std::string& key, std::optional<Session> opened, int status) {
                if (at != server()) return finishSignIn(false);  // the player changed server
                // Kept even when the sign-in failed after the key was made, so that runs and daily
                // scores can be queued while the server is away.
                if (!key.empty()) online_.setValue(kKey, key);
                if (opened) {
                  keepSession(at, key, *opened);
                  // The server's name is taken only after a recovery code, never over a name from
                  // the command line, and never when it is empty.
                  if (adopt && !options_.playerFromCommandLine && !opened->name.empty()) {
                    online_.setValue(kName, opened->name);
                    local_.setPlayer(opened->name);
                  }
                  // The wish is spent with the first sign-in that succeeds, whether or not a name
                  // was taken.
                  online_.eraseValue(kAdoptName);
                  offline_ = false;
                  finishSignIn(true);
                  // This device's progress and the server's, compared once signed in.
                  if (progress_.digest && progress_.adopt)
                    askProgress([this](const json& progress) { progressAtSignIn(progress); });
                  return;
                }
                // Out of reach: a device that has signed in there before stays signed in.
                if (unreachable(status) && !key.empty() && session(at, key)) {
                  offline_ = true;
                  return finishSignIn(true);
                }
                finishSignIn(false);
              });
}

void OnlineGameServices::finishSignIn(bool ok) {
  signingIn_ = false;
  signedIn_ = ok;
  // offline_ only says something about a player who is signed in, so a failure clears it.
  if (!ok) offline_ = false;
  // The list is moved out before anyone is answered, so a sign-in asked for later starts a list of
  // its own.
  auto waiters = std::move(waiting_);
  waiting_.clear();
  for (Done& done : waiters) complete(std::move(done), ok);
}

bool OnlineGameServices::isSignedIn() const {
  return online() ? signedIn_ : local_.isSignedIn();
}

void OnlineGameServices::signOut() {
  // The local profile is signed out in either case, so a later move back to it does not find the
  // player still signed in.
  local_.signOut();
  if (!online()) return;
  signedIn_ = offline_ = false;
  // Only the session at the present server goes. The seed, the key and the queue stay, so
  // sendNext() may open a new session to deliver what still waits.
  if (const auto key = publicKey()) dropSession(server(), *key);
}

// --- reports ----------------------------------------------------------------------------------

std::optional<std::string> OnlineGameServices::queueReport(std::string path, json body) {
  // A report is bound to the server and key of this moment and keeps them whatever the player
  // changes later. Gives its id, or nothing while the device has no public key.
  const auto key = publicKey();
  if (!key) return std::nullopt;
  OnlineRecords::Report report;
  report.id = newUuid();
  // The id travels in the body too, so a report sent again after a lost answer can be told from a
  // new one.
  body["report"] = report.id;
  report.server = server();
  report.publicKey = *key;
  report.path = std::move(path);
  report.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  report.queuedAt = now();
  // A stream with no wait of its own can go at the next tick, so the quiet ends for it. A report
  // for a stream already waiting changes nothing.
  if (!backoff_.contains(streamOf(report))) quietUntil_ = 0;
  return online_.enqueue(std::move(report)).id;
}

void OnlineGameServices::reportScore(std::int64_t score, std::string_view leaderboard, Done done) {
  if (!online()) return local_.reportScore(score, leaderboard, std::move(done));
  if (!signedIn_) return complete(std::move(done), false);
  // The local board takes the score whatever becomes of it at the server, and a failure of the
  // store is logged without holding back the report.
  try {
    localRecords_.reportScore(leaderboard, local_.player(), score, now());
  } catch (const StoreError& error) {
    log_.write(std::string("Game services: ") + error.what());
  }
  // The server's boards hold whole scores within 32 bits, never negative; the local board
  // keeps any other.
  if (score >= 0 && score <= std::numeric_limits<std::int32_t>::max())
    queueReport("/v1/leaderboards/" + pathSegment(leaderboard) + "/scores", json{{"score", score}});
  // True means that this device has taken the score on, not that the server has it yet.
  complete(std::move(done), true);
}

void OnlineGameServices::reportProgress(std::string_view achievement, double progress, Done done) {
  if (!online()) return local_.reportProgress(achievement, progress, std::move(done));
  if (!signedIn_) return complete(std::move(done), false);
  try {
    // Only full progress is noted locally, as an unlocking; anything short of 100 goes to the
    // server alone.
    if (progress >= 100.0) localRecords_.unlock(achievement, local_.player(), now());
  } catch (const StoreError& error) {
    log_.write(std::string("Game services: ") + error.what());
  }
  // JSON has no way to write infinity or NaN, and clamp() would let a NaN through. Finite values
  // are brought into range: 130 goes out as 100.
  if (std::isfinite(progress))
    queueReport("/v1/achievements/" + pathSegment(achievement) + "/progress",
                json{{"progress", std::clamp(progress, 0.0, 100.0)}});
  complete(std::move(done), true);
}

void OnlineGameServices::tick(double realDelta) {
  // Waits are measured in time handed to tick(), so changing the device's clock neither shortens
  // nor stretches them.
  clock_ += realDelta;
  http_.poll();
  // Sending comes before the two questions below, because both hold back while sending_ is set: a
  // report on its way may change their answers.
  if (!sending_) sendNext();
  askRunOutcome();
  fetchWhenDue();
}

void OnlineGameServices::retryLater(const std::string& stream, int retryAfter) {
  // A stream's first use here makes an entry with no failures and no wait.
  auto& [failures, next] = backoff_[stream];
  ++failures;
  // The wait doubles with each failure up to the longest one: from a first wait of 5 seconds, four
  // failures in a row wait 5, 10, 20 and 40. The exponent stops at 30, so a long absence cannot
  // make the power grow without end.
  const double wait =
      std::min(options_.lastRetrySeconds,
               options_.firstRetrySeconds * std::pow(2.0, std::min(failures - 1, 30)));
  // A delay the server asked for is the least to wait, and it may go beyond the longest wait of
  // the options.
  next = clock_ + std::max(wait, static_cast<double>(retryAfter));
}

// Walks the queue in order and starts at most one request: the first report whose stream is not
// waiting, or the sign-in that report needs. A report stays queued while it is on its way and
// leaves only in delivered(), or below when its seed is gone.
void OnlineGameServices::sendNext() {
  // Nothing can go before the first stream's wait is over (a report of another stream queued
  // meanwhile ends the quiet): a long queue costs nothing a frame while the server is away.
  if (clock_ < quietUntil_) return;
  quietUntil_ = 0;
  // Reports go in order within their stream, so once a stream's first report must wait, so do
  // the rest of it.
  std::vector<const OnlineRecords::Report*> waiting;
  double soonest = std::numeric_limits<double>::infinity();
  for (const OnlineRecords::Report& report : online_.queued()) {
    if (std::any_of(waiting.begin(), waiting.end(), [&](const OnlineRecords::Report* w) {
          return w->server == report.server && w->publicKey == report.publicKey;
        }))
      continue;
    const std::string stream = streamOf(report);
    if (const auto found = backoff_.find(stream);
        found != backoff_.end() && clock_ < found->second.second) {
      // Pointers into the queue hold here because nothing in the loop changes it without returning
      // at once.
      waiting.push_back(&report);
      soonest = std::min(soonest, found->second.second);
      continue;
    }
    const auto s = session(report.server, report.publicKey);
    if (!s || s->expiresAt <= now()) {
      // A session first, with the key the report was made under.
      const bool current = publicKey() == report.publicKey;
      // The present key's seed is the device's own. A key given up in useRecoveryCode() has its
      // seed under the retired name.
      const auto seedForKey = current ? seedOf(online_.value(kSeed))
                                      : seedOf(online_.value(retiredName(report.publicKey)));
      if (!seedForKey) {
        log_.write("Game services: a report for " + report.server +
                   " was made under a key this device no longer has; it is dropped");
        // The id is copied and the loop left at once, because report refers to the very entry that
        // remove() takes away.
        const std::string id = report.id;
        online_.remove(id);
        return;
      }
      // A sign-in counts as sending, so nothing else starts beside it. The report itself goes at a
      // later tick, when session() finds what is kept below.
      sending_ = true;
      // A retired player signs in without a name, so that this device's present name is not given
      // to it. So does a recovered one whose name is still to be learned.
      const std::optional<std::string> name =
          current && !online_.value(kAdoptName) ? std::optional(local_.player()) : std::nullopt;
      openSession(report.server, *seedForKey, name,
                  [this, server = report.server, wanted = report.publicKey, stream](
                      const std::string& key, std::optional<Session> opened, int) {
                    sending_ = false;
                    // A session under any other key would be useless to this report, so it is not
                    // kept and the stream waits as after a failure.
                    if (opened && key == wanted) {
                      keepSession(server, key, *opened);
                      backoff_.erase(stream);
                    } else {
                      retryLater(stream, 0);
                    }
                  });
      return;
    }
    // The callback holds a copy of the report, since the queue may change before the answer comes.
    sending_ = true;
    http_.send({methodOf(report), report.server + report.path, report.body, s->token},
               [this, report](const HttpResponse& response) {
                 sending_ = false;
                 delivered(report, response);
               });
    return;
  }
  // Reached only when no stream could go. The quiet lasts until the first wait is over: with waits
  // ending at 12 and 40, the queue is looked through again at 12.
  if (!waiting.empty()) quietUntil_ = soonest;
}

void OnlineGameServices::delivered(const OnlineRecords::Report& report,
                                   const HttpResponse& response) {
  const std::string stream = streamOf(report);
  if (response.status == 401) {
    // The session ended on the server: the next try opens another, at once the first time.
    dropSession(report.server, report.publicKey);
    auto& [failures, next] = backoff_[stream];
    if (failures == 0) {
      failures = 1;
      next = clock_;
      return;
    }
    return retryLater(stream, 0);
  }
  // The report is not removed, so it stays at the head of its stream and goes again with the same
  // id.
  if (unreachable(response.status)) return retryLater(stream, response.retryAfter);
  const bool answered = response.status >= 200 && response.status < 300;
  if (!answered)
    log_.write("Game services: " + report.server + " refused " +
               (report.path == kRunsPath ? "a run" : "a report") + ": " + reasonOf(response));
  backoff_.erase(stream);
  // A refused report leaves the queue just as a delivered one does; otherwise it would block those
  // behind it for good.
  online_.remove(report.id);
  // The player may have changed server or key while the report was on its way, and its answer then
  // says nothing about the progress on this device now.
  const bool here = report.server == server() && report.publicKey == publicKey();
  if (report.path == kRunsPath) {
    const std::string name = runDigestsName(report.id);
    const json digests = json::parse(online_.value(name).value_or(""), nullptr, false);
    // Read first, then erased: the report is settled, and the digests move on to the record of the
    // outstanding run, where progressAfterRun() needs them.
    online_.eraseValue(name);
    const json body = json::parse(response.body, nullptr, false);
    // The last run delivered is the one whose outcome is asked for.
    if (answered && here && body.is_object() && body.contains("run") &&
        body["run"].is_number_integer()) {
      json outstanding{{"run", body["run"]}, {"start", ""}, {"end", ""}};
      if (digests.is_object()) {
        outstanding["start"] = textAt(digests, "start");
        outstanding["end"] = textAt(digests, "end");
      }
      online_.setValue(progressName("run"), dumped(outstanding));
      // The count of questions starts again for this run, with the first of them one interval from
      // now.
      polls_ = 0;
      pollAt_ = clock_ + options_.runPollSeconds;
    }
  } else if (report.path == kProgressPath && answered && here) {
    const json body = json::parse(response.body, nullptr, false);
    // Notes the revision in the answer, if it has one. Without it, progressAtSignIn() could later
    // take this device's own upload for progress made elsewhere.
    if (body.is_object()) agreed(body);
  }
  // A key kept only for its last reports goes with the last of them.
  if (report.publicKey != publicKey()) {
    // Looked at after the removal above, so the report just settled does not count as one still
    // waiting.
    const auto& queued = online_.queued();
    if (std::none_of(queued.begin(), queued.end(), [&](const OnlineRecords::Report& r) {
          return r.publicKey == report.publicKey;
        }))
      online_.eraseValue(retiredName(report.publicKey));
  }
}

// --- the player's progress ---------------------------------------------------------------------

void OnlineGameServices::reportRun(RunUpload upload) {
  if (!online()) return;
  const auto id = queueReport(std::string(kRunsPath), json{{"run", encodeBase64(upload.run)}});
  if (!id) {
    log_.write("Game services: a run was not sent: this device has no key for " + server() +
               " yet");
    return;
  }
  // The digests stay on this device and are not part of what is sent. The id is in their name, so
  // the report has to be queued first.
  online_.setValue(runDigestsName(*id),
                   dumped(json{{"start", upload.startDigest}, {"end", upload.endDigest}}));
}

void OnlineGameServices::reportDaily(std::string_view date, std::int32_t score, std::int32_t words,
                                     std::string_view longest) {
  // Needs a server and a key but no finished sign-in, unlike reportScore(), so a day's score made
  // before the server has answered can still be queued.
  if (!online()) return;
  queueReport("/v1/daily/" + pathSegment(date) + "/scores",
              json{{"score", score}, {"words", words}, {"longest", std::string(longest)}});
}

namespace {

std::optional<GameServices::DailyRow> dailyRowOf(const json& row) {
  // A row without a whole-number rank is no row, and neither is a null, so a "me" of null leaves
  // the player's own row empty.
  if (!row.is_object() || !row.contains("rank") || !row["rank"].is_number_integer()) return {};
  GameServices::DailyRow r;
  r.rank = row["rank"].get<std::int64_t>();
  r.name = row.value("name", std::string());
  r.score = row.value("score", 0);
  r.words = row.value("words", 0);
  r.longest = row.value("longest", std::string());
  return r;
}

}  // namespace

void OnlineGameServices::fetchDaily(std::string_view date, std::function<void(DailyBoard)> answer) {
  // The answer is called only when the board was read. Without a server, or when the first request
  // fails, it is not called at all, so a caller must not wait for it.
  if (!online()) return;
  const std::string at = server();
  const auto key = publicKey();
  const auto s = key ? session(at, *key) : std::nullopt;
  const std::string board = at + "/v1/daily/" + pathSegment(date);
  auto deliver = [this](std::function<void(DailyBoard)> to, DailyBoard b) {
    queue_.post([to = std::move(to), b = std::move(b)]() mutable { to(std::move(b)); });
  };
  http_.send(
      {"GET", board + "/top?limit=10", "", ""},
      [this, board, s, answer = std::move(answer), deliver](const HttpResponse& response) mutable {
        const json top = json::parse(response.body, nullptr, false);
        if (response.status != 200 || !top.is_object() || !top.contains("rows") ||
            !top["rows"].is_array()) {
          log_.write("Game services: the day's board could not be read: " + reasonOf(response));
          return;
        }
        DailyBoard b;
        b.date = top.value("date", std::string());
        b.total = top.value("total", std::int64_t{0});
        for (const json& row : top["rows"])
          if (auto r = dailyRowOf(row)) b.top.push_back(std::move(*r));
        if (!s) return deliver(std::move(answer), std::move(b));
        // The player's own row is asked for after the top rows, so that one answer carries both.
        // If this second request fails, the board is still delivered, without that row.
        http_.send({"GET", board + "/around-me?radius=0", "", s->token},
                   [b = std::move(b), answer = std::move(answer),
                    deliver](const HttpResponse& around) mutable {
                     const json mine = json::parse(around.body, nullptr, false);
                     if (around.status == 200 && mine.is_object() && mine.contains("me"))
                       b.me = dailyRowOf(mine["me"]);
                     deliver(std::move(answer), std::move(b));
                   });
      });
}

// Notes on progress belong to one server and one key, so a change of either neither mixes them up
// nor loses them. They are "run" for the run whose outcome is awaited, "agreed" for the last
// revision noted and "adopted" for the digest last taken in.
std::string OnlineGameServices::progressName(std::string_view what) const {
  return "progress " + std::string(what) + " " + server() + " " + publicKey().value_or("");
}

bool OnlineGameServices::runOutstanding() const {
  return online() && publicKey() && online_.value(progressName("run")).has_value();
}

bool OnlineGameServices::runsQueuedHere() const {
  const std::string at = server();
  const auto key = publicKey();
  return std::any_of(online_.queued().begin(), online_.queued().end(),
                     [&](const OnlineRecords::Report& r) {
                       // A first upload of progress counts as well as a run, since either will
                       // change what the server holds. While no key is known, no report matches.
                       return r.server == at && r.publicKey == key &&
                              (r.path == kRunsPath || r.path == kProgressPath);
                     });
}

void OnlineGameServices::askRunOutcome() {
  // One question at a time: asking_ counts requests for progress too. A report being sent also
  // bars the way, because it may be a run that replaces the one asked about.
  if (asking_ > 0 || sending_ || clock_ < pollAt_ || !online()) return;
  const auto key = publicKey();
  if (!key) return;
  const std::string name = progressName("run");
  const auto kept = online_.value(name);
  if (!kept) return;
  // The last run sent is the one that counts: while another waits to go, that one will be.
  if (runsQueuedHere()) return;
  const json outstanding = json::parse(*kept, nullptr, false);
  if (!outstanding.is_object() || !outstanding.contains("run") ||
      !outstanding["run"].is_number_integer()) {
    // A record that cannot be read would be looked at again at each tick and would count as an
    // outstanding run, so it goes.
    online_.eraseValue(name);
    return;
  }
  const std::string at = server();
  const auto s = session(at, *key);
  if (!s) return;  // the next sign-in opens one
  ++asking_;
  http_.send(
      {"GET",
       at + std::string(kRunsPath) + "/" + std::to_string(outstanding["run"].get<std::int64_t>()),
       "", s->token},
      [this, at, key = *key, outstanding](const HttpResponse& response) {
        // Lowered before the check that follows, so a change of server or player cannot leave it
        // raised and stop later questions.
        --asking_;
        if (at != server() || key != publicKey()) return;
        runAnswered(outstanding, response);
      });
}

void OnlineGameServices::runAnswered(const json& outstanding, const HttpResponse& response) {
  const std::string name = progressName("run");
  // askRunOutcome() has made sure that this is a whole number, so get() cannot throw.
  const std::int64_t run = outstanding["run"].get<std::int64_t>();
  const std::string which = "run " + std::to_string(run);
  // Each answer counts, whether the server was out of reach or still had the run queued. With
  // runPolls at 3, the third such answer ends the asking.
  ++polls_;
  pollAt_ = clock_ + options_.runPollSeconds;
  // Erasing the record also ends runOutstanding(), which frees a later sign-in to settle the
  // progress by comparing it.
  const auto giveUp = [&](const std::string& why) {
    log_.write("Game services: " + which + " at " + server() + ": " + why +
               "; its outcome is not asked for any more");
    online_.eraseValue(name);
    polls_ = 0;
  };
  if (response.status == 401) {
    // The session ended on the server: another, and then the question again.
    dropSession(server(), *publicKey());
    // The run's record stays, so askRunOutcome() asks again once a new session is kept.
    signIn(nullptr);
    return;
  }
  const json body = json::parse(response.body, nullptr, false);
  if (response.status != 200 || !body.is_object()) {
    if (!unreachable(response.status)) return giveUp(reasonOf(response));
    if (polls_ >= options_.runPolls) giveUp("no answer");
    return;
  }
  const std::string status = textAt(body, "status");
  if (status == "queued") {
    if (polls_ >= options_.runPolls) giveUp("not checked yet");
    return;
  }
  // An unknown word must stop here: the branches below would count it as a run not taken and go on
  // to compare progress, which may replace this device's.
  if (status != "verified" && status != "mismatch" && status != "refused" &&
      status != "waiting_version")
    return giveUp("an outcome this game does not know, \"" + status + "\"");
  // Has to go before askProgress(): progressAfterRun() settles nothing while a run is outstanding,
  // and this record would be that run.
  online_.eraseValue(name);
  polls_ = 0;
  lastOutcome_ = RunOutcome{run, status, textAt(body, "reason")};
  if (status == "waiting_version") {
    log_.write("Game services: " + which + " waits for " + server() +
               " to know this version of the game; this device's progress stays as it is");
    return;
  }
  if (status == "verified")
    log_.write("Game services: " + server() + " played " + which + " again and took it");
  else
    log_.write("Game services: " + server() + " did not take " + which + " (" + status +
               (lastOutcome_->reason.empty() ? "" : ", " + lastOutcome_->reason) + ")");
  askProgress([this, outstanding, status](const json& progress) {
    progressAfterRun(outstanding, status, progress);
  });
}

void OnlineGameServices::askProgress(std::function<void(const json& progress)> then) {
  // Passes on only an answer with a digest and a revision of 0 or more, so those who receive it
  // need not check again. In any other case then is not called and this device's progress stays as
  // it is.
  const auto key = publicKey();
  if (!key || !progress_.digest || !progress_.adopt) return;
  const std::string at = server();
  const auto s = session(at, *key);
  if (!s) return;
  ++asking_;
  http_.send({"GET", at + std::string(kProgressPath), "", s->token},
             [this, at, key = *key, then = std::move(then)](const HttpResponse& response) {
               --asking_;
               if (at != server() || key != publicKey()) return;
               const json body = json::parse(response.body, nullptr, false);
               if (response.status != 200 || !body.is_object() || revisionOf(body) < 0 ||
                   progressDigest(body).empty()) {
                 log_.write("Game services: the player's progress at " + at +
                            " could not be read: " + reasonOf(response));
                 return;
               }
               then(body);
             });
}

void OnlineGameServices::progressAtSignIn(const json& progress) {
  const std::int64_t revision = revisionOf(progress);
  // Equal digests mean equal progress, so only the revision is noted, even while runs are still on
  // their way.
  if (progressDigest(progress) == progress_.digest()) return agreed(progress);
  // Runs of this device still on their way: their outcomes settle it.
  if (runsQueuedHere() || runOutstanding()) return;
  if (revision == 0) return sendFirstProgress();
  // With nothing agreed yet this is 0, so a device new to the player takes what the server has:
  // revision 3 against 0 is adopted, while 3 against 3 leaves both sides alone.
  const std::int64_t known =
      std::atoll(online_.value(progressName("agreed")).value_or("0").c_str());
  // Played further elsewhere (another device, or the player this device took by a recovery
  // code): the server's is the one to go on from.
  if (revision > known) return adopt(progress, std::string(kFromServerNotice));
  log_.write("Game services: this device's progress differs from the server's (revision " +
             std::to_string(revision) + "); both stay as they are");
}

void OnlineGameServices::progressAfterRun(const json& outstanding, const std::string& status,
                                          const json& progress) {
  // Adopting replaces this device's progress, so it comes last, after each case in which that
  // progress can be kept.
  const std::string digest = progressDigest(progress);
  if (digest == progress_.digest()) return agreed(progress);
  // A later run's outcome settles it.
  if (runsQueuedHere() || runOutstanding()) return;
  // Nothing there to take in (which would wipe this device's progress): this device's first.
  if (revisionOf(progress) == 0) return sendFirstProgress();
  // The player has played on since the run the server took.
  if (status == "verified" && digest == textAt(outstanding, "end")) return agreed(progress);
  // A run that began before the server's progress was last taken in could not be taken;
  // that progress stands.
  if (online_.value(progressName("adopted")) == digest && textAt(outstanding, "start") != digest)
    return agreed(progress);
  // A verified run can end here too, when the server's digest is not the one the run ended with;
  // the player then reads the mismatch notice.
  adopt(progress, std::string(status == "refused" ? kRefusedNotice : kMismatchNotice));
}

void OnlineGameServices::sendFirstProgress() {
  // The host may take its time to answer, and further sign-ins or outcomes would otherwise ask it
  // again meanwhile.
  if (!progress_.baseline || baselineAsked_) return;
  // Set before the call, because a host that answers at once clears it from inside.
  baselineAsked_ = true;
  // The host hands the values over once no run being played holds changes beyond them, so that
  // the runs after it start from what the server then holds.
  progress_.baseline([this, at = server(), key = publicKey()](StoreValues values) {
    baselineAsked_ = false;
    // Much may have happened since the question: another server or player, or a run queued whose
    // outcome now comes first. An empty set of values is not sent either.
    if (at != server() || key != publicKey() || runsQueuedHere()) return;
    if (!values.empty()) queueReport(std::string(kProgressPath), json{{"values", jsonOf(values)}});
  });
}

void OnlineGameServices::agreed(const json& progress) {
  const std::int64_t revision = revisionOf(progress);
  // Without a readable revision the one already noted stays.
  if (revision >= 0) online_.setValue(progressName("agreed"), std::to_string(revision));
}

void OnlineGameServices::adopt(const json& progress, std::string notice) {
  // Converted before anything is noted, so values that cannot be taken leave the agreed revision
  // as it was.
  auto values = storeValuesOf(progress.contains("values") ? progress["values"] : json());
  if (!values) {
    log_.write("Game services: the progress " + server() +
               " sent holds a value that is neither a number nor a text; it is not taken");
    return;
  }
  agreed(progress);
  // Lets progressAfterRun() recognise a run that began before this change and not adopt the same
  // progress a second time.
  online_.setValue(progressName("adopted"), progressDigest(progress));
  log_.write("Game services: the progress at " + server() + " (revision " +
             std::to_string(revisionOf(progress)) + ") replaces this device's");
  // The values reach the host through the main queue and not from inside the HTTP answer. The
  // callback is copied into the task, so the task does not depend on this object.
  queue_.post([adopt = progress_.adopt, values = std::move(*values),
               notice = std::move(notice)]() mutable { adopt(std::move(values), notice); });
}

// --- screens ----------------------------------------------------------------------------------

std::string OnlineGameServices::cacheName() const {
  // A cached page belongs to one server, player and screen, so no player is shown another's. The
  // name follows screen_ and shownBoard_, which must be set before it is asked for.
  const std::string key = publicKey().value_or("");
  return screen_ == Screen::Achievements
             ? "screen " + server() + " " + key + " achievements"
             : "screen " + server() + " " + key + " leaderboard " + shownBoard_;
}

void OnlineGameServices::showLeaderboard(std::string_view leaderboard) {
  if (!online()) return local_.showLeaderboard(leaderboard);
  screen_ = Screen::Leaderboard;
  shownBoard_ = std::string(leaderboard);
  openScreen();
}

void OnlineGameServices::showAchievements() {
  if (!online()) return local_.showAchievements();
  screen_ = Screen::Achievements;
  openScreen();
}

void OnlineGameServices::openScreen() {
  // Answers still on their way for an earlier screen carry the old number. They may fill the
  // cache, but they no longer touch what is shown.
  ++screenGeneration_;
  const json cached = json::parse(online_.value(cacheName()).value_or(""), nullptr, false);
  // The page from last time shows at once, with its age in the status line, until fetched() brings
  // a new one.
  shown_ = cached.is_object() ? cached : json();
  shownFresh_ = false;
  loading_ = true;
  fetchWanted_ = true;
  fetchWhenDue();
}

bool OnlineGameServices::reportsDueHere() const {
  const std::string at = server();
  return sending_ || std::any_of(online_.queued().begin(), online_.queued().end(),
                                 [&](const OnlineRecords::Report& r) {
                                   if (r.server != at) return false;
                                   // Only reports that could go now hold the screen back. Counting
                                   // those in a wait would keep it loading for as long as the
                                   // server is away.
                                   const auto found = backoff_.find(streamOf(r));
                                   return found == backoff_.end() || clock_ >= found->second.second;
                                 });
}

void OnlineGameServices::fetchWhenDue() {
  // The player's own reports on their way go first, so the screen shows the score just made.
  if (!fetchWanted_ || reportsDueHere()) return;
  fetchWanted_ = false;
  fetchScreen();
}

void OnlineGameServices::fetchScreen() {
  // All of these are fixed now, because the player may close the screen or change server before
  // the answer comes.
  const std::uint64_t generation = screenGeneration_;
  const std::string name = cacheName();
  const std::string at = server();
  const auto key = publicKey();
  const auto s = key ? session(at, *key) : std::nullopt;
  const auto failed = [this, generation](const HttpResponse& response) {
    if (generation != screenGeneration_) return;
    loading_ = false;
    log_.write("Game services: the screen could not be loaded: " + reasonOf(response));
  };
  if (screen_ == Screen::Achievements) {
    // Achievements can only be asked for as a player. Without a session, the page openScreen()
    // found in the cache stays, shown as offline.
    if (!s) {
      loading_ = false;
      return;
    }
    http_.send({"GET", at + "/v1/me/achievements", "", s->token},
               [this, generation, name, failed](const HttpResponse& response) {
                 const json body = json::parse(response.body, nullptr, false);
                 if (response.status != 200 || !body.is_object() || !body.contains("achievements"))
                   return failed(response);
                 fetched(generation, name, json{{"achievements", body["achievements"]}});
               });
    return;
  }
  const std::string board = at + "/v1/leaderboards/" + pathSegment(shownBoard_);
  http_.send({"GET", board + "/top?limit=" + std::to_string(LocalGameServices::kRowsShown), "", ""},
             [this, generation, name, failed, board, s](const HttpResponse& response) {
               json top = json::parse(response.body, nullptr, false);
               if (response.status != 200 || !top.is_object() || !top.contains("rows"))
                 return failed(response);
               json page{{"total", top.value("total", 0)}, {"top", top["rows"]}};
               if (s) page["player"] = s->player;
               if (!s) return fetched(generation, name, std::move(page));
               http_.send({"GET", board + "/around-me?radius=2", "", s->token},
                          [this, generation, name, page](const HttpResponse& around) mutable {
                            const json rows = json::parse(around.body, nullptr, false);
                            // When only this second request fails, the page is still good: it has
                            // the top rows and no rows around the player.
                            if (around.status == 200 && rows.is_object() && rows.contains("rows"))
                              page["around"] = rows["rows"];
                            fetched(generation, name, std::move(page));
                          });
             });
}

void OnlineGameServices::fetched(std::uint64_t generation, const std::string& name, json page) {
  page["fetched_at"] = now();
  // Kept before the generation is checked: a page too late for its own screen still serves the
  // next opening, under the name it was fetched for.
  online_.setValue(name, page.dump(-1, ' ', false, json::error_handler_t::replace));
  if (generation != screenGeneration_) return;
  shown_ = std::move(page);
  shownFresh_ = true;
  loading_ = false;
}

ServicesScreen OnlineGameServices::shownScreen() const {
  ServicesScreen shown;
  shown.kind = screen_ == Screen::Achievements ? ServicesScreen::Kind::Achievements
                                               : ServicesScreen::Kind::Leaderboard;
  shown.title = local_.title(screen_, shownBoard_);
  shown.panelTexture = options_.local.panelTexture;
  shown.buttonTexture = options_.local.buttonTexture;
  const bool have = shown_.is_object();
  const std::string updated =
      have ? "last updated " + clockTime(shown_.value("fetched_at", std::int64_t{0})) : "";
  const std::string who =
      signedIn_ ? "Signed in as " + local_.player() : std::string("Not signed in");
  if (!have) {
    // With no page at all, a failed load falls back to the local profile's rows, so the player
    // still sees the records made on this device.
    shown.status = loading_ ? "Loading..." : "Offline - this device's own records";
    shown.rows = loading_ ? std::vector<ServicesScreen::Row>{{{"Loading..."}}}
                          : local_.rows(screen_, shownBoard_);
    return shown;
  }
  // Neither loading nor fresh means that the page came from the cache and the fetch failed or
  // could not be made, so its age is shown in place of the player count.
  if (loading_)
    shown.status = "Loading... (" + updated + ")";
  else if (!shownFresh_)
    shown.status = "Offline - " + updated;
  else if (screen_ == Screen::Leaderboard) {
    const auto total = shown_.value("total", std::int64_t{0});
    shown.status = who + " - " + grouped(total) + (total == 1 ? " player" : " players");
  } else {
    shown.status = who;
  }

  if (screen_ == Screen::Achievements) {
    const json& kept = shown_["achievements"];
    // The game's own list sets the rows and their order. One the server does not mention shows as
    // locked, and an id the game does not know is not shown.
    for (const LocalGameServices::Achievement& a : options_.local.achievements) {
      std::string at;
      if (kept.is_array())
        for (const json& k : kept)
          if (k.is_object() && k.value("id", "") == a.id && k.value("unlocked", false))
            at = dayOf(k.contains("at") ? k["at"] : json());
      const bool unlocked = !at.empty();
      shown.rows.push_back(
          {{a.name, a.needs, unlocked ? "unlocked " + at : "locked"}, false, unlocked});
    }
    return shown;
  }

  const std::int64_t me = shown_.value("player", std::int64_t{-1});
  std::int64_t lastRank = 0;
  const auto add = [&](const json& row) {
    if (!row.is_object()) return;
    const std::int64_t rank = row.value("rank", std::int64_t{0});
    // The rows around the player may repeat some of the top ones: after ranks 1 to 10, a second
    // list of 9 to 13 adds only 11, 12 and 13. A row without a rank counts as 0 and is passed
    // over.
    if (rank <= lastRank) return;
    // Marks a jump in the ranks, though not before the first row: 40 after 10 gets the dots, 11
    // after 10 does not.
    if (lastRank > 0 && rank > lastRank + 1) shown.rows.push_back({{"..."}});
    lastRank = rank;
    shown.rows.push_back(
        {{grouped(rank) + ".", row.value("name", ""), grouped(row.value("score", std::int64_t{0})),
          dayOf(row.contains("at") ? row["at"] : json())},
         row.value("player", std::int64_t{-2}) == me});
  };
  if (shown_.contains("top") && shown_["top"].is_array())
    for (const json& row : shown_["top"]) add(row);
  if (shown_.contains("around") && shown_["around"].is_array())
    for (const json& row : shown_["around"]) add(row);
  if (shown.rows.empty()) shown.rows.push_back({{"No scores yet"}});
  return shown;
}

OnlineGameServices::Screen OnlineGameServices::screen() const {
  return online() ? screen_ : local_.screen();
}

std::vector<std::string> OnlineGameServices::screenLines() const {
  if (!online()) return local_.screenLines();
  if (screen_ == Screen::None) return {};
  return shownScreen().lines();
}

void OnlineGameServices::closeScreen() {
  // Both overlays are closed, because online() may have changed since the screen was opened.
  local_.closeScreen();
  screen_ = Screen::None;
  // A page still on its way must not appear on a screen that has been closed.
  ++screenGeneration_;
  loading_ = false;
  fetchWanted_ = false;
}

bool OnlineGameServices::screenShowing() const {
  return screen() != Screen::None;
}

bool OnlineGameServices::pressOverlay(Vec2 screenPoint, Vec2 screenSize) {
  if (!online()) return local_.pressOverlay(screenPoint, screenSize);
  // False leaves the press to whatever lies beneath. An open screen uses up each press, also one
  // beside the close button.
  if (screen_ == Screen::None) return false;
  if (ServicesScreen::closeButton(screenSize).contains(screenPoint)) closeScreen();
  return true;
}

void OnlineGameServices::back() {
  closeScreen();
}

void OnlineGameServices::appendOverlay(DrawList& list) const {
  if (!online()) return local_.appendOverlay(list);
  // The screen is put together anew at each call, so it follows the loading state, the player's
  // name and the page without being told of a change.
  if (screen_ != Screen::None) shownScreen().append(list);
}

}  // namespace engine
