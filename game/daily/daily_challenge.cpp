/*
 * Keeps the daily challenge in store values, with days handled as whole numbers since 1970 and
 * written as YYYY-MM-DD in the keys. begin sets up a run and decides whether it is practice,
 * payBox and addWord change it as it goes, and end writes the day's points unless it was practice;
 * abandon closes it without points. The presence of a day's key is what marks the day as played,
 * and practice, streak, the list of played days and the result to share all rest on that.
 */
#include "game/daily/daily_challenge.h"

#include <charconv>
#include <climits>
#include <cstdio>

#include "game/state/keys.h"
#include "game/state/run_record.h"
#include "game/words/lower_case.h"

namespace game {

namespace {

std::string dayKey(std::string_view date) {
  std::string key(keys::kDailyDayPrefix);
  key += date;
  return key;
}

// The civil date of a day since 1970 (proleptic Gregorian), by eras of 400 years.
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil civilOf(std::int64_t days) {
  // Counts from 1 March of year 0 instead, so that a leap day falls at the end of its year. Day 0
  // becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, which
  // comes out as 1 January 1970.
  days += 719468;
  // Rounds down for negative days too, which keeps dayOfEra between 0 and 146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned mp = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const unsigned month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the year that began the March before, so they belong to the next
  // calendar year.
  const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// The inverse of civilOf, with the same years from March: 1970-01-01 is day 306 of year 1969 and
// gives 0. A day past the end of its month runs on into the next one, which dayOf makes use of.
std::int64_t daysOf(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

bool number(std::string_view text, unsigned& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text has to be digits: "1x" stops early and is refused, and so are an empty text and
  // a sign.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

// The zero padding makes four-digit years sort as text in the order of the days, and gives dayOf
// the ten characters it asks for.
std::string DailyChallenge::dateText(std::int64_t day) {
  const Civil c = civilOf(day);
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(c.year),
                              c.month, c.day);
  return std::string(text, static_cast<std::size_t>(n));
}

std::optional<std::int64_t> DailyChallenge::dayOf(std::string_view date) {
  unsigned year = 0, month = 0, day = 0;
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || !number(date.substr(0, 4), year) ||
      !number(date.substr(5, 2), month) || !number(date.substr(8, 2), day))
    return std::nullopt;
  // Keeps the unsigned sums in daysOf from wrapping, as day - 1 would for day 0.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // 2026-02-30 becomes the day number of 2026-03-02, whose text differs from what was given.
  const std::int64_t days = daysOf(year, month, day);
  // 2026-02-30 and the like: the day must come back as written.
  if (dateText(days) != date) return std::nullopt;
  return days;
}

std::int64_t DailyChallenge::dayAt(std::int64_t ms) {
  constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
  // Floor division: a moment before 1970 is in the day before.
  return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs);
}

std::uint64_t DailyChallenge::seedOf(std::int64_t day) {
  // SplitMix64 of the day: neighbouring days get unrelated seeds.
  std::uint64_t z = static_cast<std::uint64_t>(day) + 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

bool DailyChallenge::active() const {
  return store_.getInt(keys::kDailyActive) == 1;
}

std::optional<std::int64_t> DailyChallenge::day() const {
  return dayOf(store_.getText(keys::kDailyDate));
}

bool DailyChallenge::practice() const {
  return store_.getInt(keys::kDailyPractice) == 1;
}

std::int32_t DailyChallenge::boxes() const {
  return store_.getInt(keys::kDailyBox);
}

void DailyChallenge::begin(std::int64_t day) {
  store_.setInt(keys::kDailyActive, 1);
  store_.setText(keys::kDailyDate, dateText(day));
  // Settled here for the whole run: a day that already has points can be played again, but end
  // will not overwrite them.
  store_.setInt(keys::kDailyPractice, pointsOf(day) ? 1 : 0);
  store_.setInt(keys::kDailyBox, kBoxes);
  store_.setText(keys::kDailyWords, "");
  RunRecord(store_, RunRecord::Kind::daily).begin();
}

void DailyChallenge::payBox() {
  addSaturating(store_, keys::kDailyBox, -1);
}

void DailyChallenge::end() {
  // A second call finds the run closed and changes nothing.
  if (!active()) return;
  RunRecord record(store_, RunRecord::Kind::daily);
  // The points are read before the record is ended below.
  if (!practice()) store_.setInt(dayKey(store_.getText(keys::kDailyDate)), record.figures().points);
  record.end();
  store_.setInt(keys::kDailyActive, 0);
}

void DailyChallenge::abandon() {
  if (!active()) return;
  // No key is written for the day, so a day without points can still be begun for points.
  store_.setInt(keys::kDailyActive, 0);
  RunRecord(store_, RunRecord::Kind::daily).dismiss();
}

std::vector<std::string> DailyChallenge::words() const {
  std::vector<std::string> out;
  const std::string text = store_.getText(keys::kDailyWords);
  std::size_t from = 0;
  // Each word ends in a comma: "tea,ant," gives two words. Text after the last comma is left out,
  // and empty entries are skipped.
  for (std::size_t comma = text.find(','); comma != std::string::npos;
       from = comma + 1, comma = text.find(',', from))
    if (comma > from) out.push_back(text.substr(from, comma - from));
  return out;
}

bool DailyChallenge::hasWord(std::string_view word) const {
  const std::string text = store_.getText(keys::kDailyWords);
  std::string entry(word);
  entry += ',';
  // The comma in front keeps "ant" from matching the end of "plant,"; the first word has none,
  // hence the separate test at the start.
  return text.starts_with(entry) || text.find("," + entry) != std::string::npos;
}

// Neither looks for duplicates nor escapes anything: callers ask hasWord first if a word must
// stand once, and a word holding a comma would be read back as two.
void DailyChallenge::addWord(std::string_view word) {
  std::string text = store_.getText(keys::kDailyWords);
  text += word;
  text += ',';
  store_.setText(keys::kDailyWords, text);
}

std::vector<DailyChallenge::PlayedDay> DailyChallenge::playedDays() const {
  // "dailyDay" + YYYY-MM-DD: the keys' byte order is the days' order.
  std::vector<PlayedDay> days;
  // Keys whose remainder is not a real date are passed over.
  for (const std::string& key : store_.keysStartingWith(keys::kDailyDayPrefix))
    if (const auto day = dayOf(std::string_view(key).substr(keys::kDailyDayPrefix.size())))
      days.push_back({*day, store_.getInt(key)});
  return days;
}

std::optional<std::int32_t> DailyChallenge::pointsOf(std::int64_t day) const {
  const std::string key = dayKey(dateText(day));
  // Asks for the key itself, so that a day played for 0 points differs from one not played.
  if (!store_.allValues().contains(key)) return std::nullopt;
  return store_.getInt(key);
}

std::int32_t DailyChallenge::streak(std::int64_t today) const {
  // A day not yet played does not break the streak: with the three days before today played, the
  // result is 3, and it becomes 4 once today has points. If yesterday is missing as well, it is 0.
  std::int64_t day = pointsOf(today) ? today : today - 1;
  std::int32_t days = 0;
  while (pointsOf(day) && days < INT32_MAX) {
    ++days;
    --day;
  }
  return days;
}

std::string dailyShareText(std::string_view date, std::int32_t words, std::int32_t points,
                           std::string_view longest, std::string_view address) {
  std::string text = "wordslice daily " + std::string(date) + " - " + std::to_string(words) +
                     (words == 1 ? " word, " : " words, ") + std::to_string(points) + " points";
  // The longest word and the address are each left out, separator included, when empty.
  if (!longest.empty()) text += ", longest " + upperCase(longest);
  if (!address.empty()) {
    text += ' ';
    text += address;
  }
  return text;
}

// Compares two snapshots of the store to find a day that gained its points between them. A
// practice run adds no day key, so it gives nothing. If several days are new, the first in key
// order is returned, with the word count and best word taken from the run's values in `after`.
std::optional<DailyResult> dailyResultOf(const engine::StoreValues& before,
                                         const engine::StoreValues& after) {
  const std::string_view prefix = keys::kDailyDayPrefix;
  for (auto it = after.lower_bound(prefix); it != after.end() && it->first.starts_with(prefix);
       ++it) {
    if (before.contains(it->first)) continue;
    const std::string_view date = std::string_view(it->first).substr(prefix.size());
    const auto* points = std::get_if<std::int32_t>(&it->second);
    // Skips a value that is not a 32-bit integer and a key that does not end in a real date.
    if (!points || !DailyChallenge::dayOf(date)) continue;
    const std::string runPrefix(keys::kDailyRunPrefix);
    return DailyResult{std::string(date), *points, engine::intIn(after, runPrefix + "Words"),
                       engine::textIn(after, runPrefix + "Best")};
  }
  return std::nullopt;
}

}  // namespace game
