# Shared by the tmux tests that start a program afresh for each case:
# sourced after TMUX_PREFIX names the sockets. Each run gets its own tmux
# server, WORK is a scratch folder (the run's working folder) and the
# command's exit code lands in $WORK/exit.
if ! command -v tmux >/dev/null 2>&1; then
  echo "SKIP: tmux is not installed"
  exit 77  # CTest's skip code for the system tests
fi
WORK=$(mktemp -d)
RUNS=0
SOCK="$TMUX_PREFIX-$$-0"
T() { tmux -L "$SOCK" -f /dev/null "$@"; }
cleanup() {
  T kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }

start() {  # start COLS ROWS COMMAND
  T kill-server >/dev/null 2>&1
  RUNS=$((RUNS + 1))
  SOCK="$TMUX_PREFIX-$$-$RUNS"
  rm -f "$WORK/exit"
  T new-session -d -x "$1" -y "$2" -c "$WORK" "$3; echo EXIT=\$? > $WORK/exit; sleep 60"
  T set-option escape-time 10 >/dev/null
}

wait_for() {  # wait_for TEXT [ROW]: up to 5 s for TEXT on the screen (or on that row)
  for _ in $(seq 100); do
    if [ $# -gt 1 ]; then
      T capture-pane -p 2>/dev/null | sed -n "$2p" | grep -qF -- "$1" && return 0
    else
      T capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    fi
    sleep 0.05
  done
  return 1
}
wait_for_file() {  # wait_for_file FILE: up to 5 s for FILE to hold something
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}
given_back() {  # given_back LABEL: the shell's screen, no mouse modes, cursor on
  local state
  state=$(T display -p '#{alternate_on}#{mouse_any_flag}#{mouse_all_flag}#{mouse_sgr_flag}#{cursor_flag}')
  [ "$state" = "00001" ] || fail "$1: alternate/mouse/motion/sgr/cursor flags are $state, want 00001"
}
