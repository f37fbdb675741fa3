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

WebStore::WebStore(BrowserStorage& storage) : storage_(storage) {
  load();
  written_ = values_.revision("");
}

void WebStore::load() {
  const std::optional<std::string> saved = storage_.read();
  if (!saved) return;
  const nlohmann::json doc = nlohmann::json::parse(*saved, nullptr, false);
  const bool readable = !doc.is_discarded() && doc.is_object() && doc.contains("version") &&
                        doc["version"].is_number_integer() && doc.contains("values") &&
                        doc["values"].is_object();
  if (!readable) {
    if (storage_.keepAside(*saved)) {
      tell(
          "The progress saved in this browser could not be read; it was kept aside and a new "
          "game begins.");
    } else {
      // Writing over it would lose it for good: play without saving instead.
      saving_ = false;
      tell("The progress saved in this browser could not be read; this game is not saved.");
    }
    return;
  }
  for (const auto& [key, value] : doc["values"].items()) {
    if (isInt32(value))
      values_.setInt(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
    else if (value.is_string())
      values_.setText(key, value.get<std::string>());
  }
  if (doc["version"].get<std::int64_t>() > kVersion) {
    saving_ = false;
    tell(
        "Your progress was saved by a newer version of the game; this game plays without "
        "saving, so that it stays as it is.");
  }
}

void WebStore::tell(std::string sentence) {
  if (told_) return;
  told_ = true;
  notice_ = std::move(sentence);
}

std::optional<std::string> WebStore::takeNotice() {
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
  // Texts the game stores are its own, but a broken UTF-8 byte must not stop the saving.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void WebStore::commit() {
  const std::uint64_t now = values_.revision("");
  if (now == written_ || !saving_) return;
  written_ = now;
  if (storage_.write(toJson())) return;
  saving_ = false;
  tell(
      "This browser will not keep your progress (its storage is full or turned off): play "
      "goes on, but nothing more is saved.");
}

}  // namespace web
