# The web build: the engine (without its desktop part), the game and the host compiled to
# WebAssembly by Debian's emscripten, with the page that paints them. Included by the top
# CMakeLists.txt when the toolchain is emscripten (the `web` preset); nothing of SDL, SQLite or
# the desktop's process spawning is compiled, and nothing is downloaded while building but the
# two npm packages of web/package.json, once, into the build folder.

# Header-only libraries, each through a folder link of its own: the host's /usr/include as a
# whole would bring the desktop's C library headers in ahead of emscripten's.
set(WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${WEB_INCLUDE})
foreach(library nlohmann stb)
  if(NOT EXISTS /usr/include/${library})
    message(FATAL_ERROR "/usr/include/${library} is missing: run tools/setup.sh")
  endif()
  if(NOT EXISTS ${WEB_INCLUDE}/${library})
    file(CREATE_LINK /usr/include/${library} ${WEB_INCLUDE}/${library} SYMBOLIC)
  endif()
endforeach()
# web/compat fills the C++20 gaps of emscripten 3.1.6's libc++ (coroutines, float charconv).
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_SOURCE_DIR}/web/compat ${WEB_INCLUDE})

# The desktop's warning list names a few of g++'s own, which clang does not know.
add_compile_options(-Wno-unknown-warning-option -Wno-deprecated-experimental-coroutine)
# The engine's faults are exceptions that the frame loop catches: keep them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# emscripten's optimiser needs acorn on node's path; it and the browser test's playwright-core
# live in the build folder.
set(WEB_NODE_MODULES ${CMAKE_BINARY_DIR}/node_modules)
if(NOT EXISTS ${WEB_NODE_MODULES}/acorn/package.json
   OR NOT EXISTS ${WEB_NODE_MODULES}/playwright-core/package.json
   OR ${CMAKE_CURRENT_SOURCE_DIR}/web/package.json IS_NEWER_THAN ${CMAKE_BINARY_DIR}/package.json)
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/web/package.json ${CMAKE_BINARY_DIR}/package.json
                 COPYONLY)
  find_program(NPM npm REQUIRED)
  execute_process(
    COMMAND ${NPM} install --prefix ${CMAKE_BINARY_DIR} --no-audit --no-fund --no-package-lock
    RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0)
    message(FATAL_ERROR "npm could not install web/package.json into ${CMAKE_BINARY_DIR}")
  endif()
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${WEB_NODE_MODULES})

wordslice_engine_core(wordslice_engine_core)
# The assets are packaged at /assets in the page's file system.
target_compile_definitions(wordslice_engine_core PUBLIC
  WORDSLICE_VERSION="${PROJECT_VERSION}" WORDSLICE_SOURCE_ASSETS="/assets")
wordslice_layer(wordslice_engine engine EXCLUDE ${WORDSLICE_DESKTOP_ENGINE}
  ${WORDSLICE_ENGINE_CORE_SOURCES})
target_link_libraries(wordslice_engine PUBLIC wordslice_engine_core)
wordslice_layer(wordslice_game game engine)
target_link_libraries(wordslice_game PUBLIC wordslice_engine)
wordslice_layer(wordslice_host host game engine)
target_link_libraries(wordslice_host PUBLIC wordslice_game)
wordslice_layer(wordslice_webplatform web host game engine)
target_link_libraries(wordslice_webplatform PUBLIC wordslice_host)

# Everything the page serves goes to site/: the program (wordslice.js, .wasm, .data with the
# word list and the scenes), the page and the font.
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
add_executable(wordslice_web web/main.cpp)
target_include_directories(wordslice_web PRIVATE ${CMAKE_BINARY_DIR}/layers/web)
target_link_libraries(wordslice_web PRIVATE wordslice_webplatform)
set_target_properties(wordslice_web PROPERTIES OUTPUT_NAME wordslice SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
set(WEB_EXPORTS
  _main _malloc _free _ws_init _ws_step _ws_draw_list _ws_pointer _ws_key _ws_text _ws_scroll
  _ws_resize _ws_safe_area _ws_controls _ws_art_images _ws_art_image _ws_art_sound _ws_art_sound_length _ws_state _ws_rect _ws_tiles
  _ws_focus _ws_signed)
list(JOIN WEB_EXPORTS "," web_exports)
# FETCH: the game services' requests (web/fetch_http_client.cpp), straight to the network:
# without FETCH_SUPPORT_INDEXEDDB=0 emscripten would also open an IndexedDB cache at start.
target_link_options(wordslice_web PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createWordslice -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0
  "-sEXPORTED_FUNCTIONS=[${web_exports}]"
  "-sEXPORTED_RUNTIME_METHODS=[UTF8ToString,stringToUTF8,lengthBytesUTF8]"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/assets/dictionary@/assets/dictionary"
  "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/assets/scenes@/assets/scenes")
set_property(TARGET wordslice_web APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/assets/dictionary)
file(GLOB WEB_SCENES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/scenes/*.json)
set_property(TARGET wordslice_web APPEND PROPERTY LINK_DEPENDS ${WEB_SCENES})

# The page, and the one font it draws every text with: the file the desktop program finds first
# without a $WORDSLICE_FONT, from the same list (engine/platform/font_files.cpp): a .ttf of
# assets/fonts/ by name, then the system places of engine/platform/system_fonts.inc in order.
file(GLOB WEB_FONT_CANDIDATES ${CMAKE_CURRENT_SOURCE_DIR}/assets/fonts/*.ttf)
list(SORT WEB_FONT_CANDIDATES)
set(WEB_SYSTEM_FONTS ${CMAKE_CURRENT_SOURCE_DIR}/engine/platform/system_fonts.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${WEB_SYSTEM_FONTS})
file(STRINGS ${WEB_SYSTEM_FONTS} system_font_lines REGEX "^\"[^\"]+\"")
foreach(line ${system_font_lines})
  string(REGEX REPLACE "^\"([^\"]+)\".*$" "\\1" system_font "${line}")
  list(APPEND WEB_FONT_CANDIDATES ${system_font})
endforeach()
set(WEB_FONT)
foreach(candidate ${WEB_FONT_CANDIDATES})
  if(NOT WEB_FONT AND EXISTS ${candidate})
    set(WEB_FONT ${candidate})
  endif()
endforeach()
if(NOT WEB_FONT)
  message(FATAL_ERROR "No font found (${WEB_FONT_CANDIDATES}): run tools/setup.sh (fonts-dejavu-core)")
endif()
set(page_outputs)
foreach(page_file index.html page.js)
  add_custom_command(OUTPUT ${WEB_SITE}/${page_file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/${page_file} ${WEB_SITE}/
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/${page_file})
  list(APPEND page_outputs ${WEB_SITE}/${page_file})
endforeach()
add_custom_command(OUTPUT ${WEB_SITE}/font.ttf
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_FONT} ${WEB_SITE}/font.ttf
  DEPENDS ${WEB_FONT})
list(APPEND page_outputs ${WEB_SITE}/font.ttf)
list(APPEND page_outputs ${WEB_SITE}/manifest.webmanifest)
add_custom_command(OUTPUT ${WEB_SITE}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/web/manifest.webmanifest ${WEB_SITE}/
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/manifest.webmanifest)

# The home-screen icons, drawn by the game's own art (game::Pictures::appIcon) with the page's
# font: tools/make_icons.cpp, built here for node and run once the game's code changes.
add_executable(make_icons ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_icons.cpp)
target_include_directories(make_icons PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(make_icons PRIVATE wordslice_game)
target_link_options(make_icons PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(make_icons PROPERTIES SUFFIX .js)
set(WEB_ICONS ${WEB_SITE}/icon-192.png ${WEB_SITE}/icon-512.png)
add_custom_command(OUTPUT ${WEB_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}
  COMMAND node $<TARGET_FILE:make_icons> ${WEB_FONT} ${WEB_SITE} 192 512
  DEPENDS make_icons ${WEB_FONT})
list(APPEND page_outputs ${WEB_ICONS})

# The service worker, last: it names the build's files and a hash of them (web/sw.js,
# web/stamp_worker.cmake), so it is written again after any of them.
set(WEB_OFFLINE_FILES index.html page.js wordslice.js wordslice.wasm wordslice.data font.ttf
    manifest.webmanifest icon-192.png icon-512.png)
list(JOIN WEB_OFFLINE_FILES "|" web_offline_files)
add_custom_command(OUTPUT ${WEB_SITE}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${WEB_SITE} -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/web/sw.js
          "-DFILES=${web_offline_files}" -P ${CMAKE_CURRENT_SOURCE_DIR}/web/stamp_worker.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/sw.js ${CMAKE_CURRENT_SOURCE_DIR}/web/stamp_worker.cmake
          ${page_outputs} wordslice_web $<TARGET_FILE:wordslice_web>
  VERBATIM)
list(APPEND page_outputs ${WEB_SITE}/sw.js)
add_custom_target(wordslice_page ALL DEPENDS ${page_outputs})

# The browser tests: headless Chromium plays the built page (web/test/browser_test.mjs), two
# players share a real wordslice-server (web/test/online_test.mjs), and the page works offline
# (web/test/offline_test.mjs). The server is the desktop build's program, built before the web
# one (./test builds the ci preset first).
set(WORDSLICE_SERVER_PROGRAM ${CMAKE_SOURCE_DIR}/build/ci/wordslice-server CACHE FILEPATH
    "The wordslice-server the online browser test runs (a desktop build's)")
enable_testing()
add_test(NAME browser.play
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/test/browser_test.mjs ${CMAKE_BINARY_DIR})
set_tests_properties(browser.play PROPERTIES TIMEOUT 300)
add_test(NAME browser.phone
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/test/phone_test.mjs ${CMAKE_BINARY_DIR})
set_tests_properties(browser.phone PROPERTIES TIMEOUT 300)
add_test(NAME browser.online
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/test/online_test.mjs ${CMAKE_BINARY_DIR}
          ${WORDSLICE_SERVER_PROGRAM})
set_tests_properties(browser.online PROPERTIES TIMEOUT 300)
# The page installed and offline: its manifest and icons, its service worker, a reload with the
# network off, a new build announced, and the buzz of a cut and a verdict
# (web/test/offline_test.mjs), on a wordslice-server serving a copy of the site.
add_test(NAME browser.offline
  COMMAND node ${CMAKE_CURRENT_SOURCE_DIR}/web/test/offline_test.mjs ${CMAKE_BINARY_DIR}
          ${WORDSLICE_SERVER_PROGRAM})
set_tests_properties(browser.offline PROPERTIES TIMEOUT 300)

# The replayer of recorded runs for node (tests/determinism/replay_runs.cpp, the desktop's
# replay_runs built here): it reads the assets and the runs from the machine's own files
# through node; its WebAssembly is inside the .js (the loader of emscripten 3.1.6 would fetch a
# separate file with an address node's fetch refuses). The check records the bot's sessions with the desktop build's determinism_runs
# (build/ci's by default, which `./test` builds and checks first, leaving its runs behind) and
# checks that node replays every run to the end the desktop recorded.
add_executable(replay_node ${CMAKE_CURRENT_SOURCE_DIR}/tests/determinism/replay_runs.cpp)
target_include_directories(replay_node PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(replay_node PRIVATE wordslice_host)
target_link_options(replay_node PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sEXIT_RUNTIME=1 -sSINGLE_FILE=1)
set_target_properties(replay_node PROPERTIES SUFFIX .js)
set(WORDSLICE_DETERMINISM_RECORDER ${CMAKE_SOURCE_DIR}/build/ci/determinism_runs CACHE FILEPATH
    "The desktop build's determinism_runs, whose recorded runs node replays")
get_filename_component(determinism_desktop ${WORDSLICE_DETERMINISM_RECORDER} DIRECTORY)
add_test(NAME determinism.node
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/determinism/check_builds.py
          --assets ${CMAKE_CURRENT_SOURCE_DIR}/assets --work ${CMAKE_BINARY_DIR}/determinism
          --recorded ${determinism_desktop}/determinism/recorded-1
          --recorder ${WORDSLICE_DETERMINISM_RECORDER}
          --replayer "node $<TARGET_FILE:replay_node>" --seeds 1 50 --minutes 2 --jobs 4)
set_tests_properties(determinism.node PROPERTIES PROCESSORS 4 TIMEOUT 900)
