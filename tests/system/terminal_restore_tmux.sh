#!/bin/bash
# Real-terminal test: whatever way menumaker ends (its own exit, SIGTERM,
# SIGHUP, a crash), the terminal is back in its original mode: the same
# stty settings, the shell's screen, mouse reporting off, the cursor shown.
# A stop from outside (SIGTSTP) gives the terminal back until SIGCONT.
# Usage: terminal_restore_tmux.sh BUILD/bin
set -u
# The checks expect a UTF-8 terminal, whatever locale the caller runs in.
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-restore
. "$(dirname "$0")/tmux_runs.bash"

cat > "$WORK/run.sh" <<RUN
stty -g > "$WORK/before"
sh -c 'echo \$\$ > "$WORK/pid"; exec "$BIN/menumaker" --keytest'
echo \$? > "$WORK/rc"
stty -g > "$WORK/after"
sleep 60
RUN

FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }

wait_for_screen() {
  for _ in $(seq 100); do
    T capture-pane -p | grep -qF "Key test" && return 0
    sleep 0.05
  done
  return 1
}
wait_for_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
given_back() {  # the pane shows the shell's screen, no mouse modes, cursor on
  local state
  state=$(T display -p '#{alternate_on}#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}#{cursor_flag}')
  [ "$state" = "00001" ] || fail "$1: alternate/mouse/motion/sgr/cursor flags are $state, want 00001"
}

start() {
  # A fresh server for each run, on its own socket.
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="tdms-restore-$$-$RUNS"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pid"
  T new-session -d -x 80 -y 25 "sh $WORK/run.sh" || { fail "$1: tmux did not start"; return 1; }
  wait_for_screen || { fail "$1: the key test screen did not appear"; return 1; }
  wait_for_file "$WORK/pid"
  if [ "$(T display -p '#{alternate_on}#{mouse_all_flag}')" != "11" ]; then
    fail "$1: the program did not take the terminal"
  fi
}

# route | how it ends | exit status the shell sees
for route in keys:0 TERM:143 HUP:129 SEGV:139 ABRT:134; do
  name=${route%%:*}
  want=${route##*:}
  # Built with AddressSanitizer, its handler was there first: the crash goes
  # on to its report, which ends the program with status 1.
  if [ "$name" = SEGV ] && grep -q __asan_init "$BIN/menumaker"; then want=1; fi
  start "$name" || continue
  if [ "$name" = keys ]; then
    T send-keys Escape
    sleep 0.1
    T send-keys Escape
  else
    kill -"$name" "$(cat "$WORK/pid")"
  fi
  if ! wait_for_file "$WORK/after"; then
    fail "$name: the program did not end"
    continue
  fi
  [ "$(cat "$WORK/rc")" = "$want" ] || fail "$name: exit status $(cat "$WORK/rc"), want $want"
  cmp -s "$WORK/before" "$WORK/after" || fail "$name: stty settings not restored ($(cat "$WORK/after"))"
  given_back "$name"
done

# Stopped from outside: the terminal is given back while stopped, taken and
# redrawn when the shell resumes the job with fg, and given back at the end.
# Job control needs a shell that runs the program as its own job.
cat > "$WORK/run_tstp.sh" <<RUN
set -m
stty -g > "$WORK/before"
sh -c 'echo \$\$ > "$WORK/pid"; exec "$BIN/menumaker" --keytest'
echo \$? > "$WORK/stopped"
while [ ! -e "$WORK/go" ]; do sleep 0.05; done
fg
echo \$? > "$WORK/rc"
stty -g > "$WORK/after"
sleep 60
RUN
T kill-server >/dev/null 2>&1
RUNS=$((RUNS + 1))
SOCK="tdms-restore-$$-$RUNS"
rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pid" "$WORK/stopped" "$WORK/go"
T new-session -d -x 80 -y 25 "bash $WORK/run_tstp.sh"
if wait_for_screen && wait_for_file "$WORK/pid"; then
  TTY=$(T display -p '#{pane_tty}')
  kill -TSTP "$(cat "$WORK/pid")"
  if wait_for_file "$WORK/stopped"; then
    [ "$(cat "$WORK/stopped")" = 148 ] || fail "TSTP: the job did not stop (status $(cat "$WORK/stopped"))"
    [ "$(stty -F "$TTY" -g)" = "$(cat "$WORK/before")" ] || fail "TSTP: stty settings not restored while stopped"
    given_back "TSTP (stopped)"
    touch "$WORK/go"
    sleep 0.3
    wait_for_screen || fail "fg: the screen was not redrawn"
    [ "$(T display -p '#{alternate_on}#{mouse_all_flag}')" = "11" ] || fail "fg: the terminal was not taken back"
    T send-keys F1
    for _ in $(seq 60); do T capture-pane -p | grep -qF "3B00h  F1" && break; sleep 0.05; done
    T capture-pane -p | grep -qF "3B00h  F1" || fail "fg: keys are not read in raw mode after the resume"
    T send-keys Escape
    sleep 0.1
    T send-keys Escape
    if wait_for_file "$WORK/after"; then
      [ "$(cat "$WORK/rc")" = 0 ] || fail "TSTP/fg: exit status $(cat "$WORK/rc"), want 0"
      cmp -s "$WORK/before" "$WORK/after" || fail "TSTP/fg: stty settings not restored at the end"
      given_back "TSTP/fg end"
    else
      fail "TSTP/fg: the program did not end"
    fi
  else
    fail "TSTP: the job did not stop"
  fi
else
  fail "TSTP: the key test screen did not appear"
fi

if [ "$FAILS" -ne 0 ]; then
  exit 1
fi
echo "ok: terminal restored after every way out"
