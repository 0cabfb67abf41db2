#!/bin/bash
# Raw soak: a seeded random stream of terminal bytes (keys in every common
# form, mouse reports with drags and motion, cut sequences, garbage, UTF-8,
# pastes) sent to the sanitizer build of menumaker in a real terminal (tmux),
# the window resized now and then, smaller than the screen and back. The
# program never dies (exit 0 whenever it ends, no sanitizer report), sleeps
# while it waits, still answers ^Q at the end, and gives the terminal back as
# it found it. A Quit the stream itself confirms starts the program again.
#
# The stream comes from rawsoak_gen.py; the seed is printed and the same seed
# replays the same stream. By default the seed comes from the commit, so CI
# replays a commit's run and tries a new stream with each commit.
#   RAWSOAK_SEED=N      another stream
#   RAWSOAK_BYTES=N     its length (default 15000, about half a minute)
#   RAWSOAK_KEEP=1      a failing run leaves its tmux server and files for a look
#   RAWSOAK_VERBOSE=1   says where each run ended
# A longer run, after make asan-test:
#   RAWSOAK_BYTES=500000 RAWSOAK_SEED=$(date +%s) bash tests/system/rawsoak_tmux.sh build-asan/bin
# or through ctest: cd build-asan && RAWSOAK_BYTES=500000 ctest -R rawsoak --output-on-failure
# Usage: rawsoak_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
GIVEN=$(cd "${1:?usage: rawsoak_tmux.sh BUILD/bin}" && pwd)
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77  # CTest's skip code for the system tests
fi
if ! command -v python3 >/dev/null 2>&1; then
  echo "SKIP: python3 is not installed"
  exit 77
fi

# The sanitizer build: the one given when it is one, else build-asan beside
# the sources when it is not older than the one given, else the one given.
sanitized() { grep -q __asan_init "$1/menumaker" 2>/dev/null; }
if sanitized "$GIVEN"; then
  BIN=$GIVEN
elif sanitized "$SRC/build-asan/bin" && ! [ "$SRC/build-asan/bin/menumaker" -ot "$GIVEN/menumaker" ]; then
  BIN=$SRC/build-asan/bin
  echo "rawsoak: running the sanitizer build $BIN"
else
  BIN=$GIVEN
  echo "rawsoak: no current sanitizer build (make asan-test makes one); running $BIN without sanitizers"
fi

if [ -n "${RAWSOAK_SEED:-}" ]; then
  SEED=$RAWSOAK_SEED
else
  SEED=$((16#$(git -C "$SRC" rev-parse --short=12 HEAD 2>/dev/null || echo 1)))
fi
BYTES=${RAWSOAK_BYTES:-15000}
echo "rawsoak: seed $SEED, $BYTES bytes"

WORK=$(mktemp -d /tmp/rawsoak.XXXXXX)
SOCK="$WORK/tmux-0"
RUNS=0
SIGNALLED=0  # ends by a key's signal after the terminal was given back
T() { tmux -S "$SOCK" -f /dev/null "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT

python3 "$HERE/rawsoak_gen.py" "$SEED" "$BYTES" > "$WORK/stream" || { echo "FAIL: no stream"; exit 1; }
mapfile -t STEPS < "$WORK/stream"
HZ=$(getconf CLK_TCK)
STEP=0
START=$SECONDS

fail() {
  echo "FAIL: $* (step $STEP of ${#STEPS[@]}, run $RUNS)"
  echo "rawsoak: replay with RAWSOAK_SEED=$SEED RAWSOAK_BYTES=$BYTES bash $HERE/rawsoak_tmux.sh $BIN"
  local from=$((STEP > 12 ? STEP - 12 : 0))
  echo "rawsoak: the steps before:"
  for ((j = from; j <= STEP && j < ${#STEPS[@]}; j++)); do echo "  $j: ${STEPS[$j]:0:200}"; done
  for f in "$WORK"/san.*; do
    [ -s "$f" ] || continue
    echo "rawsoak: sanitizer report $f:"
    head -n 60 "$f" | sed 's/^/  | /'
  done
  echo "rawsoak: the screen:"
  T capture-pane -p 2>/dev/null | sed 's/^/  | /'
  if [ -n "${RAWSOAK_KEEP:-}" ]; then
    trap - EXIT
    echo "rawsoak: kept for a look: tmux -S $SOCK attach; files in $WORK"
  fi
  exit 1
}

wait_for_file() {  # up to 10 s
  for _ in $(seq 200); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# The program in a fresh tmux server of its own, from its scratch folder,
# each run under another terminal type. Keys the stream sends after a Quit
# of its own cannot stop the shell around it; the program starts with the
# signals as usual.
start() {
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="$WORK/tmux-$RUNS"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pid" "$WORK/go"
  mkdir -p "$WORK/scratch"
  local terms=(screen xterm-256color tmux-256color linux)
  local term=${terms[$(((SEED + RUNS) % 4))]} colorterm=
  (((SEED + RUNS) % 3 == 0)) && colorterm=truecolor
  cat > "$WORK/run.sh" <<RUN
trap '' INT QUIT TSTP
while [ ! -e "$WORK/go" ]; do sleep 0.02; done
cd "$WORK/scratch"
stty -g > "$WORK/before"
sh -c 'echo \$\$ > "$WORK/pid"; exec env --default-signal=INT,QUIT,TSTP TERM=$term COLORTERM=$colorterm TDMS_ESCDELAY=25 \
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:log_path=$WORK/san \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$WORK/san "$BIN/menumaker" 2> "$WORK/san.err$RUNS"'
echo \$? > "$WORK/rc"
stty -g > "$WORK/after"
sleep 600
RUN
  T new-session -d -s rs -x 80 -y 25 "sh $WORK/run.sh" ||
    fail "tmux did not start"
  # Every byte the program writes, to see which terminal modes it leaves on.
  T pipe-pane -t rs -o "cat > $WORK/out$RUNS"
  touch "$WORK/go"
  for _ in $(seq 200); do
    T capture-pane -p 2>/dev/null | grep -qF "Tarnwick Dynamic Menu System" && break
    sleep 0.05
  done
  T capture-pane -p | grep -qF "Tarnwick Dynamic Menu System" || fail "the command bar did not appear"
  wait_for_file "$WORK/pid" || fail "no pid"
  PID=$(cat "$WORK/pid")
  TTY=$(T display -p '#{pane_tty}')
  [ "$(T display -p '#{alternate_on}#{mouse_all_flag}')" = 11 ] || fail "the program did not take the terminal"
}

# Once the program has given the terminal back, the keys that signal are
# the shell's again: a ^C, ^\ or ^Z the stream sends in the moment before
# the program is gone (the leak check at exit takes a while) ends or stops
# it as it would any program. Only then is such an end no fault; that the
# keys are plain keys while the program runs is checked on the tty itself.
given_back() { [ -s "$WORK/out$RUNS" ] && [ -z "$(modes_left_on "$WORK/out$RUNS")" ]; }
stopped() { [ "$(awk '{ print $3 }' "/proc/$PID/stat" 2>/dev/null)" = T ]; }
resume_if_stopped() {
  stopped || return 0
  given_back || fail "$1: the program was stopped while it ran"
  kill -CONT "$PID"
  SIGNALLED=$((SIGNALLED + 1))
}
# The keys reach the program as bytes: no signals from keys, no echo, no
# line editing, no flow control.
raw_tty() {
  local mode
  mode=$(stty -F "$TTY" -a 2>/dev/null) || { [ -e "$WORK/rc" ] && return 0; fail "$1: no tty"; }
  [ -e "$WORK/rc" ] && return 0
  for flag in -isig -icanon -echo -ixon; do
    grep -qw -- "$flag" <<< "$mode" || { [ -e "$WORK/rc" ] && return 0; fail "$1: the tty is not raw ($flag missing)"; }
  done
}

# The program has ended: with 0, no sanitizer report, the terminal as before.
check_end() {
  for _ in $(seq 200); do
    [ -s "$WORK/after" ] && break
    resume_if_stopped "$1"
    sleep 0.05
  done
  [ -s "$WORK/after" ] || fail "$1: the program did not end"
  sleep 0.1  # the pipe's last bytes
  local rc
  rc=$(cat "$WORK/rc")
  if [ "$rc" = 130 ] || [ "$rc" = 131 ]; then
    given_back || fail "$1: exit status $rc before the terminal was given back"
    SIGNALLED=$((SIGNALLED + 1))
  elif [ "$rc" != 0 ]; then
    fail "$1: exit status $rc"
  fi
  cmp -s "$WORK/before" "$WORK/after" || fail "$1: stty settings not restored ($(cat "$WORK/after"))"
  local state
  state=$(T display -p '#{alternate_on}#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}#{cursor_flag}')
  [ "$state" = "00001" ] || fail "$1: alternate/mouse/motion/sgr/cursor flags are $state, want 00001"
  local left
  left=$(modes_left_on "$WORK/out$RUNS") || fail "$1: no output recorded"
  [ -z "$left" ] || fail "$1: the program left terminal modes set:$left"
  no_reports "$1"
}
# tmux turns every mouse mode off on any one of them: which modes the
# program itself set and did not reset is read from what it wrote.
modes_left_on() {
  python3 - "$1" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
if not data:
    sys.exit(1)
state = {}
for m in re.finditer(rb"\x1b\[\?([0-9;]*)([hl])", data):
    for p in m.group(1).split(b";"):
        if p:
            state[int(p)] = m.group(2) == b"h"
# Set by the program and to be off at the end; shown cursor and autowrap on.
bad = [f"?{k}h" for k in (47, 1047, 1049, 9, 1000, 1001, 1002, 1003, 1005, 1006, 1015, 2004)
       if state.get(k)]
bad += [f"?{k}l" for k in (7, 25) if state.get(k) is False]
print("".join(" " + b for b in bad))
PY
}
# ASan writes its reports to log_path; UBSan, linked with it by GCC, to
# stderr whatever log_path says: both are kept apart from the screen.
no_reports() {
  for f in "$WORK"/san.*; do
    [ -s "$f" ] && fail "$1: a sanitizer report"
  done
  return 0
}

# Processor ticks (user + system) and wake-ups (context switches) of the
# program's main thread.
ticks() { awk '{ print $14 + $15 }' "/proc/$PID/stat" 2>/dev/null || echo -1; }
wakes() { awk '/ctxt_switches/ { n += $2 } END { print NR ? n : -1 }' "/proc/$PID/status" 2>/dev/null || echo -1; }
# In a second of waiting at most a twentieth of a second on the processor
# and a few wake-ups (a loop that polls now and then is not asleep); the
# input sent last may take a few seconds to work through first.
sleeps() {
  local t0 t1 w0 w1 seen=
  for _ in $(seq 10); do
    [ -e "$WORK/rc" ] && return 0  # ended within the stream: checked as an end
    t0=$(ticks) w0=$(wakes)
    sleep 1
    t1=$(ticks) w1=$(wakes)
    if [ "$t0" -lt 0 ] || [ "$t1" -lt 0 ] || [ "$w1" -lt 0 ]; then
      [ -e "$WORK/rc" ] && return 0
      fail "$1: the program is gone"
    fi
    [ $((t1 - t0)) -le $((HZ / 20)) ] && [ $((w1 - w0)) -le 10 ] && return 0
    seen="$seen $((t1 - t0))/$((w1 - w0))"
  done
  fail "$1: the program kept busy while waiting (ticks of $HZ/wake-ups in each second:$seen)"
}

start
for ((STEP = 0; STEP < ${#STEPS[@]}; STEP++)); do
  line=${STEPS[$STEP]}
  resume_if_stopped "within the stream"
  if [ -e "$WORK/rc" ]; then
    # The stream chose Quit and confirmed it: a run that ended; go on in a new one.
    check_end "an end within the stream"
    [ -n "${RAWSOAK_VERBOSE:-}" ] && echo "rawsoak: run $RUNS ended by a Quit in the stream before step $STEP"
    start
  fi
  case $line in
    k\ *) T send-keys -t rs -H ${line#k } || fail "send-keys failed" ;;
    p\ *) ms=${line#p }; sleep "$((ms / 1000)).$(printf %03d $((ms % 1000)))" ;;
    r\ *) read -r _ c r <<< "$line"; T resize-window -t rs -x "$c" -y "$r" || fail "resize failed" ;;
    i) sleeps "in the middle of the stream"; raw_tty "in the middle of the stream" ;;
  esac
done
STEP=${#STEPS[@]}
kill -0 "$PID" 2>/dev/null || [ -e "$WORK/rc" ] || fail "the program is gone"
if [ ! -e "$WORK/rc" ]; then
  sleeps "after the stream"
  raw_tty "after the stream"
fi

# Still answering: the buttons up (the stream may have left one held, and
# the program waits for it as a PC would), then out of whatever state the
# stream left, round by round, and ^Q:
# - a yes/no question takes neither Esc nor ^Q: the abandon question gets
#   yes, any other (remove, renumber) no;
# - Esc ends a message, a placement or a prompt, closes a level of either
#   menu; a second Esc because a ^Q the stream left pending in the line
#   editor swallows the first;
# - browsing ends only by Space (or a function key): Esc there only ends one
#   choice. Space does nothing in the command menu or a message; a prompt
#   takes it as text, and the next round's Esc cancels the prompt;
# - ^Q is Quit from any level of the command menu.
# Each state is left within a round or two; a program still running after
# twenty has stopped answering.
[ -e "$WORK/rc" ] || T send-keys -t rs -H $(printf '\e[<0;1;1m\e[<1;1;1m\e[<2;1;1m\e[<35;1;1M' | od -An -tx1)
for _ in $(seq 20); do
  [ -e "$WORK/rc" ] && break
  screen=$(T capture-pane -p)
  if grep -qF "Abandon changes?" <<< "$screen"; then
    T send-keys -t rs -H 79
  elif grep -qF "? [N]" <<< "$screen"; then
    T send-keys -t rs -H 6e
  else
    for key in 1b 1b 20 11; do
      T send-keys -t rs -H $key
      sleep 0.15
    done
  fi
  sleep 0.4
done
[ -e "$WORK/rc" ] || fail "the program does not answer ^Q any more"
check_end "the end"
echo "rawsoak: passed: $BYTES bytes in ${#STEPS[@]} steps, $RUNS run(s)" \
  "($SIGNALLED signalled after the end), $((SECONDS - START)) s"
