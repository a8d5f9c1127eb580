#!/usr/bin/env bash
# The program as a black box under Wine on Xvfb. Each case checks the exit code and the one box
# that the run shows (read by its window name), takes a screenshot of it and presses Enter.
set -euo pipefail
program=$1 screenshots=$2
passed=0 failed=0

fail() { echo "FAILED: $*" >&2; failed=$((failed + 1)); }

# Starts the program, waits for a box with the caption, closes it with Enter; leaves the exit
# code in box_code (empty when no box came).
run_with_box() {  # case name, caption, then the program's arguments
  local name=$1 caption=$2
  shift 2
  wine "$program" "$@" &
  local pid=$! window=""
  box_code=""
  for _ in $(seq 600); do
    window=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$name: no box captioned \"$caption\""
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    return
  fi
  sleep 0.5  # let the box draw itself before the picture
  import -window root "$screenshots/$name.png"
  xdotool key --window "$window" Return
  box_code=0
  wait "$pid" || box_code=$?
}

expect_code() {  # case name, expected, actual
  if [ "$3" = "$2" ]; then
    echo "ok: $1 (exit code $3)"
    passed=$((passed + 1))
  else
    fail "$1: exit code $3, expected $2"
  fi
}

# An unknown command line ends at once with 20 and shows nothing: a box would hold the run.
code=0
timeout 60 wine "$program" --unknown-switch || code=$?
expect_code "unknown command line" 20 "$code"
if xdotool search --name '^Orvel' >/dev/null 2>&1; then fail "unknown command line showed a box"; fi

code=0
timeout 60 wine "$program" --enroll-private-signing-certificate || code=$?
expect_code "a switch without its path" 20 "$code"

# No server is reachable: the failure box, then exit code 1.
run_with_box no-server "Orvel installation failed"
[ -z "$box_code" ] || expect_code "interactive run without a server" 1 "$box_code"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
