#!/bin/bash
# Real-terminal test: whatever way menumaker and menurun end (their own exit,
# every signal whose default ends a process, a crash, a sanitizer's report),
# the terminal is back as it was before they started: the same stty
# settings, the shell's screen, mouse reporting off, the cursor shown; and
# the exit status is the one of that way out (128 + the signal's number for
# a signal). SIGINT is the maker's break key and ends menurun with status
# 255 and its message. A stop from outside (SIGTSTP) gives the terminal
# back until SIGCONT.
# Usage: terminal_restore_tmux.sh BUILD/bin
set -u
# The checks expect a UTF-8 terminal, whatever locale the caller runs in.
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
PROBE=$BIN/../tests/terminal_fault_probe
TMUX_PREFIX=tdms-restore
. "$(dirname "$0")/tmux_runs.bash"

# Every signal whose default action ends a process, the real-time ones by
# a few samples.
SIGNALS="HUP QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU XFSZ
VTALRM PROF IO PWR SYS RTMIN RTMIN+3 RTMAX"
sanitized() { grep -q __asan_init "$1" 2>/dev/null; }

printf '{"menus":{"100":{"exitKeys":[],"root":{"left":5,"top":3,"right":0,"bottom":0,"helpRow":25,%s' \
  '"orientation":"vertical","frame":[201,200,187,188,205,186],"colors":[14,46,3,30,11,14,25,120],' \
  > "$WORK/menu.json"
printf '"header":null,"exploding":false,"shadowed":false,"noisy":false,"explodeDelay":0,"items":[%s]}}}}' \
  '{"name":" Alpha ","pos":1,"selectPos":2,"key":10,"help":"first item","child":null}' >> "$WORK/menu.json"
"$BIN/menulib" load "$WORK/menu.json" "$WORK/TEST.LIB" || { echo "FAIL: the test library cannot be made"; exit 1; }


# The programs as the runs start them: the command, and what the screen
# shows once the program has the terminal.
command_of() {
  case $1 in
    maker) echo "'$BIN/menumaker' --keytest" ;;
    menurun) echo "'$BIN/menurun' TEST.LIB" ;;
    probe) echo "'$PROBE'" ;;
  esac
}
screen_of() {
  case $1 in
    maker) echo "Key test" ;;
    menurun) echo " Alpha " ;;
    probe) echo "probe ready" ;;
  esac
}

# start NAME PROGRAM: the program in a fresh tmux server, its standard error
# in a file, the stty settings before and after and its exit status.
start() {
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="$TMUX_PREFIX-$$-$RUNS"
  rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pid" "$WORK/err"
  echo "echo \$\$ > pid; exec $(command_of "$2") 2> err" > "$WORK/program.sh"
  cat > "$WORK/run.sh" <<RUN
cd '$WORK'
ulimit -c 0
stty -g > before
sh program.sh
echo \$? > rc
stty -g > after
sleep 60
RUN
  T new-session -d -x 80 -y 25 "sh $WORK/run.sh" || { fail "$1: tmux did not start"; return 1; }
  wait_for "$(screen_of "$2")" || { fail "$1: the program's screen did not appear"; return 1; }
  wait_for_file "$WORK/pid"
  if [ "$(T display -p '#{alternate_on}#{mouse_all_flag}')" != "11" ]; then
    fail "$1: the program did not take the terminal"
  fi
}

# finish NAME STATUS [MESSAGE]: how it ended, what it said, the terminal.
finish() {
  if ! wait_for_file "$WORK/after"; then
    fail "$1: the program did not end"
    return
  fi
  [ "$(cat "$WORK/rc")" = "$2" ] || fail "$1: exit status $(cat "$WORK/rc"), want $2"
  if [ $# -ge 3 ]; then
    [ "$(cat "$WORK/err")" = "$3" ] || fail "$1: said '$(cat "$WORK/err")', want '$3'"
  fi
  cmp -s "$WORK/before" "$WORK/after" || fail "$1: stty settings not restored ($(cat "$WORK/after"))"
  given_back "$1"
}

for program in maker menurun; do
  exe=$BIN/menumaker
  [ "$program" = menurun ] && exe=$BIN/menurun
  # Its own way out: Esc twice ends the key test, Esc leaves the menu.
  if start "$program keys" "$program"; then
    T send-keys Escape
    if [ "$program" = maker ]; then
      sleep 0.1
      T send-keys Escape
      finish "$program keys" 0
    else
      finish "$program keys" 1
    fi
  fi
  for sig in $SIGNALS; do
    want=$((128 + $(kill -l "$sig")))
    # Built with AddressSanitizer, its handler for the faults was there
    # first: the signal goes on to its report, which ends with status 1.
    case $sig in SEGV | BUS | FPE) sanitized "$exe" && want=1 ;; esac
    start "$program $sig" "$program" || continue
    kill -"$sig" "$(cat "$WORK/pid")"
    finish "$program $sig" "$want"
  done
done

# SIGINT: the maker's break key (the key test shows it and goes on); it ends
# menurun with status 255 and its message.
if start "maker INT" maker; then
  kill -INT "$(cat "$WORK/pid")"
  wait_for "Ctrl-Break" || fail "maker INT: the key test did not show the break key"
  [ -e "$WORK/rc" ] && fail "maker INT: the maker ended"
  T send-keys Escape
  sleep 0.1
  T send-keys Escape
  finish "maker INT" 0
fi
if start "menurun INT" menurun; then
  kill -INT "$(cat "$WORK/pid")"
  finish "menurun INT" 255 "menurun: interrupted"
fi

# A sanitizer's report ends the run from inside its runtime: the probe
# reads freed memory (AddressSanitizer) or overflows a number (UBSan).
if sanitized "$PROBE"; then
  for key in a u; do
    start "probe $key" probe || continue
    T send-keys "$key"
    finish "probe $key" 1
    grep -q "ERROR: AddressSanitizer\|runtime error" "$WORK/err" || fail "probe $key: no sanitizer report"
  done
else
  echo "note: the sanitizer rows run in the sanitizer build (make asan-test)"
fi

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
SOCK="$TMUX_PREFIX-$$-$RUNS"
rm -f "$WORK/before" "$WORK/after" "$WORK/rc" "$WORK/pid" "$WORK/stopped" "$WORK/go"
T new-session -d -x 80 -y 25 "bash $WORK/run_tstp.sh"
if wait_for "Key test" && wait_for_file "$WORK/pid"; then
  TTY=$(T display -p '#{pane_tty}')
  kill -TSTP "$(cat "$WORK/pid")"
  if wait_for_file "$WORK/stopped"; then
    [ "$(cat "$WORK/stopped")" = 148 ] || fail "TSTP: the job did not stop (status $(cat "$WORK/stopped"))"
    [ "$(stty -F "$TTY" -g)" = "$(cat "$WORK/before")" ] || fail "TSTP: stty settings not restored while stopped"
    given_back "TSTP (stopped)"
    touch "$WORK/go"
    sleep 0.3
    wait_for "Key test" || fail "fg: the screen was not redrawn"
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
echo "ok: terminal restored after every way out, $RUNS runs"
