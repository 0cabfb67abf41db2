#!/bin/bash
# menurun on a terminal only as large as its menu draws: a menu whose lowest
# row (a submenu's shadow, a help row) is 24 runs on 80x24, one that needs
# row 25 gets the size message naming 80x25 there and runs once the window is
# enlarged; a larger terminal shows the menu at its place and the rest in the
# terminal's own colours. Usage: menurun_fit_tmux.sh BUILD/bin
set -u
export LC_ALL=C.UTF-8
BIN=$(cd "$1" && pwd)
TMUX_PREFIX=tdms-fit
. "$(dirname "$0")/tmux_runs.bash"

item() {  # name pos key help child
  printf '{"name":"%s","pos":%d,"selectPos":2,"key":%d,"help":"%s","child":%s}' "$1" "$2" "$3" "$4" "$5"
}
box() {  # left top helpRow items
  printf '{"left":%d,"top":%d,"right":0,"bottom":0,"helpRow":%d,"orientation":"vertical",' "$1" "$2" "$3"
  printf '"frame":[201,200,187,188,205,186],"colors":[31,46,3,30,11,78,25,120],"header":null,'
  printf '"exploding":false,"shadowed":true,"noisy":false,"explodeDelay":0,"items":[%s]}' "$4"
}
# lib NAME CHILDTOP HELPROW: the root at row 3 with help on HELPROW; its
# item Sub opens a two-item child at CHILDTOP (box and shadow 5 rows).
lib() {
  local child items
  child=$(box 30 "$2" 0 "$(item ' Deep ' 1 31 'deep item' null),$(item ' Deeper ' 2 32 'x' null)")
  items="$(item ' Alpha ' 1 10 'first item' null),$(item ' Sub ' 2 30 'opens more' "$child")"
  printf '{"menus":{"100":{"exitKeys":[],"root":%s}}}' "$(box 5 3 "$3" "$items")" > "$WORK/$1.json"
  "$BIN/menulib" load "$WORK/$1.json" "$WORK/$1.LIB" >/dev/null || { echo "FAIL: $1 cannot be made"; exit 1; }
}
lib FITS 20 24   # child's shadow on row 24, help on row 24
lib TALL 21 24   # child's shadow on row 25
lib HELP 10 25   # help on row 25

wait_exit() {  # wait_exit CODE WHAT
  for _ in $(seq 100); do [ -s "$WORK/exit" ] && break; sleep 0.05; done
  [ "$(cat "$WORK/exit" 2>/dev/null)" = "EXIT=$1" ] ||
    fail "$2: want EXIT=$1, got '$(cat "$WORK/exit" 2>/dev/null)'"
}

# Lowest row 24 on 80x24: the menu, its help row and its child, and a choice.
start 80 24 "$BIN/menurun FITS.LIB > $WORK/choice"
wait_for "Alpha" || fail "FITS: no menu on 80x24"
wait_for "first item" 24 || fail "FITS: no help on row 24"
T send-keys Down Enter
wait_for "Deeper" || fail "FITS: the child did not open"
# The child's shadow (recoloured cells) falls on the help row, row 24.
T capture-pane -p -e | sed -n 24p | grep -q 'opens more' || fail "FITS: row 24 lost its help"
T send-keys Down Enter
wait_exit 0 "FITS: a choice on 80x24"
[ "$(cat "$WORK/choice")" = 32 ] || fail "FITS: chose '$(cat "$WORK/choice")', want 32"

# Needing row 25 (a child's shadow, a help row): the message names 80x25.
for name in TALL HELP; do
  start 80 24 "$BIN/menurun $name.LIB > $WORK/choice"
  wait_for "Terminal too small: needs 80x25, has 80x24." || fail "$name: no size message on 80x24"
  T resize-window -x 80 -y 25
  wait_for "Alpha" || fail "$name: no menu after enlarging"
  T send-keys Escape
  wait_exit 1 "$name: Esc"
done

# Larger than 80x25: the menu at its place, nothing outside 80x25 coloured.
start 100 30 "$BIN/menurun FITS.LIB"
wait_for "Alpha" || fail "FITS: no menu on 100x30"
T capture-pane -p | sed -n 4p | grep -q '^    ║' || fail "FITS: the box is not at column 5 on 100x30"
OUT=$(T capture-pane -p -e -N | sed -n '26,30p')
case "$OUT" in *$'\e['*) fail "FITS: rows below 25 are coloured" ;; esac
T send-keys Escape
wait_exit 1 "FITS: Esc on 100x30"

[ "$FAILS" -eq 0 ] || exit 1
echo "ok: menurun fits 80x24 when its menu does, and asks for 80x25 when not"
