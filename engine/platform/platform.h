#pragma once

#include "engine/core/log.h"
#include "engine/core/main_queue.h"
#include "engine/core/resources.h"
#include "engine/platform/ad_plugin.h"
#include "engine/platform/app_services.h"
#include "engine/platform/game_services.h"
#include "engine/store/store.h"

namespace engine {

// What the machine the game runs on provides, handed to the game's host by whoever starts it:
// the desktop window, a headless run, a scenario, a replay, a benchmark or a web page. Each
// brings its own and nothing else differs between them. Everything here outlives the host.
struct Platform {
  Log& log;              // the debug log (the desktop echoes it to stderr)
  Store& store;          // the player's lasting progress
  Resources& resources;  // the word list and the scene files, by name
  AppServices& app;      // quit and opening an address
  GameServices& games;   // sign-in, leaderboard, achievements
  AdPlugin& ads;         // banners and interstitials, and what they draw over the game
  // Where the services above post their callbacks; the host runs them on the main thread in
  // the input step of the next frame.
  MainQueue& mainQueue;
};

}  // namespace engine
