#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and playing wordslice need.
# Safe to run any number of times: apt is touched only when a package is missing, and
# then only for the missing ones.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # tool chain
  build-essential g++ cmake ninja-build pkg-config git
  # libraries the engine and the command line link against
  libsqlite3-dev nlohmann-json3-dev libcli11-dev
  # unit tests and benchmarks; bench/run gathers the benchmarks' figures into one table with python3
  libgtest-dev libgmock-dev libbenchmark-dev python3
  # windowed front end: window, text, sound, PNG screenshots, and the font it draws with
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev fonts-dejavu-core
  # the game's art draws the letter tiles' capitals itself, without SDL (stb_truetype)
  libstb-dev
  # a virtual display for windowed runs and screenshots on machines without one
  xvfb xauth
  # locale sources: the tests check that a Turkish locale does not change how words are judged
  locales
  # the web build: the WebAssembly compiler, and the browser its test plays the page in
  emscripten chromium
  # node runs emscripten's tools, the page's server and the browser test; npm brings the two
  # packages of web/package.json into the build folder (and tools/make_dictionary.sh its source)
  nodejs
  # wordslice-server: HTTP on Boost.Beast, PostgreSQL through libpqxx, keys and tokens by
  # libsodium; the server's tests start a private PostgreSQL cluster, its benchmark loads it
  # with wrk
  libboost-dev libpqxx-dev libsodium-dev postgresql wrk
  # the game's online services: HTTP through libcurl off the main thread, the device's key by
  # libsodium (above)
  libcurl4-openssl-dev
  # the server's tests read its OpenAPI file to check its answers against it
  libyaml-cpp-dev
  # the fuzz preset (tools/fuzz): clang 14 and its runtime, which holds libFuzzer
  clang-14 libclang-rt-14-dev
)
# A Node.js from outside Debian brings its own npm, which Debian's npm package would conflict
# with: ask for Debian's only when there is no npm at all.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
  echo "tools/setup.sh: these packages are missing and installing them needs root:" >&2
  echo "  ${missing[*]}" >&2
  echo "Run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "tools/setup.sh: installing ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
