#!/usr/bin/env bash
# menurun's start-up and key cost beside dialog --menu and the raw floor,
# measured in one ttybench invocation (times drift between runs; bytes and
# cells do not):
#   menurun: a framed, shadowed 12-item box with a help row, the highlight
#            moving down and up through it
#   dialog:  the highlight moving in a 12-item dialog --menu
#   floor:   bench/replay_floor.c replaying menurun's own replies (recorded
#            by bench/record_replies.py): the same keys read and the same
#            bytes written per key, and nothing else: the matched CPU floor
#   cat:     a raw-mode cat echoing the keys: the pty round-trip floor
# Usage: bench/ttybench_menurun.sh [BUILD/bin] [REPS]   (needs: apt-get install dialog)
# Writes ttybench_menurun.json beside BUILD/bin and prints the Markdown table.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(cd "${1:-$HERE/../build/bin}" && pwd)
REPS=${2:-5}
TOOL=${TTYBENCH:-$HERE/../../shared/tools/ttybench.py}
[ -f "$TOOL" ] || { echo "ttybench.py not found (set TTYBENCH)"; exit 1; }
command -v dialog >/dev/null || { echo "dialog is not installed (apt-get install -y dialog)"; exit 1; }
OUT=${TTYBENCH_JSON:-$(cd "$BIN/.." && pwd)/ttybench_menurun.json}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

names=(one two three four five six seven eight nine ten eleven twelve)
items=""
for i in "${!names[@]}"; do
  items+="${items:+,}{\"name\":\" ${names[$i]} \",\"pos\":$((i + 1)),\"selectPos\":0,\"key\":$((i + 1)),"
  items+="\"help\":\"item ${names[$i]}\",\"child\":null}"
done
cat > "$WORK/menu.json" <<JSON
{"menus":{"100":{"exitKeys":[],"root":{"left":20,"top":4,"right":0,"bottom":0,"helpRow":25,
"orientation":"vertical","frame":[201,200,187,188,205,186],"colors":[31,30,23,112,30,48,24,8],
"header":" Pick ","exploding":false,"shadowed":true,"noisy":false,"explodeDelay":0,"items":[$items]}}}}
JSON
"$BIN/menulib" load "$WORK/menu.json" "$WORK/BENCH.LIB"
KEYS='down*20,up*20'
${CC:-cc} -O2 -static -o "$WORK/replay_floor" "$HERE/replay_floor.c" 2>/dev/null ||
  ${CC:-cc} -O2 -o "$WORK/replay_floor" "$HERE/replay_floor.c"
python3 "$HERE/record_replies.py" "$TOOL" "$WORK/menurun.rec" --keys "$KEYS" -- \
  "$BIN/menurun" "$WORK/BENCH.LIB"

python3 "$TOOL" \
  --cmd "$BIN/menurun $WORK/BENCH.LIB" --name menurun --keys "$KEYS" \
  --cmd "$WORK/replay_floor $WORK/menurun.rec" --name floor --keys "$KEYS" \
  --cmd "dialog --menu Pick 20 60 12 1 one 2 two 3 three 4 four 5 five 6 six 7 seven 8 eight 9 nine 10 ten 11 eleven 12 twelve" \
  --name dialog --keys 'down*20,up*20' \
  --cmd "sh -c 'stty raw -echo; printf ready; exec cat'" --name cat --keys 'down*20,up*20' \
  --reps "$REPS" --json "$OUT"
python3 "$TOOL" --report "$OUT" --markdown
