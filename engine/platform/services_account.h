#pragma once

#include <string>
#include <string_view>

namespace engine {

// What the settings screen shows and changes of the player's online account: the server the
// game services talk to (none: the local profile on this device), the player's name there, and
// the recovery code that carries the player to another device. Every call is on the main
// thread and returns at once; what it sets lasts across runs and a full reset of the game.
class ServicesAccount {
 public:
  struct Outcome {
    bool ok = false;
    std::string message;  // one sentence for the player, said whether or not it worked
  };

  virtual ~ServicesAccount() = default;

  // The server's address as the player gave it, "http://127.0.0.1:8750"; empty for the local
  // profile.
  virtual std::string server() const = 0;
  // An address (http:// or https://, a host, an optional port, nothing after a path's "/"),
  // or empty for the local profile. Refused with the reason when it is not one, or when the
  // command line named the server for this run.
  virtual Outcome setServer(std::string_view address) = 0;
  // The player's name on the server.
  virtual std::string playerName() const = 0;
  // 1 to 24 characters, trimmed; the server is told at the next sign-in.
  virtual Outcome setPlayerName(std::string_view name) = 0;
  // One line on the state of the account: "Local profile on this device", "Signed in as alice",
  // "Offline - signed in as alice; 3 reports to send", "Signing in to http://...".
  virtual std::string status() const = 0;

  // This device's key as a recovery code ("7K3Q-..."), made now when the device has none yet.
  virtual std::string recoveryCode() = 0;
  // Makes this device play as the player of `code`: the device's own key is replaced (its
  // reports still waiting are sent first, under it), and the next sign-in is as that player.
  // A code that does not read as one is refused and nothing changes.
  virtual Outcome useRecoveryCode(std::string_view code) = 0;
  // What useRecoveryCode() will do to the player this device has now, in one sentence, for the
  // screen to show before the player confirms.
  virtual std::string recoveryWarning() const = 0;
};

}  // namespace engine
