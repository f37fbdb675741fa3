/*
 * Passes on only addresses that isOpenableUrl accepts, and reports false without an opener.
 */
#include "web/web_app.h"

namespace web {

bool WebApp::openUrl(std::string_view url) {
  if (!engine::isOpenableUrl(url) || !open_) return false;
  return open_(url);
}

}  // namespace web
