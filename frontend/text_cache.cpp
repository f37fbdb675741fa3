#include "frontend/text_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

namespace frontend {

TextCache::TextCache(SDL_Renderer* renderer, Fonts& fonts) : renderer_(renderer), fonts_(fonts) {}

TextCache::~TextCache() {
  for (auto& [key, entry] : entries_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
}

const TextCache::Entry* TextCache::get(const std::string& text, int pixelSize, int maxWidth,
                                       int align) {
  if (text.empty()) return nullptr;
  TTF_Font* font = fonts_.at(pixelSize);
  if (!font) return nullptr;

  int oneLine = 0, lineH = 0;
  const bool breaks = text.find('\n') != std::string::npos;
  if (!breaks && TTF_SizeUTF8(font, text.c_str(), &oneLine, &lineH) != 0) return nullptr;
  const bool wrap = breaks || (maxWidth > 0 && oneLine > maxWidth);
  // One-line texts share an entry whatever their box; alignment only matters between lines.
  const Key key{text, pixelSize, wrap ? std::max(maxWidth, 0) : -1, wrap ? align : 0};
  if (auto it = entries_.find(key); it != entries_.end()) {
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
  }

  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (wrap) {
    TTF_SetFontWrappedAlign(font, align < 0   ? TTF_WRAPPED_ALIGN_LEFT
                                  : align > 0 ? TTF_WRAPPED_ALIGN_RIGHT
                                              : TTF_WRAPPED_ALIGN_CENTER);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), white,
                                             static_cast<Uint32>(std::max(maxWidth, 0)));
  } else {
    surface = TTF_RenderUTF8_Blended(font, text.c_str(), white);
  }
  Entry entry;
  entry.lastUsed = frame_;
  if (surface) {
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.w = surface->w;
    entry.h = surface->h;
    SDL_FreeSurface(surface);
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  }
  // A text that cannot be rendered is remembered as such, and tried again once let go.
  const auto it = entries_.emplace(key, entry).first;
  return it->second.texture ? &it->second : nullptr;
}

void TextCache::endFrame() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (frame_ - it->second.lastUsed >= kKeepFrames) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  ++frame_;
}

}  // namespace frontend
