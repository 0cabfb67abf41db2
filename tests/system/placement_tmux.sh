#!/usr/bin/env bash
# The menu maker in a real terminal (tmux, 80x25): a submenu made by keys is
# dragged with SGR motion reports, arrow keys and a held-button drag, lands
# where the steps say, and leaves the screen behind it as it was.
# Usage: placement_tmux.sh BUILD/bin
set -u
BIN=${1:?usage: placement_tmux.sh BUILD/bin}
export LC_ALL=C.UTF-8
. "$(dirname "$0")/tmux_lib.bash"
tmux_required

tmux_private

report() { tmux -S "$SOCK" send-keys -t maker -l "$1"; }

TOP="╔═════════╗"
OPEN="║ Open    ║"
SAVE="║ Save as ║"
BOTTOM="╚═════════╝"
BLANK="           "
# The box's upper left corner is at (col, row).
expect_box_at() {
  local c=$1 r=$2
  expect_cells "$r" "$c" $((c + 10)) "$TOP" &&
    expect_cells $((r + 1)) "$c" $((c + 10)) "$OPEN" &&
    expect_cells $((r + 2)) "$c" $((c + 10)) "$SAVE" &&
    expect_cells $((r + 3)) "$c" $((c + 10)) "$BOTTOM"
}

tmux -S "$SOCK" -f /dev/null new-session -d -s maker -x 80 -y 25 \
  "env TDMS_ESCDELAY=25 $BIN/menumaker; echo \"EXIT=\$?\"; sleep 60"
tmux -S "$SOCK" set-option -t maker escape-time 10 >/dev/null

expect_cells 9 43 59 "║ Add       ^I  ║" || exit 1

# Two items by Item Add (^I), each with its help line.
keys Tab
expect_cells 25 1 11 "Item name: "
keys -l "Open"
keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
keys -l "Opens"
keys Enter
expect_cells 2 1 8 "╔══════╗"
keys Tab
expect_cells 25 1 11 "Item name: "
keys -l "Save as"
keys Enter
expect_cells 25 1 31 "Help or EXEC CMD for KEY 151+: "
keys -l "Saves"
keys Enter
expect_box_at 1 2
expect_cells 1 1 6 "Saves "

# Drag (^D): the command menu leaves, the help text shows.
keys C-d
expect_cells 25 1 59 "Use cursor keys to move. Press <Enter> or <Space> to accept"
expect_cells 7 27 55 "                             "

# Pointer motion without a button: one cell toward the pointer per report.
report $'\e[<35;1;12M'
expect_box_at 1 3
report $'\e[<35;1;13M'
expect_box_at 1 4
expect_cells 2 1 11 "$BLANK"
expect_cells 3 1 11 "$BLANK"

# Arrow keys.
for _ in 1 2 3 4; do keys Down; done
expect_box_at 1 8
keys NPage
expect_box_at 2 9
keys NPage
expect_box_at 3 10
for r in 2 3 4 5 6 7 8 9; do expect_cells "$r" 1 2 "  "; done

# A press, a move with the button held (toward the pointer: right), and the
# release, which ends the drag like Enter.
report $'\e[<0;40;20M'
report $'\e[<32;41;20M'
expect_box_at 4 10
report $'\e[<0;41;20m'
expect_cells 7 7 75 "║  Global             Submenu             Item                File  ║"
expect_cells 25 1 40 " Add a new item to the current submenu  "
expect_box_at 4 10
# The screen behind the box is as it was: the old places are blank and the
# box's help row still shows the current item's help.
for r in 2 3 4 5; do expect_cells "$r" 1 11 "$BLANK"; done
expect_cells 1 1 6 "Saves "
expect_cells 10 1 3 "   "
expect_cells 14 1 20 "                    "

# ^Q, yes: the changed menu is abandoned, exit code 0.
keys C-q
expect_cells 25 1 53 "Current menu not written to library. Abandon changes?"
keys y
expect_exit 0

if [ "$fails" -ne 0 ]; then
  echo "placement_tmux: $fails check(s) failed"
  exit 1
fi
echo "placement_tmux: all checks passed"
