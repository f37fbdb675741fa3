#include "game/menus/settings_menu.h"

#include <algorithm>
#include <string>

#include "engine/core/world.h"
#include "engine/platform/app_services.h"
#include "engine/platform/game_services.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text.h"
#include "engine/ui/text_field.h"
#include "game/state/player_settings.h"

namespace game {

namespace {

template <class Change>
void change(engine::Store& store, Change&& f) {
  PlayerSettings settings = PlayerSettings::read(store);
  f(settings);
  settings.write(store);
}

void setLabel(const engine::Ref& label, std::string text) {
  label->require<engine::Text>().setText(std::move(text));
}

engine::TextField& fieldOf(const engine::Ref& field) {
  return field->require<engine::TextField>();
}

// What worked in green, what was refused in red.
constexpr engine::Color kDone{0.53f, 0.94f, 0.67f, 1};
constexpr engine::Color kRefused{0.99f, 0.65f, 0.65f, 1};
// What is about to happen, in the title's yellow.
constexpr engine::Color kWarning{1, 0.82f, 0.4f, 1};

// Between SOUND and VIBRATION on their row, in the canvas's units.
constexpr float kRowGap = 20;

constexpr const char* kCodeShown = "HIDE RECOVERY CODE";
constexpr const char* kCodeHidden = "RECOVERY CODE";

// The code in two lines of groups (it reads back the same with or without the break), under
// what it is for.
std::string codeForScreen(const std::string& code) {
  std::string out = "Write this down to play as you on another device:\n";
  std::size_t groups = 0;
  for (const char c : code) {
    out += c;
    if (c == '-' && ++groups == 7) out += '\n';
  }
  return out;
}

}  // namespace

void SettingsMenu::onStart() {
  show();
  showAccount();
}

void SettingsMenu::onUpdate() {
  show();
  // A code edited after Enter is no longer the one the warning was shown for.
  if (!pendingCode_.empty() && fieldOf(recoveryEntryField).text != pendingCode_) hideConfirm();
  // The account's answers are new strings: reading them every frame would allocate every
  // frame, and a few times a second is soon enough for a line on the screen.
  if (--framesToRefresh_ <= 0) showAccount();
}

engine::ServicesAccount* SettingsMenu::account() const {
  return world().services().games.account();
}

void SettingsMenu::showAccount() {
  framesToRefresh_ = kAccountRefreshFrames;
  engine::ServicesAccount* a = account();
  if (accountShown_ != (a != nullptr)) {
    accountShown_ = a != nullptr;
    accountRows->setActive(a != nullptr);
    if (!a) setLabel(statusLabel, "Online play is not available.");
    shownStatus_.reset();
    shownServer_.reset();
    shownName_.reset();
  }
  if (!a) return;
  if (std::string status = a->status(); status != shownStatus_) {
    shownStatus_ = status;
    setLabel(statusLabel, std::move(status));
  }
  // Each field follows the account unless the player is typing in it; what the player typed
  // and was refused stays until the account's value itself changes.
  const auto follow = [](const engine::Ref& field, std::string value,
                         std::optional<std::string>& shown) {
    engine::TextField& f = fieldOf(field);
    if (f.focused() || value == shown) return;
    shown = value;
    f.setText(value);
  };
  follow(serverField, a->server(), shownServer_);
  follow(nameField, a->playerName(), shownName_);
}

void SettingsMenu::showOutcome(const engine::Ref& label,
                               const engine::ServicesAccount::Outcome& outcome) {
  engine::Text& text = label->require<engine::Text>();
  text.setText(outcome.message);
  text.color = outcome.ok ? kDone : kRefused;
}

void SettingsMenu::applyServer() {
  engine::ServicesAccount* a = account();
  if (!a) return;
  const auto outcome = a->setServer(fieldOf(serverField).text);
  showOutcome(messageLabel, outcome);
  // The field shows the address as the account keeps it; a refused one stays as typed, for the
  // player to mend, until the account's own changes.
  shownServer_ = a->server();
  if (outcome.ok) fieldOf(serverField).setText(*shownServer_);
  showAccount();
}

void SettingsMenu::applyPlayerName() {
  engine::ServicesAccount* a = account();
  if (!a) return;
  const auto outcome = a->setPlayerName(fieldOf(nameField).text);
  showOutcome(messageLabel, outcome);
  shownName_ = a->playerName();
  if (outcome.ok) fieldOf(nameField).setText(*shownName_);
  showAccount();
}

void SettingsMenu::toggleRecoveryCode() {
  engine::ServicesAccount* a = account();
  codeShown_ = a != nullptr && !codeShown_;
  if (codeShown_) setLabel(recoveryCodeLabel, codeForScreen(a->recoveryCode()));
  recoveryCodeLabel->setActive(codeShown_);
  setLabel(recoveryButtonLabel, codeShown_ ? kCodeShown : kCodeHidden);
}

void SettingsMenu::askRecoveryCode() {
  engine::ServicesAccount* a = account();
  const std::string& code = fieldOf(recoveryEntryField).text;
  if (!a || code.empty()) {
    hideConfirm();
    setLabel(recoveryMessageLabel, "");
    return;
  }
  pendingCode_ = code;
  engine::Text& text = recoveryMessageLabel->require<engine::Text>();
  text.setText(a->recoveryWarning());
  text.color = kWarning;
  confirmButton->setActive(true);
}

void SettingsMenu::confirmRecoveryCode() {
  engine::ServicesAccount* a = account();
  if (!a || pendingCode_.empty()) return;
  const engine::ServicesAccount::Outcome outcome = a->useRecoveryCode(pendingCode_);
  hideConfirm();
  showOutcome(recoveryMessageLabel, outcome);
  if (outcome.ok) {
    fieldOf(recoveryEntryField).setText("");
    // The device's own code is another one now.
    if (codeShown_) toggleRecoveryCode();
  }
  showAccount();
}

void SettingsMenu::hideConfirm() {
  pendingCode_.clear();
  confirmButton->setActive(false);
}

void SettingsMenu::volumeDown() {
  change(world().store(),
         [](PlayerSettings& s) { s.volume = std::max(0, s.volume - PlayerSettings::kVolumeStep); });
  show();
}

void SettingsMenu::volumeUp() {
  change(world().store(), [](PlayerSettings& s) {
    s.volume = std::min(100, s.volume + PlayerSettings::kVolumeStep);
    // Turning the sound up is asking to hear it.
    s.muted = false;
  });
  show();
}

void SettingsMenu::toggleMute() {
  change(world().store(), [](PlayerSettings& s) { s.muted = !s.muted; });
  show();
}

void SettingsMenu::toggleFullScreen() {
  change(world().store(), [](PlayerSettings& s) { s.fullScreen = !s.fullScreen; });
  show();
}

void SettingsMenu::nextLetterSize() {
  change(world().store(), [](PlayerSettings& s) {
    s.letterSize = (s.letterSize + 1) % PlayerSettings::kLetterSizes;
  });
  show();
}

void SettingsMenu::toggleVibration() {
  if (!world().services().app.canVibrate()) return;
  change(world().store(), [](PlayerSettings& s) { s.vibration = !s.vibration; });
  show();
}

void SettingsMenu::show() {
  if (const bool can = world().services().app.canVibrate(); vibrationShown_ != can) {
    vibrationShown_ = can;
    if (vibrationButton) vibrationButton->setActive(can);
    if (muteButton && vibrationButton) {
      float& right = muteButton->require<engine::Rect>().offsetMax.x;
      if (!muteRight_) muteRight_ = right;
      // The gap between the two is the one between the rows.
      right = can ? vibrationButton->require<engine::Rect>().offsetMin.x - kRowGap : *muteRight_;
    }
  }
  const PlayerSettings s = PlayerSettings::read(world().store());
  if (shown_ == s) return;
  shown_ = s;
  setLabel(volumeLabel, "VOLUME " + std::to_string(s.volume) + "%");
  setLabel(muteLabel, s.muted ? "SOUND: OFF" : "SOUND: ON");
  setLabel(fullScreenLabel, s.fullScreen ? "FULL SCREEN: ON" : "FULL SCREEN: OFF");
  setLabel(letterSizeLabel,
           "LETTERS: " + std::string(PlayerSettings::letterSizeName(s.letterSize)));
  letterSample->require<engine::Image>().texture =
      "letter_A" + std::string(PlayerSettings::letterTextureSuffix(s.letterSize));
  if (vibrationLabel) setLabel(vibrationLabel, s.vibration ? "VIBRATION: ON" : "VIBRATION: OFF");
}

void SettingsMenu::reflect(engine::Reflector& r) {
  r.field("volumeLabel", volumeLabel);
  r.field("muteLabel", muteLabel);
  r.field("fullScreenLabel", fullScreenLabel);
  r.field("letterSizeLabel", letterSizeLabel);
  r.field("letterSample", letterSample);
  r.field("muteButton", muteButton);
  r.field("vibrationButton", vibrationButton);
  r.field("vibrationLabel", vibrationLabel);
  r.field("accountRows", accountRows);
  r.field("statusLabel", statusLabel);
  r.field("serverField", serverField);
  r.field("nameField", nameField);
  r.field("messageLabel", messageLabel);
  r.field("recoveryButtonLabel", recoveryButtonLabel);
  r.field("recoveryCodeLabel", recoveryCodeLabel);
  r.field("recoveryEntryField", recoveryEntryField);
  r.field("recoveryMessageLabel", recoveryMessageLabel);
  r.field("confirmButton", confirmButton);
  r.operation("volumeDown", [this] { volumeDown(); });
  r.operation("volumeUp", [this] { volumeUp(); });
  r.operation("toggleMute", [this] { toggleMute(); });
  r.operation("toggleFullScreen", [this] { toggleFullScreen(); });
  r.operation("nextLetterSize", [this] { nextLetterSize(); });
  r.operation("toggleVibration", [this] { toggleVibration(); });
  r.operation("applyServer", [this] { applyServer(); });
  r.operation("applyPlayerName", [this] { applyPlayerName(); });
  r.operation("toggleRecoveryCode", [this] { toggleRecoveryCode(); });
  r.operation("askRecoveryCode", [this] { askRecoveryCode(); });
  r.operation("confirmRecoveryCode", [this] { confirmRecoveryCode(); });
}

}  // namespace game
