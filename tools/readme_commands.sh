#!/usr/bin/env bash
# Runs the README's commands from top to bottom, as a newcomer following it would, and prints
# each one with what it printed, its exit code and how long it took. Meant for a fresh machine
# without a display (tools/check_fresh_machine.sh --readme runs it in a Debian 12 chroot); the
# servers it starts listen on loopback and are stopped once they answer.
#
#   tools/readme_commands.sh [LOG_FOLDER]
#
# LOG_FOLDER (default /tmp/readme-commands) keeps each command's whole output, NN.log. Exits 1
# when a command did not do what the README says (an exit code other than the one expected).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

logs=${1:-/tmp/readme-commands}
mkdir -p "$logs"
step=0
failed=0

# What a long output shows here: its first and last lines.
show() {
  local file=$1 lines
  lines=$(wc -l <"$file")
  if ((lines <= 40)); then
    sed 's/^/    /' "$file"
  else
    head -n 12 "$file" | sed 's/^/    /'
    echo "    [... $((lines - 32)) lines: $file ...]"
    tail -n 20 "$file" | sed 's/^/    /'
  fi
}

# run EXPECTED_EXIT COMMAND: runs it to its end.
run() {
  local expected=$1 command=$2 started=$SECONDS code
  step=$((step + 1))
  local log=$logs/$(printf '%02d' "$step").log
  echo
  echo "\$ $command"
  bash -c "$command" </dev/null >"$log" 2>&1
  code=$?
  show "$log"
  echo "  -> exit $code after $((SECONDS - started)) s"
  if ((code != expected)); then
    echo "  !! the README leads one to expect exit $expected"
    failed=1
  fi
}

# A plain HTTP/1.0 GET on loopback with bash alone: the status line and the body's start.
get() {
  local port=$1 path=$2
  (
    exec 3<>"/dev/tcp/127.0.0.1/$port" || exit 1
    printf 'GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' "$path" >&3
    timeout 10 cat <&3 | tr -d '\r' | awk 'NR == 1 || body { print } /^$/ { body = 1 }' | head -c 300
  )
}

# serve COMMAND PORT PATH: starts a server the README names, waits (builds included) for it to
# answer PATH on the port, shows the answer, then stops it with Ctrl+C as a user would.
serve() {
  local command=$1 port=$2 path=$3 started=$SECONDS answer=
  step=$((step + 1))
  local log=$logs/$(printf '%02d' "$step").log
  echo
  echo "\$ $command     (stopped with Ctrl+C once it answers)"
  setsid bash -c "$command" </dev/null >"$log" 2>&1 &
  local pid=$!
  for ((i = 0; i < 1800; ++i)); do
    kill -0 "$pid" 2>/dev/null || break
    if answer=$(get "$port" "$path" 2>/dev/null) && [[ -n $answer ]]; then break; fi
    sleep 1
  done
  kill -INT -- "-$pid" 2>/dev/null
  wait "$pid"
  local code=$?
  show "$log"
  if [[ -n $answer ]]; then
    echo "  GET $path on port $port answered:"
    sed 's/^/    /' <<<"$answer"
    echo
    echo "  -> stopped by Ctrl+C after $((SECONDS - started)) s (exit $code)"
  else
    echo "  !! it never answered on port $port (exit $code after $((SECONDS - started)) s)"
    failed=1
  fi
}

echo "== the README's commands, top to bottom, on a machine without a display"
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
# The getting-started table.
run 2 "./play"
run 0 "./play --help"
run 0 "./test"
serve "./play server" 8750 /healthz
serve "./play --web" 8000 /
# `./play --web --lan` serves every network of the computer: a check keeps to loopback, so it
# is named and not run.
echo
echo "\$ ./play --web --lan     (not run: it serves every network of this computer, and a check"
echo "  keeps to loopback; ./play --web above is the same server on 127.0.0.1)"
run 0 "build/ci/crash_test --kills 300"
run 0 "tools/fuzz word_list 30"
run 0 "bench/server"
# Without a display.
run 0 "./play bot --minutes 10"
run 0 "./play bot --minutes 0.5 --screenshot shot.png"
run 0 "./play --headless --frames 600"
run 0 "./play --screenshot shot.png --frames 180"
run 0 "xvfb-run ./play --mute --frames 600"
# Playing online, with `./play server` up: the windowed run says it needs a display here, the
# same run headless signs in and plays.
echo
echo "(./play server started in the background for the next two)"
setsid ./play server </dev/null >"$logs/server.log" 2>&1 &
server=$!
for ((i = 0; i < 600; ++i)); do
  [[ -n $(get 8750 /healthz 2>/dev/null) ]] && break
  sleep 1
done
run 2 "./play --services http://127.0.0.1:8750"
run 0 "./play --headless --frames 120 --services http://127.0.0.1:8750"
kill -INT -- "-$server" 2>/dev/null
wait "$server"
# The README's screenshots, made again.
run 0 'for s in menu play wheel book summary guide answers; do build/release/wordslice run docs/screenshots/$s.scn; done'

echo
if ((failed)); then
  echo "== some commands did not do what the README says (see above)"
  exit 1
fi
echo "== every command did what the README says"
