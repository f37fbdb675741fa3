#include "web/web_crypto_signer.h"

#include <emscripten.h>

#include <stdexcept>
#include <utility>

// clang-format off

// Fills `out` with `length` bytes of the browser's secure random source; 0 when it has none.
EM_JS(int, js_random_bytes, (std::uint8_t* out, int length), {
  try {
    crypto.getRandomValues(HEAPU8.subarray(out, out + length));
    return 1;
  } catch (e) {
    return 0;
  }
});

// Signs `length` bytes at `message` with the key pair of the 32-byte seed at `seed`, and hands
// the public key and the signature (or why not) to _ws_signed(id, ...). Everything it needs is
// copied before it returns; the answer always comes later, from the promise.
EM_JS(void, js_ed25519_sign, (unsigned id, const std::uint8_t* seed, const char* message,
                              int length), {
  const subtle = globalThis.crypto && globalThis.crypto.subtle;
  const pkcs8 = new Uint8Array(48);
  pkcs8.set([0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70,
             0x04, 0x22, 0x04, 0x20]);
  pkcs8.set(HEAPU8.subarray(seed, seed + 32), 16);
  const bytes = HEAPU8.slice(message, message + length);
  const deliver = (key, signature, why) => {
    let keys = 0, reason = 0;
    if (key) {
      keys = _malloc(96);
      HEAPU8.set(key, keys);
      HEAPU8.set(signature, keys + 32);
    } else {
      const size = lengthBytesUTF8(why) + 1;
      reason = _malloc(size);
      stringToUTF8(why, reason, size);
    }
    try {
      _ws_signed(id, keys, keys ? keys + 32 : 0, reason);
    } finally {
      _free(keys);
      _free(reason);
    }
  };
  const fromBase64Url = (text) =>
    Uint8Array.from(atob(text.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
  Promise.resolve()
    .then(() => {
      if (!subtle) throw new Error("this page has no WebCrypto (it needs an https page, or one from this computer)");
      return subtle.importKey("pkcs8", pkcs8, { name: "Ed25519" }, true, ["sign"]);
    })
    .then((key) => Promise.all([subtle.sign({ name: "Ed25519" }, key, bytes),
                                subtle.exportKey("jwk", key)]))
    .then(([signature, jwk]) => {
      const key = fromBase64Url(jwk.x || "");
      const signed = new Uint8Array(signature);
      if (key.length !== 32 || signed.length !== 64) throw new Error("odd Ed25519 sizes");
      return [key, signed];
    })
    .finally(() => pkcs8.fill(0))
    .then(([key, signed]) => deliver(key, signed, null),
          (e) => deliver(null, null, e instanceof DOMException ? e.name + ": " + e.message
                                                                : String((e && e.message) || e)));
});

// clang-format on

namespace web {

namespace {

// Which signer waits for which answer: the page calls back with a number, and the signer that
// asked may be gone by then (the game restarted).
std::map<std::uint32_t, WebCryptoSigner*>& askers() {
  static std::map<std::uint32_t, WebCryptoSigner*> map;
  return map;
}
std::uint32_t nextId = 1;

}  // namespace

WebCryptoSigner::~WebCryptoSigner() {
  for (const auto& [id, done] : waiting_) askers().erase(id);
}

engine::DeviceSeed WebCryptoSigner::newSeed() {
  engine::DeviceSeed seed{};
  // Every browser that runs this page has one; a key made of anything else would be guessable.
  if (js_random_bytes(seed.data(), static_cast<int>(seed.size())) == 0)
    throw std::runtime_error("this browser has no secure random numbers to make a key from");
  return seed;
}

void WebCryptoSigner::sign(const engine::DeviceSeed& seed, std::string message, Done done) {
  const std::uint32_t id = nextId++;
  waiting_.emplace(id, std::move(done));
  askers().emplace(id, this);
  js_ed25519_sign(id, seed.data(), message.data(), static_cast<int>(message.size()));
}

void WebCryptoSigner::answer(std::uint32_t id, const std::uint8_t* publicKey,
                             const std::uint8_t* signature, const char* why) {
  const auto asker = askers().find(id);
  if (asker == askers().end()) return;
  WebCryptoSigner& self = *asker->second;
  askers().erase(asker);
  const auto waiting = self.waiting_.find(id);
  if (waiting == self.waiting_.end()) return;
  Done done = std::move(waiting->second);
  self.waiting_.erase(waiting);
  if (publicKey == nullptr || signature == nullptr) {
    if (!self.toldCannot_) {
      self.toldCannot_ = true;
      self.log_.write(std::string("The game services cannot sign in from this browser: ") +
                      (why ? why : "no reason given"));
    }
    done(std::nullopt);
    return;
  }
  Signed out;
  out.publicKey.assign(reinterpret_cast<const char*>(publicKey), 32);
  out.signature.assign(reinterpret_cast<const char*>(signature), 64);
  done(std::move(out));
}

}  // namespace web

extern "C" {

// The page's script delivers a signing's answer here (see js_ed25519_sign).
EMSCRIPTEN_KEEPALIVE void ws_signed(unsigned id, const std::uint8_t* publicKey,
                                    const std::uint8_t* signature, const char* why) {
  web::WebCryptoSigner::answer(id, publicKey, signature, why);
}

}  // extern "C"
