/*
 * Makes random seeds and signs messages with a key pair derived afresh from the seed on each call,
 * so the signer itself keeps no key.
 */
#include "engine/platform/sodium_signer.h"

#include <sodium.h>

#include <stdexcept>

namespace engine {

SodiumSigner::SodiumSigner() {
  // sodium_init() returns 1 when the library is already running, so creating a second signer is
  // fine.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

DeviceSeed SodiumSigner::newSeed() {
  DeviceSeed seed{};
  randombytes_buf(seed.data(), seed.size());
  return seed;
}

void SodiumSigner::sign(const DeviceSeed& seed, std::string message, Done done) {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_seed_keypair(publicKey, secretKey, seed.data());
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secretKey);
  // An ordinary memset before the array goes out of scope could be optimised away; this one is
  // not.
  sodium_memzero(secretKey, sizeof secretKey);
  Signed out{std::string(reinterpret_cast<const char*>(publicKey), sizeof publicKey),
             std::string(reinterpret_cast<const char*>(signature), sizeof signature)};
  if (done) done(std::move(out));
}

}  // namespace engine
