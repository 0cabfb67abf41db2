#!/usr/bin/env bash
# A mouse press, a key, then the release (in one write and in three writes
# apart), in a real terminal: the program reads the key and the click, sleeps
# while it waits, and answers ^Q at once. Once this made the program spin at
# full processor time and read nothing more. Usage: mouse_lockup_tmux.sh BUILD/bin
set -u
BIN=$(cd "${1:?usage: mouse_lockup_tmux.sh BUILD/bin}" && pwd)
export LC_ALL=C.UTF-8
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77
fi

DIR=$(mktemp -d)
SOCK="$DIR/tmux.sock"
T() { tmux -S "$SOCK" -f /dev/null "$@"; }
cleanup() { T kill-server >/dev/null 2>&1; rm -rf "$DIR"; }
trap cleanup EXIT

fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }
screen() { T capture-pane -p -t "$1"; }

# Processor ticks (user + system) of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo -1; }
HZ=$(getconf CLK_TCK)

# start NAME ARGS: the program in its own session; its pid in $DIR/NAME.pid.
start() {
  local name=$1
  shift
  T new-session -d -s "$name" -x 80 -y 25 \
    "sh -c 'echo \$\$ > $DIR/$name.pid; exec env TDMS_ESCDELAY=25 $BIN/menumaker $*'; echo \"EXIT=\$?\"; sleep 60"
  for _ in $(seq 50); do [ -s "$DIR/$name.pid" ] && break; sleep 0.05; done
}
wait_for() {  # wait_for NAME TEXT: up to 5 s
  for _ in $(seq 100); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
# sleeps_while_waiting NAME WHAT: at most a twentieth of the time on the processor.
sleeps_while_waiting() {
  local pid before after
  pid=$(cat "$DIR/$1.pid")
  before=$(ticks "$pid")
  sleep 1
  after=$(ticks "$pid")
  if [ "$before" -lt 0 ] || [ $((after - before)) -gt $((HZ / 20)) ]; then
    fail "$2: the program used $((after - before)) of $HZ ticks in a second of waiting"
  fi
}
press=$'\e[<0;10;7M'
release=$'\e[<0;10;7m'

# The key test screen logs what it reads: the key, then the click.
for how in together apart; do
  name="keytest-$how"
  start "$name" --keytest
  wait_for "$name" "Key test" || { fail "$name: the key test screen did not appear"; continue; }
  if [ $how = together ]; then
    T send-keys -t "$name" -l "${press}x${release}"
  else
    T send-keys -t "$name" -l "$press"; sleep 0.3
    T send-keys -t "$name" -l "x"; sleep 0.3
    T send-keys -t "$name" -l "$release"
  fi
  wait_for "$name" "EF00h  Mouse left          cell 10,7" || fail "$name: no click logged"
  wait_for "$name" "2D78h  'x'" || fail "$name: the key was not read"
  sleeps_while_waiting "$name" "$name"
  T send-keys -t "$name" C-q
  wait_for "$name" "1011h  ^Q" || fail "$name: ^Q was not read afterwards"
  screen "$name" | sed -n '3,6p' | grep -q "EF00h" || fail "$name: the click should come first"
done

# The menu maker itself: after press, x, release it waits asleep, and ^Q
# ends it with exit code 0.
for how in together apart; do
  name="maker-$how"
  start "$name"
  wait_for "$name" "Tarnwick Dynamic Menu System" || { fail "$name: no command bar"; continue; }
  if [ $how = together ]; then
    T send-keys -t "$name" -l "${press}x${release}"
  else
    T send-keys -t "$name" -l "$press"; sleep 0.3
    T send-keys -t "$name" -l "x"; sleep 0.3
    T send-keys -t "$name" -l "$release"
  fi
  sleep 0.2
  sleeps_while_waiting "$name" "$name"
  T send-keys -t "$name" C-q
  wait_for "$name" "EXIT=" || true
  got=$(screen "$name" | grep '^EXIT=' || true)
  if [ "$got" != "EXIT=0" ]; then
    fail "$name: ^Q did not end the program ('$got')"
    screen "$name" | sed 's/^/  | /'
  fi
done

if [ "$fails" -ne 0 ]; then
  echo "mouse_lockup_tmux: $fails check(s) failed"
  exit 1
fi
echo "mouse_lockup_tmux: all checks passed"
