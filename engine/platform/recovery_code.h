#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/device_signer.h"

namespace engine {

// A device seed written so that a player can copy it down: 56 characters of Crockford's base32
// (digits and capitals without I, L, O, U) in 14 groups of four joined by "-", the last group a
// check on the others, so a mistyped character is caught rather than taken for another player.
std::string recoveryCodeOf(const DeviceSeed& seed);
// The seed of a recovery code, read leniently: lower case, spaces and dashes anywhere, and O, I
// and L for 0, 1 and 1. Nothing when it is not a code or its check fails.
std::optional<DeviceSeed> seedOfRecoveryCode(std::string_view code);

}  // namespace engine
