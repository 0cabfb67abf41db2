#!/bin/bash
# Real-terminal test of one maker session: a default setting changed, a
# message, Redraw after another process wrote garbage to the terminal (the
# terminal must show exactly the program's screen again), browsing, and Quit
# with the abandon question. Usage: global_flow_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-global
. "$(dirname "$0")/tmux_runs.bash"

T new-session -d -x 80 -y 25 \
  "cd $WORK && env TDMS_ESCDELAY=25 $BIN/menumaker; echo EXIT=\$? > $WORK/exit; sleep 60"

row() { T capture-pane -p | sed -n "$1p"; }
# The screen as cells: glyph, foreground and background of each. A blank
# shows only its background, so its foreground is left out.
looks() {
  T capture-pane -p -e | python3 -c '
import re, sys
for line in sys.stdin.read().split("\n"):
    fg = bg = "d"; cells = []
    for tok in re.split(r"(\x1b\[[0-9;]*m)", line):
        if tok.startswith("\x1b["):
            codes = [int(c or 0) for c in tok[2:-1].split(";")]
            i = 0
            while i < len(codes):
                n = codes[i]
                if n in (38, 48):  # 38;5;n or 38;2;r;g;b
                    k = 3 if i + 1 < len(codes) and codes[i + 1] == 5 else 5
                    v = ":".join(map(str, codes[i:i + k]))
                    if n == 38: fg = v
                    else: bg = v
                    i += k
                    continue
                if n == 0: fg = bg = "d"
                elif 30 <= n <= 37 or 90 <= n <= 97: fg = str(n)
                elif n == 39: fg = "d"
                elif 40 <= n <= 47 or 100 <= n <= 107: bg = str(n)
                elif n == 49: bg = "d"
                i += 1
            continue
        for ch in tok:
            cells.append(ch + "/" + bg if ch == " " else ch + "/" + fg + "/" + bg)
    # Blanks in the default colours at the end of a row look the same
    # written or erased; a capture leaves erased ones out.
    while cells and cells[-1] == " /d":
        cells.pop()
    print(" ".join(cells))
'
}
wait_for() {  # wait_for TEXT ROW: up to 5 s for TEXT on that row
  for _ in $(seq 100); do
    row "$2" | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
keys() {  # one key at a time, apart by more than the Esc timeout
  for k in "$@"; do
    T send-keys "$k"
    sleep 0.1
  done
}
ended() {
  for _ in $(seq 100); do [ -s "$WORK/exit" ] && return 0; sleep 0.05; done
  return 1
}

wait_for "Tarnwick Dynamic Menu System" 6 || { fail "the maker did not start"; exit 1; }

# Defaults > Explode: the value beside the item turns on.
keys Escape g d
wait_for "Explode    Off" 16 || fail "Defaults did not open"
keys e
wait_for "Explode     On" 16 || fail "default explode not shown as on: $(row 16)"

# Info: a message that only Esc ends.
keys Escape End Enter
wait_for "RAM bytes free. Press <Esc> to continue" 25 || fail "no Info message: $(row 25)"
keys Enter Space
row 25 | grep -qF "RAM bytes free." || fail "the message ended on a key other than Esc"
keys Escape
wait_for " Show information about menu system" 25 || fail "the help row did not come back: $(row 25)"

# Redraw after garbage from outside: the terminal shows the program's
# screen again, colours included.
keys Up
wait_for " Redraw screen if it becomes corrupted" 25 || fail "Redraw is not current"
sleep 0.2
looks > "$WORK/before"
TTY=$(T display -p '#{pane_tty}')
printf '\033[2J\033[10;20H\033[41;33mGARBAGE FROM OUTSIDE\033[0m\033[24;1Hmore garbage' > "$TTY"
wait_for "GARBAGE FROM OUTSIDE" 10 || fail "the garbage did not reach the terminal"
keys Enter
same=no
for _ in $(seq 100); do
  looks > "$WORK/after"
  if cmp -s "$WORK/before" "$WORK/after"; then same=yes; break; fi
  sleep 0.05
done
if [ $same = no ]; then
  fail "after Redraw the terminal differs from the program's screen"
  diff "$WORK/before" "$WORK/after" | head -10
fi

# An item (when Item Add is there), browsing, and the question at Quit.
keys Tab
if wait_for "Item name:" 25; then
  T send-keys -l "Alpha"
  keys Enter
  if wait_for "Help or EXEC CMD" 25; then
    T send-keys -l "first"
    keys Enter
  fi
  wait_for "Alpha" 3 || fail "the item did not appear: $(row 3)"
  keys C-c
  wait_for "Use cursors, <Enter>, <Esc> to browse. Press <Space> to select item to edit" 25 ||
    fail "no browsing help text: $(row 25)"
  row 7 | grep -qF "Global" && fail "the command menu stays on the screen while browsing"
  keys Escape
  row 25 | grep -qF "to browse" || fail "Esc on the root ended browsing"
  keys Space
  wait_for "Tarnwick Dynamic Menu System" 6 || fail "the command menu did not come back"
  T capture-pane -p > "$WORK/menu_screen"
  keys C-q
  wait_for "Current menu not written to library. Abandon changes? [N]" 25 ||
    fail "no abandon question: $(row 25)"
  keys n
  # Answered: the screen before the question comes back, the program still
  # running.
  back=no
  for _ in $(seq 100); do
    T capture-pane -p | cmp -s - "$WORK/menu_screen" && { back=yes; break; }
    sleep 0.05
  done
  [ $back = yes ] || fail "answering n did not bring the menu back: $(row 25)"
  [ -s "$WORK/exit" ] && fail "answering n ended the program"
  keys C-q
  wait_for "Abandon changes? [N]" 25 || fail "no second question"
  keys y
else
  echo "note: Item Add is not built yet; browsing and the question are left out"
  keys Escape C-q
fi
ended || fail "the program did not end"
[ "$(cat "$WORK/exit" 2>/dev/null)" = EXIT=0 ] || fail "exit code: $(cat "$WORK/exit" 2>/dev/null)"

[ "$FAILS" -eq 0 ] || exit 1
echo "ok: default setting, message, Redraw after garbage, Quit"
