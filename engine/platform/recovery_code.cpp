/*
 * Converts a device seed to a typeable code and back by treating the seed as one long run of bits,
 * cut into fives for writing and into eights for reading. Both directions share the digit table
 * and the checksum, so a change to either makes codes already copied down unreadable. Reading
 * rejects a wrong character, length, padding or check before it returns a seed.
 */
#include "engine/platform/recovery_code.h"

#include <cstdint>

namespace engine {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t kSeedChars = 52;  // 256 bits, five to a character, rounded up
constexpr std::size_t kCheckChars = 4;  // 20 bits

// 20 bits of FNV-1a over the seed: enough that a mistyped character is caught.
std::uint32_t checkOf(const DeviceSeed& seed) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t byte : seed) hash = (hash ^ byte) * 16777619u;
  return (hash ^ (hash >> 20)) & 0xFFFFFu;
}

// Gives 0 to 31, or -1 for a character outside the table, such as 'U'. Capitals come first, so
// that 'o', 'i' and 'l' also reach the look-alike rules.
int valueOf(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  const std::size_t at = kDigits.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string recoveryCodeOf(const DeviceSeed& seed) {
  std::string plain;
  std::uint32_t bits = 0;
  int count = 0;
  for (const std::uint8_t byte : seed) {
    // Old bits may run off the top: at most 4 are still waiting here, so 12 are in use after the
    // shift.
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 5) {
      count -= 5;
      plain += kDigits[(bits >> count) & 31];
    }
  }
  // 256 bits make 51 full characters and leave one bit, which moves up four places to lead the
  // last character.
  if (count > 0) plain += kDigits[(bits << (5 - count)) & 31];
  const std::uint32_t check = checkOf(seed);
  for (int shift = 15; shift >= 0; shift -= 5) plain += kDigits[(check >> shift) & 31];
  std::string code;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (i > 0 && i % 4 == 0) code += '-';
    code += plain[i];
  }
  return code;
}

std::optional<DeviceSeed> seedOfRecoveryCode(std::string_view code) {
  std::string values;
  for (const char c : code) {
    if (c == '-' || c == ' ' || c == '\t') continue;
    const int value = valueOf(c);
    if (value < 0) return std::nullopt;
    values += static_cast<char>(value);
  }
  // Holds digit values, not text, and the exact length lets both loops below index without checks.
  if (values.size() != kSeedChars + kCheckChars) return std::nullopt;
  DeviceSeed seed{};
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; i < kSeedChars; ++i) {
    bits = (bits << 5) | static_cast<std::uint8_t>(values[i]);
    count += 5;
    if (count >= 8) {
      count -= 8;
      if (out < seed.size()) seed[out++] = static_cast<std::uint8_t>((bits >> count) & 0xFF);
    }
  }
  // The last character carries four bits that no byte uses: they must be zero.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  std::uint32_t check = 0;
  for (std::size_t i = kSeedChars; i < values.size(); ++i)
    check = (check << 5) | static_cast<std::uint8_t>(values[i]);
  if (check != checkOf(seed)) return std::nullopt;
  return seed;
}

}  // namespace engine
