#!/bin/bash
# Real-terminal test: menumaker --keytest inside tmux at 80x25 shows the
# right key word for keys sent as tmux key names and as raw byte sequences
# (xterm, tmux, rxvt and Linux console forms), and the right button key word,
# cell and buttons for SGR mouse reports. Usage: keytest_tmux.sh BUILD/bin
set -u
# The checks expect a UTF-8 terminal, whatever locale the caller runs in.
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-keytest
. "$(dirname "$0")/tmux_runs.bash"

T new-session -d -x 80 -y 25 \
  "sh -c 'echo \$\$ > $WORK/pid; exec env TDMS_ESCDELAY=25 $BIN/menumaker --keytest'; echo EXIT=\$? > $WORK/exit; sleep 60"

screen() { T capture-pane -p; }

wait_for() {  # wait_for TEXT: up to 5 s for TEXT on the screen
  for _ in $(seq 100); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

# The last entry of the log (rows 3-23).
last_entry() { screen | sed -n '3,23p' | grep -v '^ *$' | tail -n 1 | sed 's/ *$//'; }

FAILS=0
COUNT=0
expect_entry() {  # expect_entry WHAT EXPECTED: the newest log entry becomes EXPECTED
  local what=$1 expected=$2 got=""
  for _ in $(seq 60); do
    got=$(last_entry)
    [ "$got" = "$expected" ] && break
    sleep 0.05
  done
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what: expected '$expected', screen shows '$got'"
    FAILS=$((FAILS + 1))
  fi
  # Keep keys apart by more than the Esc timeout, and make every entry new.
  sleep 0.06
  COUNT=$((COUNT + 1))
}

# named KEY EXPECTED / raw "HEX BYTES" EXPECTED / lit STRING EXPECTED
named() { T send-keys "$1"; expect_entry "tmux key $1" "$2"; T send-keys Space; expect_entry "separator" " 3920h  Space"; }
raw() { T send-keys -H $1; expect_entry "bytes $1" "$2"; T send-keys Space; expect_entry "separator" " 3920h  Space"; }

if ! wait_for "Key test"; then
  echo "FAIL: the key test screen did not appear"
  screen
  exit 1
fi
if [ "$(T display -p '#{mouse_all_flag}#{mouse_sgr_flag}')" != "11" ]; then
  echo "FAIL: mouse motion reporting (1003) and SGR reports (1006) are not on"
  FAILS=$((FAILS + 1))
fi

named F1 " 3B00h  F1"
named F2 " 3C00h  F2"
named F3 " 3D00h  F3"
named F4 " 3E00h  F4"
named F5 " 3F00h  F5"
named F6 " 4000h  F6"
named F7 " 4100h  F7"
named F8 " 4200h  F8"
named F9 " 4300h  F9"
named F10 " 4400h  F10"
named Home " 4700h  Home"
named End " 4F00h  End"
named PPage " 4900h  PgUp"
named NPage " 5100h  PgDn"
named IC " 5200h  Ins"
named DC " 5300h  Del"
named Up " 4800h  Up"
named Down " 5000h  Down"
named Left " 4B00h  Left"
named Right " 4D00h  Right"
named C-Left " 7300h  Ctrl-Left"
named C-Right " 7400h  Ctrl-Right"
named C-Home " 7700h  Ctrl-Home"
named C-End " 7500h  Ctrl-End"
named Enter " 1C0Dh  Enter"
named Tab " 0F09h  Tab"
named BSpace " 0E08h  Backspace"
named C-a " 1E01h  ^A"
named C-c " 2E03h  ^C"
named C-q " 1011h  ^Q"
named C-s " 1F13h  ^S"
named C-z " 2C1Ah  ^Z"
named M-x " 2D00h  Alt-X"
named M-a " 1E00h  Alt-A"
named a " 1E61h  'a'"
named Z " 2C5Ah  'Z'"
named 7 " 0837h  '7'"
named Escape " 011Bh  Esc"

raw "1b 5b 5b 41" " 3B00h  F1"        # Linux console
raw "1b 5b 5b 42" " 3C00h  F2"
raw "1b 5b 5b 43" " 3D00h  F3"
raw "1b 5b 5b 44" " 3E00h  F4"
raw "1b 4f 50" " 3B00h  F1"           # xterm
raw "1b 4f 53" " 3E00h  F4"
raw "1b 5b 31 31 7e" " 3B00h  F1"     # rxvt / PuTTY
raw "1b 5b 31 34 7e" " 3E00h  F4"
raw "1b 5b 31 7e" " 4700h  Home"      # Linux console, tmux
raw "1b 5b 34 7e" " 4F00h  End"
raw "1b 5b 48" " 4700h  Home"         # xterm
raw "1b 5b 46" " 4F00h  End"
raw "1b 4f 48" " 4700h  Home"         # xterm application mode
raw "1b 4f 46" " 4F00h  End"
raw "1b 5b 37 7e" " 4700h  Home"      # rxvt
raw "1b 5b 38 7e" " 4F00h  End"
raw "1b 5b 31 3b 35 44" " 7300h  Ctrl-Left"
raw "1b 5b 31 3b 35 46" " 7500h  Ctrl-End"
raw "08" " 0E7Fh  Ctrl-Backspace"
raw "c3 a9" " 0082h  'é'"

# Mouse: SGR reports, 1-based cell.
mouse() { for r in "$@"; do T send-keys -l "$r"; done; }
mouse $'\e[<0;10;5M' $'\e[<0;10;5m'
expect_entry "left click" " EF00h  Mouse left          cell 10,5  buttons left"
mouse $'\e[<2;33;12M' $'\e[<2;33;12m'
expect_entry "right click" " EE00h  Mouse right         cell 33,12  buttons right"
mouse $'\e[<0;7;20M' $'\e[<2;7;20M' $'\e[<2;7;20m' $'\e[<0;7;20m'
expect_entry "both buttons" " ED00h  Mouse both          cell 7,20  buttons left+right"
mouse $'\e[<1;80;25M' $'\e[<1;80;25m'
expect_entry "middle click" " EC00h  Mouse middle        cell 80,25  buttons middle"
mouse $'\e[<35;40;10M' $'\e[<0;41;11M' $'\e[<32;42;12M' $'\e[<0;42;12m'
expect_entry "click after motion and a drag" " EF00h  Mouse left          cell 42,12  buttons left"

# A press and its release in one write still make a click.
mouse $'\e[<0;12;6M\e[<0;12;6m'
expect_entry "press and release in one write" " EF00h  Mouse left          cell 12,6  buttons left"

# A paste longer than the type-ahead ring loses nothing: 30 characters in
# one write, the log's 21 rows show the last 21 of them in order.
T send-keys -l "abcdefghijklmnopqrstuvwxyz0123"
expect_entry "the end of a paste" " 0433h  '3'"
ROWS=$(screen | sed -n '3,23p' | sed 's/ *$//' | tr '\n' '|')
WANT=""
for ch in j k l m n o p q r s t u v w x y z 0 1 2 3; do
  WANT="$WANT$(screen | sed -n '3,23p' | grep -F "'$ch'" | head -n 1 | sed 's/ *$//')|"
done
if [ "$ROWS" != "$WANT" ] || [ "$(screen | sed -n 3p | sed 's/ *$//')" != " 246Ah  'j'" ]; then
  echo "FAIL: a long paste was cut or reordered: $ROWS"
  FAILS=$((FAILS + 1))
fi

# SIGINT is the PC's break key: key word 0.
kill -INT "$(cat "$WORK/pid")"
expect_entry "SIGINT" " 0000h  Ctrl-Break"

# Esc twice in a row ends the screen with exit code 0 and gives the
# terminal back (alternate screen left, mouse off, cursor shown).
T send-keys Escape
sleep 0.1
T send-keys Escape
for _ in $(seq 100); do [ -s "$WORK/exit" ] && break; sleep 0.05; done
if [ "$(cat "$WORK/exit" 2>/dev/null)" != "EXIT=0" ]; then
  echo "FAIL: Esc Esc did not end the key test with exit code 0 ($(cat "$WORK/exit" 2>/dev/null))"
  FAILS=$((FAILS + 1))
fi
STATE=$(T display -p '#{alternate_on}#{mouse_any_flag}#{cursor_flag}')
if [ "$STATE" != "001" ]; then
  echo "FAIL: terminal not given back: alternate/mouse/cursor flags are $STATE, want 001"
  FAILS=$((FAILS + 1))
fi

if [ "$FAILS" -ne 0 ]; then
  echo "$FAILS of $COUNT checks failed"
  exit 1
fi
echo "ok: $COUNT checks"
