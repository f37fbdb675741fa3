#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/services_account.h"
#include "game/state/player_settings.h"

namespace game {

// The settings screen ("Settings"): the sound's volume in steps of ten (- and +, or the minus
// and plus keys), mute (M), full screen (F11 does the same from anywhere), and the size of the
// letters on the flying tiles (L goes round normal, large, larger), and, where the device can
// buzz (a phone's browser: AppServices::canVibrate), VIBRATION on or off; elsewhere that button
// is hidden. Each operation writes the
// store at once (PlayerSettings), and the front end applies the sound and the window from
// there; the tiles launched from then on show the new size. The store is read every frame and
// the labels rewritten when it changed, so F11 pressed on this screen shows too.
//
// Below them, the player's online account (engine::ServicesAccount, from the game services):
// the server (a text field; Enter applies it, empty for the local profile), the player's name
// (Enter applies it), a line on the account's state, the recovery code (shown until RECOVERY
// CODE is pressed again) and the entry of another device's code (Enter shows what it will do
// to this device's player, CONFIRM does it). What a change answers goes on the screen as it
// was said. The state, the server and the name are read again a few times a second, and at
// once after a change made here; a field being edited is left as the player has it. Services
// without an account hide those rows and say so on the state's line.
class SettingsMenu : public engine::Cloneable<SettingsMenu> {
 public:
  static constexpr std::string_view kTypeName = "SettingsMenu";

  // The labels the screen shows the settings on, and the sample tile (an Image) that shows
  // the letter size.
  engine::Ref volumeLabel;
  engine::Ref muteLabel;
  engine::Ref fullScreenLabel;
  engine::Ref letterSizeLabel;
  engine::Ref letterSample;
  // The VIBRATION button (shown only where the device can buzz) and its label. Where it shows,
  // the SOUND button (`muteButton`) ends short of it, sharing its row; elsewhere SOUND keeps
  // the whole row the scene gives it.
  engine::Ref muteButton;
  engine::Ref vibrationButton;
  engine::Ref vibrationLabel;

  // The online account's rows: `accountRows` holds all but `statusLabel`, and is hidden when
  // the services have no account. `serverField`, `nameField` and `recoveryEntryField` are text
  // fields; `messageLabel` shows what the server's and the name's changes answered,
  // `recoveryMessageLabel` the warning before CONFIRM and what the code's use answered.
  engine::Ref accountRows;
  engine::Ref statusLabel;
  engine::Ref serverField;
  engine::Ref nameField;
  engine::Ref messageLabel;
  engine::Ref recoveryButtonLabel;
  engine::Ref recoveryCodeLabel;
  engine::Ref recoveryEntryField;
  engine::Ref recoveryMessageLabel;
  engine::Ref confirmButton;

  virtual void volumeDown();
  virtual void volumeUp();
  virtual void toggleMute();
  virtual void toggleFullScreen();
  // Normal, large, larger, then normal again.
  virtual void nextLetterSize();
  // Does nothing where the device cannot buzz.
  virtual void toggleVibration();

  // The server field's text as the server (its onSubmit).
  virtual void applyServer();
  // The name field's text as the player's name (its onSubmit).
  virtual void applyPlayerName();
  // Shows this device's recovery code, or hides it again.
  virtual void toggleRecoveryCode();
  // The code typed in the entry field (its onSubmit): shows what using it will do and CONFIRM.
  virtual void askRecoveryCode();
  // Uses the code that CONFIRM was shown for.
  virtual void confirmRecoveryCode();

  // Every tenth frame: the account's state, server and name are read again then.
  static constexpr int kAccountRefreshFrames = 10;

  void onStart() override;
  void onUpdate() override;

  void reflect(engine::Reflector& r) override;

 private:
  // Writes the labels and the sample when the settings differ from what they show.
  void show();
  // The services' account, or null.
  engine::ServicesAccount* account() const;
  // Shows or hides the account's rows as the services have one or not, and writes what the
  // account says where it changed (the fields only while they are not being edited).
  void showAccount();
  void showOutcome(const engine::Ref& label, const engine::ServicesAccount::Outcome& outcome);
  void hideConfirm();

  std::optional<PlayerSettings> shown_;
  std::optional<bool> vibrationShown_;  // whether the VIBRATION button was last shown
  std::optional<float> muteRight_;      // the SOUND button's right edge as the scene has it
  std::optional<bool> accountShown_;    // whether the rows were last shown for an account
  // What the account said when it was last shown; none: show whatever it says next.
  std::optional<std::string> shownStatus_;
  std::optional<std::string> shownServer_;
  std::optional<std::string> shownName_;
  bool codeShown_ = false;
  std::string pendingCode_;  // the code CONFIRM stands for; empty while it is hidden
  int framesToRefresh_ = 0;
};

}  // namespace game
