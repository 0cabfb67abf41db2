#!/bin/bash
# Real terminals: what the programs draw in GNU screen (no background colour
# erase) equals, cell by cell with colours, what they draw in tmux itself
# under the same TERM: the maker's start-up screen and a menurun menu, before
# and after a key. Under TERM=linux the colours are 8 (bright by bold), under
# vt220 there are none; NO_COLOR shows what --mono shows.
# Usage: terminals_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
TMUX_PREFIX=tdms-terms
. "$HERE/tmux_runs.bash"
command -v screen >/dev/null || { echo "SKIP: GNU screen is not installed"; exit 77; }
export SCREENDIR="$WORK/screens"
mkdir -m 700 "$SCREENDIR"
unset STY

# A blue menu with a shadow, a highlight bar and a child, help on row 25.
item() {  # name pos key help child
  printf '{"name":"%s","pos":%d,"selectPos":2,"key":%d,"help":"%s","child":%s}' "$1" "$2" "$3" "$4" "$5"
}
box() {  # left top items
  printf '{"left":%d,"top":%d,"right":0,"bottom":0,"helpRow":25,"orientation":"vertical",' "$1" "$2"
  printf '"frame":[201,200,187,188,205,186],"colors":[31,46,3,30,11,78,25,120],"header":null,'
  printf '"exploding":false,"shadowed":true,"noisy":false,"explodeDelay":0,"items":[%s]}' "$3"
}
CHILD=$(box 30 8 "$(item ' Deep ' 1 31 'deep item' null)")
ITEMS="$(item ' Alpha ' 1 10 'first item' null),$(item ' Beta item ' 2 20 'second item' null)"
ITEMS="$ITEMS,$(item ' Sub ' 3 30 'opens more' "$CHILD")"
printf '{"menus":{"100":{"exitKeys":[],"root":%s}}}' "$(box 5 3 "$ITEMS")" > "$WORK/menu.json"
"$BIN/menulib" load "$WORK/menu.json" "$WORK/TEST.LIB" >/dev/null ||
  { echo "FAIL: the test library cannot be made"; exit 1; }

cells() { T capture-pane -p -e -N -t "$1" | python3 "$HERE/pane_cells.py"; }
wait_text() {  # wait_text PANE TEXT
  for _ in $(seq 100); do
    T capture-pane -p -t "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  return 1
}
# same WHAT: panes 0 and 1 show the same cells (waiting up to 5 s for both
# to settle).
same() {
  local a b
  for _ in $(seq 50); do
    a=$(cells 0)
    b=$(cells 1)
    [ "$a" = "$b" ] && return 0
    sleep 0.1
  done
  fail "$1: the panes differ in $(diff <(echo "$a") <(echo "$b") | grep -c '^<') rows"
  diff <(echo "$a") <(echo "$b") | head -6 | cut -c1-160 | sed 's/^/  | /'
}
# two TERM COMMAND TEXT: COMMAND in GNU screen (TERM as screen sets it) in
# window 0 and straight in tmux with the same TERM in window 1.
two() {
  start 80 25 "screen -U -c /dev/null -T $1 $2"
  T new-window -d -t 1 -c "$WORK" "env TERM=$1 $2; sleep 60"
  wait_text 0 "$3" || fail "$1: screen did not show '$3'"
  wait_text 1 "$3" || fail "$1: tmux did not show '$3'"
}

for term in screen screen-256color; do
  two "$term" "$BIN/menumaker" "Tarnwick Dynamic Menu System"
  same "$term: the maker's start-up screen"
  two "$term" "$BIN/menurun $WORK/TEST.LIB" "Alpha"
  same "$term: a menurun menu"
  for w in 0 1; do T send-keys -t "$w" Down Down Enter; done
  wait_text 0 "Deep" && wait_text 1 "Deep" || fail "$term: the child did not open"
  same "$term: a menurun menu with its child open"
done

# A pane's SGR colour parameters, one a line.
colours() {
  T capture-pane -p -e -N -t 0 | grep -o $'\e\\[[0-9;]*m' | tr -d '\033[m' | tr ';' '\n' | sort -u
}
start 80 25 "env TERM=linux $BIN/menurun $WORK/TEST.LIB"
wait_text 0 "Alpha" || fail "linux: no menu"
sleep 0.3
C=$(colours)
grep -qxE '9[0-7]|10[0-7]' <<<"$C" && fail "linux: colours past the 8: $(echo $C)"
grep -qx 1 <<<"$C" || fail "linux: no bold for the bright colours"
grep -qx 44 <<<"$C" || fail "linux: no blue"

for term in vt220; do
  start 80 25 "env TERM=$term $BIN/menurun $WORK/TEST.LIB"
  wait_text 0 "Alpha" || fail "$term: no menu"
  sleep 0.3
  C=$(colours)
  grep -qxE '3[0-7]|4[0-7]|9[0-7]|10[0-7]|38|48' <<<"$C" && fail "$term: colours sent: $(echo $C)"
  grep -qx 7 <<<"$C" || fail "$term: the highlight bar is not in reverse"
done

start 80 25 "env TERM=xterm-256color $BIN/menurun $WORK/TEST.LIB"
wait_text 0 "Alpha" || fail "xterm-256color: no menu"
sleep 0.3
grep -qx 44 <<<"$(colours)" || fail "xterm-256color: no blue"

# NO_COLOR: the maker as --mono shows it; an empty NO_COLOR changes nothing.
start 80 25 "env NO_COLOR=1 $BIN/menumaker"
T new-window -d -t 1 -c "$WORK" "$BIN/menumaker --mono; sleep 60"
wait_text 0 "Tarnwick" && wait_text 1 "Tarnwick" || fail "NO_COLOR: no start-up screen"
same "NO_COLOR=1 against --mono"
start 80 25 "env NO_COLOR= $BIN/menumaker"
T new-window -d -t 1 -c "$WORK" "$BIN/menumaker; sleep 60"
wait_text 0 "Tarnwick" && wait_text 1 "Tarnwick" || fail "empty NO_COLOR: no start-up screen"
same "an empty NO_COLOR against no NO_COLOR"
start 80 25 "env NO_COLOR=1 $BIN/menurun $WORK/TEST.LIB"
wait_text 0 "Alpha" || fail "NO_COLOR menurun: no menu"
sleep 0.3
grep -qxE '3[1-6]|4[1-6]|9[1-6]|10[1-6]' <<<"$(colours)" && fail "NO_COLOR menurun: colours shown"

[ "$FAILS" -eq 0 ] || exit 1
echo "ok: screen equals tmux; linux, vt220, xterm-256color; NO_COLOR"
