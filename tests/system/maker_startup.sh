#!/usr/bin/env bash
# The menu maker in a real terminal (tmux, 80x25): the start-up screen, a
# short walk along the command bar, and ^Q ending with exit code 0.
# Usage: maker_startup.sh BUILD/bin
set -u
BIN=${1:?usage: maker_startup.sh BUILD/bin}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/tmux_lib.bash"
tmux_required

tmux_private


tmux -S "$SOCK" -f /dev/null new-session -d -s maker -x 80 -y 25 \
  "$BIN/menumaker; echo \"EXIT=\$?\"; sleep 60"
tmux -S "$SOCK" set-option -t maker escape-time 10 >/dev/null

# Start-up: the command bar on rows 6 to 8 from column 7 to 75, the title
# centred; the Item pull-down at column 43, row 8 with Add current; its help
# line on row 25; the user's empty submenu at column 1, row 2.
expect_cells 6 7 75 "╔═══════════════════ Tarnwick Dynamic Menu System═══════════════════╗"
expect_cells 7 7 75 "║  Global             Submenu             Item                File  ║"
expect_cells 8 43 59 "╦═══════════════╦"
expect_cells 9 43 59 "║ Add       ^I  ║"
expect_cells 17 43 59 "╚═══════════════╝"
expect_cells 25 1 40 " Add a new item to the current submenu  "
expect_cells 2 1 4 "╔══╗"
expect_cells 3 1 4 "╚══╝"

# Left: the Item pull-down closes, Global's opens (Submenu is disabled).
keys Left
expect_cells 8 8 20 "╦═══════════╦"
expect_cells 11 8 20 "║ Defaults  ║"
expect_cells 12 43 59 "                 "
expect_cells 25 1 55 " Select default colors, frame, orientation and help row"
# Enter opens Defaults with its values at the right edge.
keys Enter
expect_cells 14 14 30 "║ Help row     1║"
expect_cells 19 14 30 "║ Map        Off║"
# Esc closes it again; Right goes past Submenu back to Item.
keys Escape
expect_cells 14 8 30 "║ Keys      ║█         "
keys Right
expect_cells 9 43 59 "║ Add       ^I  ║"
keys Right
expect_cells 9 53 74 "║ Read lib        ^R ║"
expect_cells 25 1 33 " Read a menu from a menu library "

# ^Q ends the program with exit code 0 and gives the terminal back.
keys C-q
expect_exit 0

if [ "$fails" -ne 0 ]; then
  echo "maker_startup: $fails check(s) failed"
  exit 1
fi
echo "maker_startup: all checks passed"
