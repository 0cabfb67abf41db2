#!/bin/bash
# Real-terminal test of what the screen looks like: a terminal too small for
# the chosen rows gets a clear message and the screen once it is enlarged;
# where the locale is not UTF-8, frames fall back to + - |; the monochrome
# adapter shows monochrome looks. Usage: terminal_screen_tmux.sh BUILD/bin
set -u
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-screen
. "$(dirname "$0")/tmux_runs.bash"
end_keytest() {
  T send-keys Escape
  sleep 0.1
  T send-keys Escape
  for _ in $(seq 100); do [ -s "$WORK/exit" ] && break; sleep 0.05; done
  [ "$(cat "$WORK/exit" 2>/dev/null)" = EXIT=0 ] || fail "$1: the key test did not end with 0"
}

# 50 rows asked for in a 25-row terminal.
start 80 25 "$BIN/menumaker --rows 50 --keytest"
wait_for "Terminal too small: needs 80x50, has 80x25" || fail "no message for a too small terminal"
T resize-window -x 80 -y 50
wait_for "Key test" 1 || fail "not drawn after enlarging to 80x50"
wait_for "Press Esc twice" 50 || fail "the 50th row is not drawn"
T send-keys F1
wait_for "3B00h  F1" || fail "keys not shown at 50 rows"
T resize-window -x 70 -y 50
wait_for "Terminal too small: needs 80x50, has 70x50" || fail "no message after shrinking"
T resize-window -x 100 -y 55
wait_for "3B00h  F1" || fail "the log is not redrawn after enlarging again"
wait_for "Key test" 1 || fail "not redrawn at the top left of a larger terminal"
end_keytest "rows 50"

# A locale without UTF-8: line drawing as + - |, nothing but ASCII sent.
start 80 25 "env LC_ALL=C LANG=C $BIN/menumaker"
if wait_for "Tarnwick Dynamic Menu System"; then
  SCREEN=$(T capture-pane -p)
  echo "$SCREEN" | grep -q -- '+-*-* Tarnwick Dynamic Menu System-*+' || fail "the frame is not drawn with + and -"
  echo "$SCREEN" | grep -q '|' || fail "no | for vertical lines"
  if LC_ALL=C grep -q '[^ -~]' <<<"$SCREEN"; then
    fail "characters outside ASCII in a C locale"
  fi
else
  fail "the maker's screen did not appear in the C locale"
fi

# Monochrome adapter: the key test's title (1Fh) shows as bright white on
# black, not on blue.
start 80 25 "$BIN/menumaker --mono --keytest"
if wait_for "Key test" 1; then
  TITLE=$(T capture-pane -p -e | sed -n 1p)
  case "$TITLE" in *$'\e[44m'*) fail "blue background on a monochrome adapter" ;; esac
  case "$TITLE" in *$'\e[97m'*) ;; *) fail "the bright title is not bright white: $TITLE" ;; esac
else
  fail "the key test did not appear in --mono"
fi
end_keytest "mono"

[ "$FAILS" -eq 0 ] || exit 1
echo "ok: size message, ASCII fallback and monochrome looks"
