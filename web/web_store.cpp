/*
 * Keeps a game's values and online records in memory and mirrors them to browser storage as one
 * JSON text. Construction reads the saved text once; after that, getters and setters touch only
 * memory, and a change reaches the browser when commit() runs. One flag, saving_, governs all
 * writing: a failed keep-aside, a newer saved version or a refused write turns it off, and nothing
 * here turns it on again.
 */
#include "web/web_store.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace web {

namespace {

bool isInt32(const nlohmann::json& v) {
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= std::numeric_limits<std::int32_t>::min() &&
         n <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

// The revision is taken after load(), so the values just read do not count as changes and do not
// by themselves cause a write at the first commit().
WebStore::WebStore(BrowserStorage& storage) : storage_(storage) {
  load();
  written_ = values_.revision("");
}

void WebStore::load() {
  const std::optional<std::string> saved = storage_.read();
  if (!saved) return;
  // With exceptions off, broken JSON comes back as a discarded value, which the next test catches.
  const nlohmann::json doc = nlohmann::json::parse(*saved, nullptr, false);
  const bool readable = !doc.is_discarded() && doc.is_object() && doc.contains("version") &&
                        doc["version"].is_number_integer() && doc.contains("values") &&
                        doc["values"].is_object();
  if (!readable) {
    keepAside(*saved, "The progress saved in this browser", "a new game begins");
    return;
  }
  // A value that is neither a 32-bit integer nor a string, such as 1.5, true or 3000000000, is
  // passed over.
  for (const auto& [key, value] : doc["values"].items()) {
    if (isInt32(value))
      values_.setInt(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
    else if (value.is_string())
      values_.setText(key, value.get<std::string>());
  }
  // restoreJson takes all of the section or none of it.
  if (doc.contains("online") &&
      !(doc["online"].is_object() && online_.restoreJson(doc["online"].dump()))) {
    keepAside(*saved, "The game services' sign-in saved in this browser",
              "the next sign-in makes a new player");
  }
  // A version beyond 63 bits is a newer one too, not a negative one.
  const nlohmann::json& version = doc["version"];
  const bool newer = version.is_number_unsigned()
                         ? version.get<std::uint64_t>() > static_cast<std::uint64_t>(kVersion)
                         : version.get<std::int64_t>() > kVersion;
  // With kVersion 2, a saved 3 stops the writing, while 1 and 2 do not. The values above are
  // already loaded by then, so play continues from them.
  if (newer) {
    saving_ = false;
    tell(
        "Your progress was saved by a newer version of the game; this game plays without "
        "saving, so that it stays as it is.");
  }
}

void WebStore::keepAside(const std::string& saved, std::string_view what, std::string_view then) {
  const std::string unreadable = std::string(what) + " could not be read; ";
  if (storage_.keepAside(saved)) {
    tell(unreadable + "it was kept aside and " + std::string(then) + ".");
  } else {
    // Writing over it would lose it for good: play without saving instead.
    saving_ = false;
    tell(unreadable + "this game is not saved.");
  }
}

// Only the first problem is told: told_ stays set even after takeNotice() has emptied notice_.
void WebStore::tell(std::string sentence) {
  if (told_) return;
  told_ = true;
  notice_ = std::move(sentence);
}

std::optional<std::string> WebStore::takeNotice() {
  // The exchange empties notice_; moving out of the optional alone would leave it holding a
  // moved-from string.
  return std::exchange(notice_, std::nullopt);
}

std::int32_t WebStore::getInt(std::string_view key) const {
  return values_.getInt(key);
}

void WebStore::setInt(std::string_view key, std::int32_t value) {
  values_.setInt(key, value);
}

std::string WebStore::getText(std::string_view key) const {
  return values_.getText(key);
}

void WebStore::setText(std::string_view key, std::string_view value) {
  values_.setText(key, value);
}

void WebStore::deleteAll() {
  values_.deleteAll();
}

std::vector<std::string> WebStore::keysStartingWith(std::string_view prefix) const {
  return values_.keysStartingWith(prefix);
}

std::string WebStore::toJson() const {
  // Made an object explicitly, so that an empty store is saved as {} and not as null, which load()
  // would reject as unreadable.
  nlohmann::json values = nlohmann::json::object();
  for (const auto& [key, value] : values_.values()) {
    if (const auto* n = std::get_if<std::int32_t>(&value))
      values[key] = *n;
    else
      values[key] = std::get<std::string>(value);
  }
  nlohmann::json doc;
  doc["version"] = kVersion;
  doc["values"] = std::move(values);
  // The records' own text, as an object of the saved one rather than a string inside it.
  doc["online"] = nlohmann::json::parse(online_.toJson());
  // Texts the game stores are its own, but a broken UTF-8 byte must not stop the saving.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WebStore::commit() {
  const std::uint64_t now = values_.revision("");
  if ((now == written_ && !online_.hasChanges()) || !saving_) return;
  written_ = now;
  // The records are marked saved only once the browser has accepted the text.
  if (storage_.write(toJson())) {
    online_.markSaved();
    return;
  }
  saving_ = false;
  tell(
      "This browser will not keep your progress (its storage is full or turned off): play "
      "goes on, but nothing more is saved.");
}

}  // namespace web
