#pragma once

#include "engine/platform/device_signer.h"

namespace engine {

// The desktop's device signer: libsodium's Ed25519. Signing is quick, so done runs inside
// sign().
class SodiumSigner final : public DeviceSigner {
 public:
  // Throws std::runtime_error when libsodium cannot start (no secure random source).
  SodiumSigner();
  DeviceSeed newSeed() override;
  void sign(const DeviceSeed& seed, std::string message, Done done) override;
};

}  // namespace engine
