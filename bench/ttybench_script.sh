#!/usr/bin/env bash
# A script's menu, the same 12 items four ways, in one ttybench invocation
# (times drift between runs; bytes and cells do not):
#   inline:   menurun --menu with the items on its command line
#   json:     menurun on a short JSON file holding the same items
#   dialog:   dialog --menu
#   whiptail: whiptail --menu
# Each is started, shows its first frame, takes down*11,up*11 and is ended.
# Usage: bench/ttybench_script.sh [BUILD/bin] [REPS]
#   (needs: apt-get install dialog whiptail)
# Writes ttybench_script.json beside BUILD/bin and prints the Markdown table.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$(cd "${1:-$HERE/../build/bin}" && pwd)
REPS=${2:-5}
TOOL=${TTYBENCH:-$HERE/../../shared/tools/ttybench.py}
[ -f "$TOOL" ] || { echo "ttybench.py not found (set TTYBENCH)"; exit 1; }
for prog in dialog whiptail; do
  command -v $prog >/dev/null || { echo "$prog is not installed (apt-get install -y $prog)"; exit 1; }
done
OUT=${TTYBENCH_JSON:-$(cd "$BIN/.." && pwd)/ttybench_script.json}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

names=(one two three four five six seven eight nine ten eleven twelve)
pairs="" items=""
for i in "${!names[@]}"; do
  pairs+=" $((i + 1)) ${names[$i]}"
  items+="${items:+,}{\"name\":\"${names[$i]}\",\"key\":$((i + 1))}"
done
printf '{"title":"Pick","items":[%s]}\n' "$items" > "$WORK/menu.json"
KEYS='down*11,up*11'

python3 "$TOOL" \
  --cmd "$BIN/menurun --menu Pick$pairs" --name inline --keys "$KEYS" \
  --cmd "$BIN/menurun $WORK/menu.json" --name json --keys "$KEYS" \
  --cmd "dialog --menu Pick 20 60 12$pairs" --name dialog --keys "$KEYS" \
  --cmd "whiptail --menu Pick 20 60 12$pairs" --name whiptail --keys "$KEYS" \
  --reps "$REPS" --json "$OUT"
python3 "$TOOL" --report "$OUT" --markdown
