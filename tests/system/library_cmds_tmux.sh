#!/usr/bin/env bash
# The menu maker's library commands in a real terminal (tmux, 80x25): start
# with a library on the command line (a long path), change the menu, write
# it, quit, start again and find it as it was; several writes, then Pack lib
# with a backup and nothing left behind. menulib checks every library.
# Usage: library_cmds_tmux.sh BUILD/bin
set -u
BIN=$(cd "${1:?usage: library_cmds_tmux.sh BUILD/bin}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8
. "$(dirname "$0")/tmux_lib.bash"
tmux_required

DIR=$(mktemp -d)
SOCK="$DIR/tmux0.sock"
runs=0
cleanup() {
  for s in "$DIR"/tmux*.sock; do tmux -S "$s" kill-server 2>/dev/null; done
  rm -rf "$DIR"
}
trap cleanup EXIT


# Starts the maker in $DIR with the given arguments, on a server of its own.
start() {
  tmux -S "$SOCK" kill-server 2>/dev/null
  runs=$((runs + 1))
  SOCK="$DIR/tmux$runs.sock"
  tmux -S "$SOCK" -f /dev/null new-session -d -s maker -x 80 -y 25 -c "$DIR" \
    "$BIN/menumaker $*; echo \"EXIT=\$?\"; sleep 60"
  tmux -S "$SOCK" set-option -t maker escape-time 10 >/dev/null
}
expect_exit() {
  local got=""
  for _ in $(seq 50); do
    got=$(screen | grep '^EXIT=' || true)
    [ -n "$got" ] && break
    sleep 0.1
  done
  [ "$got" = "EXIT=$1" ] || { fail "exit: want EXIT=$1, got '$got'"; screen | sed 's/^/  | /'; }
}
# From the Item pull-down: Global, Keys, yes, Esc, and back to Item.
# Renumbers, so that the menu counts as changed.
renumber() {
  keys Left Left k
  expect_cells 25 1 47 "Are you sure you want to renumber all keys? [N]"
  keys y
  expect_cells 25 1 44 "All keys renumbered. Press <Esc> to continue"
  keys Escape Right Right
  expect_cells 9 43 59 "║ Add       ^I  ║"
}
# ^W and Enter on the proposed name.
write_lib() {
  keys C-w
  expect_cells 25 1 $((19 + ${#1})) "Library file name: $1"
  keys Enter
  expect_cells 25 1 37 "Menu written. Press <Esc> to continue"
  keys Escape
}
check_lib() {
  local out
  out=$("$BIN/menulib" check "$1" 2>&1) || fail "menulib check $1: $out"
}

# A library built byte by byte, deep in two folders: its path is far longer
# than the 15 keys the type-ahead ring holds.
FOLDER="a-rather-long-folder-name/and-another-one"
mkdir -p "$DIR/$FOLDER" "$DIR/gen"
python3 "$HERE/menulib_libs.py" write "$DIR/gen"
cp "$DIR/gen/CLEAN.LIB" "$DIR/$FOLDER/Clean.lib"
LIB="$DIR/$FOLDER/Clean.lib"
UPPER="A-RATHER-LONG-FOLDER-NAME/AND-ANOTHER-ONE/CLEAN.LIB"

# --- A new design: a missing library named on the command line -------------
start "$FOLDER/design"
expect_cells 25 1 44 "Unable to read menu. Press <Esc> to continue"
keys Escape
expect_cells 2 1 4 "╔══╗"
# Two items, a submenu below the second and an item in it.
keys Tab
expect_cells 25 1 11 "Item name: "
keys -l Alpha
keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
keys -l "first help"
keys Enter
expect_cells 3 1 9 "║ Alpha ║"
keys Tab
expect_cells 25 1 11 "Item name: "
keys -l Beta
keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
keys Enter
expect_cells 4 1 9 "║ Beta  ║"
keys C-s
expect_cells 5 1 9 "╚═══╔══╗╝"
keys Tab
expect_cells 25 1 11 "Item name: "
keys -l Gamma
keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
keys -l below
keys Enter
expect_cells 5 1 13 "╚═══╔═══════╗"
expect_cells 1 1 6 "below "
write_lib "${UPPER%CLEAN.LIB}DESIGN.LIB"
keys C-q
expect_exit 0
check_lib "$DIR/$FOLDER/DESIGN.LIB"
# Started again: the menu as it was, its root open with the first item
# current and its help line shown; nothing changed, so ^Q ends at once.
start "$FOLDER/design"
expect_cells 2 1 9 "╔═══════╗"
expect_cells 3 1 9 "║ Alpha ║"
expect_cells 4 1 9 "║ Beta  ║"
expect_cells 5 1 9 "╚═══════╝"
expect_cells 1 1 11 "first help "
dump=$("$BIN/menulib" dump "$DIR/$FOLDER/DESIGN.LIB" 100)
for want in '"Alpha" help "first help"' 'item key 2, pos 2, select 1: "Beta"' \
    'submenu vertical at 5,5 to 13,7' '"Gamma" help "below"'; do
  printf '%s\n' "$dump" | grep -qF "$want" || fail "design lacks '$want': $dump"
done
keys C-q
expect_exit 0

# --- Start with the library named on the command line ----------------------
start "$FOLDER/clean"
expect_cells 1 1 4 "╔═══"
expect_cells 2 1 17 "║  File    Édit  "
expect_cells 9 43 59 "║ Add       ^I  ║"
first_bar=$(screen | sed -n 1,3p)
# Changed, written back under the name it was read by.
renumber
write_lib "$UPPER"
keys C-q
expect_exit 0
check_lib "$LIB"
list=$("$BIN/menulib" list "$LIB")
printf '%s\n' "$list" | grep -Eq '^ +1 +obsolete' || fail "entry 1 not obsolete: $list"
printf '%s\n' "$list" | grep -Eq '^ +3  100 +live' || fail "entry 3 not the new 100: $list"
dump=$("$BIN/menulib" dump "$LIB" 100)
keys_now=$(printf '%s\n' "$dump" | sed -n 's/.*item key \(-\?[0-9]*\),.*/\1/p' | tr '\n' ' ')
[ "$keys_now" = "1 2 3 4 5 6 " ] || fail "keys after renumbering: '$keys_now'"
printf '%s\n' "$dump" | grep -q 'exit keys: *$' || printf '%s\n' "$dump" | grep -q 'exit keys: none' ||
  fail "the written menu keeps an exit set: $(printf '%s\n' "$dump" | grep 'exit keys')"

# --- Start again: the menu is there as it was --------------------------------
start "$FOLDER/clean"
expect_cells 2 1 17 "║  File    Édit  "
[ "$(screen | sed -n 1,3p)" = "$first_bar" ] || fail "the bar differs after the restart"
# Read and not changed: ^Q ends at once.
keys C-q
expect_exit 0

# --- Several writes, then Pack lib --------------------------------------------
start "$FOLDER/clean"
expect_cells 2 1 17 "║  File    Édit  "
for _ in 1 2 3; do
  renumber
  write_lib "$UPPER"
done
before=$(cat "$LIB" | od -An -tx1 | tr -d ' \n')
keys C-p
expect_cells 25 1 $((22 + ${#UPPER})) "Library file to pack: $UPPER"
keys Enter
expect_cells 25 1 39 "Library packed. Press <Esc> to continue"
keys Escape
keys C-q
expect_exit 0
[ -e "$DIR/$FOLDER/CLEAN.BAK" ] || fail "no backup made: $(ls "$DIR/$FOLDER")"
[ -e "$DIR/$FOLDER/CLEAN.\$\$\$" ] && fail "the packed copy was left behind"
backup=$(od -An -tx1 <"$DIR/$FOLDER/CLEAN.BAK" | tr -d ' \n')
[ "$backup" = "$before" ] || fail "the backup is not the library as it was"
check_lib "$LIB"
list=$("$BIN/menulib" list "$LIB")
printf '%s\n' "$list" | grep -q obsolete && fail "obsolete entries after packing: $list"
[ "$(printf '%s\n' "$list" | grep -c ' live ')" = 2 ] || fail "want two live menus: $list"
# Nothing left to pack now.
start "$FOLDER/clean"
expect_cells 2 1 17 "║  File    Édit  "
keys C-p Enter
expect_cells 25 1 71 "Unable to pack library, or no packing required. Press <Esc> to continue"
keys Escape C-q
expect_exit 0
check_lib "$LIB"

if [ "$fails" -ne 0 ]; then
  echo "library_cmds_tmux: $fails check(s) failed"
  exit 1
fi
echo "library_cmds_tmux: all checks passed"
