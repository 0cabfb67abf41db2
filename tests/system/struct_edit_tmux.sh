#!/usr/bin/env bash
# The menu maker in a real terminal (tmux, 80x25): a two-level menu built by
# keys (Item Add, Submenu Add, Item Add in the child, Item Edit), the boxes
# checked on the screen, then ^Q answered Y ending with exit code 0.
# Usage: struct_edit_tmux.sh BUILD/bin
set -u
BIN=${1:?usage: struct_edit_tmux.sh BUILD/bin}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/tmux_lib.bash"
tmux_required

tmux_private

text() { tmux -S "$SOCK" send-keys -t maker -l "$1"; }

tmux -S "$SOCK" -f /dev/null new-session -d -s maker -x 80 -y 25 \
  "$BIN/menumaker; echo \"EXIT=\$?\"; sleep 60"
tmux -S "$SOCK" set-option -t maker escape-time 10 >/dev/null

expect_cells 9 43 59 "║ Add       ^I  ║"

# Item Add by Tab: the name, then the help line.
keys Tab
expect_cells 25 1 11 "Item name: "
text "File"; keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
text "Open files"; keys Enter
expect_cells 1 1 12 "Open files  "
expect_cells 2 1 9 "╔══════╗ "
expect_cells 3 1 9 "║ File ║ "
expect_cells 4 1 9 "╚══════╝ "
expect_cells 25 1 40 " Add a new item to the current submenu  "

# Submenu Add (^S): an empty box below the item, from the middle column.
keys C-s
expect_cells 4 1 9 "╚══╔══╗╝ "
expect_cells 5 1 8 "   ╚══╝ "
expect_cells 1 1 12 "            "

# Its first item.
keys Tab; text "Open"; keys Enter; text "Open a file"; keys Enter
expect_cells 1 1 13 "Open a file  "
expect_cells 4 1 12 "╚══╔══════╗ "
expect_cells 5 1 12 "   ║ Open ║ "
expect_cells 6 1 6 "   ╚══"

# A second item below it, then Item Edit (^E) widening the box.
keys Tab; text "Save"; keys Enter; text "Save it"; keys Enter
expect_cells 6 1 6 "   ║ S"
keys C-e
expect_cells 25 1 15 "Item name: Save"
text "Save as"; keys Enter
expect_cells 4 1 15 "╚══╔═════════╗ "
expect_cells 5 1 15 "   ║ Open    ║ "
expect_cells 1 1 9 "Save it  "

# Quit: the menu changed, so the abandon question comes first.
keys C-q
expect_cells 25 1 57 "Current menu not written to library. Abandon changes? [N]"
keys y
expect_exit 0

[ "$fails" -eq 0 ] && echo "PASS" || echo "$fails failure(s)"
exit $((fails > 0))
