#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/platform/device_signer.h"

namespace web {

// The device's Ed25519 key in the browser's own WebCrypto (crypto.subtle, "Ed25519"): the seed
// is imported as the private key (PKCS#8 around the RFC 8032 seed, as libsodium's
// crypto_sign_seed_keypair takes it), the message signed, and the public key read back from the
// key's JWK. Seeds come from crypto.getRandomValues.
//
// Signing is asynchronous: sign() starts it in the page's script and returns; the browser's
// answer arrives between frames through ws_signed (exported to the page), which calls the
// waiting `done` on the main thread. A browser that cannot sign (no WebCrypto, which a page
// served over plain http from another machine does not get, or no Ed25519 in it) answers
// nothing, and the log says why once.
class WebCryptoSigner final : public engine::DeviceSigner {
 public:
  explicit WebCryptoSigner(engine::Log& log) : log_(log) {}
  // Answers still on their way are dropped when they come.
  ~WebCryptoSigner() override;
  WebCryptoSigner(const WebCryptoSigner&) = delete;
  WebCryptoSigner& operator=(const WebCryptoSigner&) = delete;

  engine::DeviceSeed newSeed() override;
  void sign(const engine::DeviceSeed& seed, std::string message, Done done) override;

  // The browser's answer to the signing numbered `id`: the 32-byte public key and the 64-byte
  // signature, or null ones and the reason it could not sign.
  static void answer(std::uint32_t id, const std::uint8_t* publicKey, const std::uint8_t* signature,
                     const char* why);

 private:
  engine::Log& log_;
  std::map<std::uint32_t, Done> waiting_;
  bool toldCannot_ = false;
};

}  // namespace web
