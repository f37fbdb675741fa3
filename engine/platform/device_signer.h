#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine {

// The 32 random bytes an Ed25519 key pair is made from: all a device keeps of its identity,
// and what a recovery code writes out.
using DeviceSeed = std::array<std::uint8_t, 32>;

// Ed25519 for the device's identity: libsodium on the desktop, the browser's own on the web
// page. The server knows a player by the public key and signs them in by a signed challenge.
class DeviceSigner {
 public:
  struct Signed {
    std::string publicKey;  // 32 bytes
    std::string signature;  // 64 bytes, of the message given
  };
  // Called once, on the main thread, inside sign() or later; nothing when this platform
  // cannot sign.
  using Done = std::function<void(std::optional<Signed>)>;

  virtual ~DeviceSigner() = default;
  // A new seed from the system's secure random source.
  virtual DeviceSeed newSeed() = 0;
  // The key pair made from `seed`, and `message` signed with it (an empty message gives the
  // public key and the signature of nothing).
  virtual void sign(const DeviceSeed& seed, std::string message, Done done) = 0;
};

}  // namespace engine
