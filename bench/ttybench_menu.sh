#!/usr/bin/env bash
# Key-to-screen figures of the menu maker's command menu beside dialog --menu,
# measured in one ttybench invocation (times drift between runs; bytes and
# cells do not):
#   pulldown: the highlight moving in the Defaults box (Left opens Global,
#             Enter opens Defaults, then Down and Up through its 8 items)
#   bar:      Right along the bar, each key closing one pull-down and
#             opening the next
#   dialog:   the highlight moving in a 12-item dialog --menu
#   pulldown-floor, bar-floor: bench/replay_floor.c replaying the maker's
#             own replies to those keys (recorded by bench/record_replies.py):
#             the same keys read, the same bytes written per key, nothing
#             else: the matched CPU floor
#   cat:      a raw-mode cat echoing the keys: the pty round-trip floor
# Usage: bench/ttybench_menu.sh [BUILD/bin] [REPS]   (needs: apt-get install dialog)
# Writes ttybench_menu.json beside BUILD/bin and prints the Markdown table.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-$HERE/../build/bin}
REPS=${2:-5}
# The tool lives in the shared folder beside the repository.
TOOL=${TTYBENCH:-$HERE/../../shared/tools/ttybench.py}
[ -f "$TOOL" ] || { echo "ttybench.py not found at $TOOL (set TTYBENCH)"; exit 1; }
command -v dialog >/dev/null || { echo "dialog is not installed (apt-get install -y dialog)"; exit 1; }
MAKER=$(cd "$BIN" && pwd)/menumaker
OUT=${TTYBENCH_JSON:-$(cd "$BIN/.." && pwd)/ttybench_menu.json}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PULLDOWN='left,enter,down*20,up*20'
BAR='right*30'
${CC:-cc} -O2 -static -o "$WORK/replay_floor" "$HERE/replay_floor.c" 2>/dev/null ||
  ${CC:-cc} -O2 -o "$WORK/replay_floor" "$HERE/replay_floor.c"
# The maker runs in a folder of its own, so that both recordings and the
# measured runs start from the same empty folder.
mkdir "$WORK/run"
cd "$WORK/run"
python3 "$HERE/record_replies.py" "$TOOL" "$WORK/pulldown.rec" --keys "$PULLDOWN" -- "$MAKER"
python3 "$HERE/record_replies.py" "$TOOL" "$WORK/bar.rec" --keys "$BAR" -- "$MAKER"

python3 "$TOOL" \
  --cmd "$MAKER" --name pulldown --keys "$PULLDOWN" \
  --cmd "$WORK/replay_floor $WORK/pulldown.rec" --name pulldown-floor --keys "$PULLDOWN" \
  --cmd "$MAKER" --name bar --keys "$BAR" \
  --cmd "$WORK/replay_floor $WORK/bar.rec" --name bar-floor --keys "$BAR" \
  --cmd "dialog --menu Pick 20 60 12 1 one 2 two 3 three 4 four 5 five 6 six 7 seven 8 eight 9 nine 10 ten 11 eleven 12 twelve" \
  --name dialog --keys 'down*20,up*20' \
  --cmd "sh -c 'stty raw -echo; printf ready; exec cat'" --name cat --keys 'down*20,up*20' \
  --reps "$REPS" --json "$OUT"
python3 "$TOOL" --report "$OUT" --markdown
